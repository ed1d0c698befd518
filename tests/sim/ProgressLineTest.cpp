// SPDX-License-Identifier: GPL-3.0-or-later
// The progress line fits the terminal it is drawn on, whatever its width:
// the share done always, then the counts and the rate as they fit, and a bar
// in the room that is left.
#include <gtest/gtest.h>
#include <string>

#include "Progress.h"

namespace {

struct WidthCase
{
    int width;
    bool bar, counts, timing;
};

class ProgressLineWidth : public ::testing::TestWithParam<WidthCase>
{
};

TEST_P(ProgressLineWidth, FitsTheWidth)
{
    const WidthCase c = GetParam();
    // 1.5 million of 3 million generations after 2 seconds: 750k/s, 2 s left.
    const std::string line = ProgressLine(1'500'000, 3'000'000, 2.0, c.width);
    EXPECT_LE(static_cast<int>(line.size()), c.width) << line;
    EXPECT_EQ(line.find("50.0%") != std::string::npos, c.width >= 6) << line;
    EXPECT_EQ(line.find('[') != std::string::npos, c.bar) << line;
    EXPECT_EQ(line.find(" 1.5M / 3M generations") != std::string::npos, c.counts) << line;
    EXPECT_EQ(line.find(" 750k/s  0:02 left") != std::string::npos, c.timing) << line;
}

INSTANTIATE_TEST_SUITE_P(Widths, ProgressLineWidth,
    ::testing::Values(WidthCase {200, true, true, true}, WidthCase {79, true, true, true},
        WidthCase {59, false, true, true}, WidthCase {40, false, true, false},
        WidthCase {20, true, false, false}, WidthCase {7, false, false, false},
        WidthCase {3, false, false, false}, WidthCase {0, false, false, false}));

TEST(ProgressLine, BarLengthDoesNotChangeAsTheRunGoesOn)
{
    const auto barEnd = [](std::int64_t done) {
        return ProgressLine(done, 3'000'000, 1.0 + static_cast<double>(done) / 1e6, 79).find(']');
    };
    EXPECT_EQ(barEnd(44'000), barEnd(1'010'000));
    EXPECT_EQ(barEnd(1'010'000), barEnd(2'990'000));
}

TEST(ProgressLine, HoursAreShown)
{
    EXPECT_NE(ProgressLine(1, 10'000, 1.0, 120).find("2:46:39 left"), std::string::npos);
}

} // namespace
