// SPDX-License-Identifier: GPL-3.0-or-later
// The chart on device pixels at fractional scale factors: rows evenly spaced
// and equally thick, slanted lines equally thick along their length, and at
// a ratio of 1 exactly the chart's own pixels.

#include "ScaledChart.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "ChartRaster.h"

namespace {

const std::uint32_t Dot = ChartRaster::ToPixel(White);
const std::uint32_t Line = ChartRaster::ToPixel(MakeColour(255, 0, 0));

// What the engine draws, in its own coordinates: a row of dots for each of
// the 50 timelines over ticks 100 to 139, progress marks, a flat and a steep
// passage line, and one running upward.
template <typename Surface> void DrawPicture(Surface& surface)
{
    for (int tick = 100; tick < 140; ++tick) {
        const auto x = static_cast<float>(13 + tick);
        surface.DrawSegment(x, 258.0F, x, 262.0F, MakeColour(60, 150, 200));
        for (int row = 0; row < NumTimelines; ++row) {
            const auto y = static_cast<float>(3 + 5 * row);
            surface.DrawSegment(x, y, x, y + 1.0F, White);
        }
    }
    const Colour red = MakeColour(255, 0, 0);
    surface.DrawSegment(163.0F, 13.0F, 513.0F, 113.0F, red); // flat: 350 across, 100 down
    surface.DrawSegment(563.0F, 8.0F, 603.0F, 243.0F, red); // steep
    surface.DrawSegment(213.0F, 248.0F, 453.0F, 128.0F, red); // flat, upward
}

// The runs of `pixel` down device column x: (first row, length).
std::vector<std::pair<int, int>> RunsDown(const ScaledChart& chart, int x, std::uint32_t pixel)
{
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < chart.Height(); ++y) {
        if (chart.PixelAt(x, y) != pixel)
            continue;
        if (!runs.empty() && runs.back().first + runs.back().second == y)
            ++runs.back().second;
        else
            runs.emplace_back(y, 1);
    }
    return runs;
}

int CountAcross(const ScaledChart& chart, int y, std::uint32_t pixel)
{
    int count = 0;
    for (int x = 0; x < chart.Width(); ++x)
        count += chart.PixelAt(x, y) == pixel ? 1 : 0;
    return count;
}

class ScaledChartAt : public ::testing::TestWithParam<double>
{
};

TEST_P(ScaledChartAt, RowsAreEvenlySpacedAndEquallyThick)
{
    const double ratio = GetParam();
    ScaledChart chart(ratio);
    DrawPicture(chart);
    EXPECT_EQ(chart.Width(), static_cast<int>(std::ceil(616 * ratio)));
    // The device rows of the chart's rows: the same pitch throughout, as
    // close to 5 x ratio as whole pixels allow without leaving the area.
    const int pitch = chart.DeviceRowPitch();
    EXPECT_LE(pitch, 5 * ratio);
    EXPECT_GT(pitch, 5 * ratio - 1);
    for (const int tick : {100, 117, 139}) {
        const int column = chart.DeviceX(13 + tick);
        const auto runs = RunsDown(chart, column, Dot);
        ASSERT_EQ(runs.size(), 50U) << "tick " << tick;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].second, chart.Thickness()) << "row " << i;
            if (i > 0) {
                EXPECT_EQ(runs[i].first - runs[i - 1].first, pitch) << "row " << i;
            }
        }
    }
    // The dots of a row join into one line across the ticks, with no gap.
    const int rowY = chart.DeviceY(3 + 5 * 17);
    EXPECT_EQ(CountAcross(chart, rowY, Dot), chart.DeviceX(153) - chart.DeviceX(113));
    // The progress marks lie below the last row, inside the area.
    const auto marks
        = RunsDown(chart, chart.DeviceX(120), ChartRaster::ToPixel(MakeColour(60, 150, 200)));
    ASSERT_EQ(marks.size(), 1U);
    EXPECT_GT(marks[0].first, chart.DeviceY(248) + chart.Thickness());
    EXPECT_LE(marks[0].first + marks[0].second, chart.Height());
}

TEST_P(ScaledChartAt, SlantedLinesAreEquallyThickAlongTheirLength)
{
    ScaledChart chart(GetParam());
    DrawPicture(chart);
    // Flat lines: every device column they cross holds the same number of
    // their pixels; from x = 220 to 450 both lines cross it, elsewhere one.
    struct Span
    {
        int from, to, lines;
    };
    for (const Span span : {Span {166, 210, 1}, Span {220, 450, 2}, Span {460, 510, 1}}) {
        for (int x = chart.DeviceX(span.from); x < chart.DeviceX(span.to); ++x) {
            int count = 0;
            for (const auto& run : RunsDown(chart, x, Line))
                count += run.second;
            EXPECT_EQ(count, span.lines * chart.Thickness()) << "column " << x;
        }
    }
    // The steep line: every device row it crosses.
    for (int y = chart.DeviceY(20); y < chart.DeviceY(240); ++y) {
        int count = 0;
        for (int x = chart.DeviceX(560); x < chart.Width(); ++x)
            count += chart.PixelAt(x, y) == Line ? 1 : 0;
        EXPECT_EQ(count, chart.Thickness()) << "row " << y;
    }
}

TEST_P(ScaledChartAt, CopyFromAPictureKeepsTheRowsEven)
{
    ChartRaster raster;
    DrawPicture(raster);
    ScaledChart chart(GetParam());
    chart.CopyFrom(raster);
    const auto runs = RunsDown(chart, chart.DeviceX(120), Dot);
    ASSERT_EQ(runs.size(), 50U);
    for (std::size_t i = 1; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].first - runs[i - 1].first, chart.DeviceRowPitch());
        EXPECT_EQ(runs[i].second, runs[0].second);
    }
}

INSTANTIATE_TEST_SUITE_P(FractionalRatios, ScaledChartAt, ::testing::Values(1.25, 1.5, 1.75, 2.5));

TEST(ScaledChart, AtRatioOneIsTheChartsOwnPicture)
{
    ChartRaster raster;
    ScaledChart chart(1.0);
    DrawPicture(raster);
    DrawPicture(chart);
    ASSERT_EQ(chart.Width(), ChartRaster::Width);
    ASSERT_EQ(chart.Height(), ChartRaster::Height);
    for (int y = 0; y < ChartRaster::Height; ++y)
        for (int x = 0; x < ChartRaster::Width; ++x)
            ASSERT_EQ(chart.PixelAt(x, y), raster.PixelAt(x, y)) << x << ", " << y;
}

TEST(ScaledChart, MapsDevicePointsBackToTheChartsRows)
{
    const ScaledChart chart(1.5);
    // Row 49's device row maps back onto chart row 49's pixel.
    const int deviceRow = chart.DeviceY(3 + 5 * 49);
    EXPECT_EQ(static_cast<int>(std::floor(chart.ChartY(deviceRow + 0.5))), 3 + 5 * 49);
    const int deviceColumn = chart.DeviceX(13 + 599);
    EXPECT_EQ(static_cast<int>(std::floor(chart.ChartX(deviceColumn + 0.5))), 13 + 599);
}

} // namespace
