// SPDX-License-Identifier: GPL-3.0-or-later
// The points of a sweep: every combination, the later parameters varying
// fastest, and each point's value of every parameter its own (the reports
// and the sweep plot's axis take them from here).
#include <gtest/gtest.h>
#include <utility>

#include "Experiment.h"

namespace {

// Checks how Points turns an Experiment's four value lists into a flat list of points, and that
// ValueAt reads the right value back from each. The first test rebuilds the expected order with
// nested loops, generations innermost: points[1] differs from points[0] only in generations (150),
// and points[4] is the first with range 450. The parameterized test gives one list several values
// and leaves the others at one.
TEST(SweepPoints, EachPointHoldsItsOwnValueOfEveryParameter)
{
    Experiment e;
    e.timelines = {20, 30};
    e.range = {300, 450, 700};
    e.ticks = {200, 250};
    e.generations = {100, 150};
    const std::vector<Point> points = Points(e);
    ASSERT_EQ(points.size(), 2U * 3U * 2U * 2U);
    std::size_t p = 0;
    for (const std::uint64_t timelines : e.timelines) {
        for (const std::uint64_t range : e.range) {
            for (const std::uint64_t ticks : e.ticks) {
                for (const std::uint64_t generations : e.generations) {
                    const Point& point = points[p++];
                    EXPECT_EQ(ValueAt(point, "timelines"), timelines) << "point " << p - 1;
                    EXPECT_EQ(ValueAt(point, "range"), range) << "point " << p - 1;
                    EXPECT_EQ(ValueAt(point, "ticks"), ticks) << "point " << p - 1;
                    EXPECT_EQ(ValueAt(point, "generations"), generations) << "point " << p - 1;
                    EXPECT_EQ(point.sizes.timelines, static_cast<int>(timelines));
                    EXPECT_EQ(point.sizes.freshTimes, static_cast<Tick>(range));
                    EXPECT_EQ(point.sizes.ticksPerGeneration, static_cast<Tick>(ticks));
                    EXPECT_EQ(point.generations, generations);
                }
            }
        }
    }
}

// One parameter swept at a time, the others at values unlike its own.
struct OneSweep
{
    const char* parameter;
    // Pointer to member, so that a table row can say which of the Experiment's lists it replaces.
    std::vector<std::uint64_t> Experiment::*values;
    std::vector<std::uint64_t> swept;
};

class SweepOfOne : public ::testing::TestWithParam<OneSweep>
{
};

TEST_P(SweepOfOne, GivesItsValuesInOrderAndTheOthersFixed)
{
    const OneSweep& c = GetParam();
    Experiment e;
    e.timelines = {25};
    e.range = {350};
    e.ticks = {220};
    e.generations = {120};
    // Member access binds tighter than .*, so c.values is read first and picks the list of e to
    // overwrite; it must come after the four defaults.
    e.*c.values = c.swept;
    EXPECT_EQ(SweptParameters(e), std::vector<std::string> {c.parameter});
    const std::vector<Point> points = Points(e);
    ASSERT_EQ(points.size(), c.swept.size());
    const std::pair<const char*, std::uint64_t> fixed[]
        = {{"timelines", 25}, {"range", 350}, {"ticks", 220}, {"generations", 120}};
    for (std::size_t p = 0; p < points.size(); ++p) {
        for (const auto& [name, value] : fixed) {
            // The std::string makes this compare text, not addresses. In the ticks row, point 1
            // expects ticks 600 and still 25, 350 and 120 elsewhere.
            const std::uint64_t expected = name == std::string(c.parameter) ? c.swept[p] : value;
            EXPECT_EQ(ValueAt(points[p], name), expected) << name << " at point " << p;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SweepOfOne,
    ::testing::Values(OneSweep {"timelines", &Experiment::timelines, {10, 40, 60}},
        OneSweep {"range", &Experiment::range, {400, 900, 1300}},
        OneSweep {"ticks", &Experiment::ticks, {100, 600}},
        OneSweep {"generations", &Experiment::generations, {50, 5000}}),
    [](const auto& info) { return std::string(info.param.parameter); });

} // namespace
