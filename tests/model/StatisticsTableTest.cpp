// SPDX-License-Identifier: GPL-3.0-or-later
// Which averages a run has computed, as the tables of statistics and ratios
// tell it, against the counting itself: an average the counting never
// computed must read as not computed (a report writes null for it, not 0).
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "GenerationStatistics.h"
#include "Ratios.h"

namespace {

constexpr float NeverComputed = std::numeric_limits<float>::quiet_NaN();

// Statistics whose averages hold a mark that no computation gives.
RunStatistics Marked()
{
    RunStatistics s;
    for (const StatisticField& field : StatisticFields) {
        if (field.average != nullptr)
            s.*field.average = NeverComputed;
    }
    return s;
}

// The statistics after events with these numbers of passing timelines (0:
// ex nihilo), counted event by event, and counted at once as one generation.
RunStatistics EventByEvent(const std::vector<int>& passed)
{
    RunStatistics s = Marked();
    EventCounter counter;
    for (const int n : passed)
        counter.Count(s, n);
    counter.Finish(s);
    return s;
}

RunStatistics AsOneGeneration(const std::vector<int>& passed)
{
    GenerationCounts c;
    for (const int n : passed) {
        ++c.events;
        c.exNihilo += n == 0 ? 1 : 0;
        c.unitary += n == 1 ? 1 : 0;
        c.passed += n;
    }
    RunStatistics s = Marked();
    AddGeneration(s, c);
    return s;
}

struct EventsCase
{
    const char* name;
    std::vector<int> passed;
};

class ComputedAverages : public ::testing::TestWithParam<EventsCase>
{
};

TEST_P(ComputedAverages, AreThoseTheTablesSayAreComputed)
{
    for (const bool bulk : {false, true}) {
        const RunStatistics s
            = bulk ? AsOneGeneration(GetParam().passed) : EventByEvent(GetParam().passed);
        const char* how = bulk ? "as one generation" : "event by event";
        for (const StatisticField& field : StatisticFields) {
            if (field.average != nullptr) {
                EXPECT_EQ(IsComputed(field, s), !std::isnan(s.*field.average))
                    << field.name << ", " << how;
            }
        }
        for (const Ratio& ratio : Ratios)
            EXPECT_EQ(IsComputed(ratio, s), !std::isnan(s.*ratio.value))
                << ratio.name << ", " << how;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ComputedAverages,
    ::testing::Values(EventsCase {"no_event", {}},
        // Events but no passage: no ex nihilo ratio, no passed average.
        EventsCase {"only_ex_nihilo", {0, 0, 0}}, EventsCase {"one_ex_nihilo", {0}},
        EventsCase {"one_unitary", {1}}, EventsCase {"only_merged", {2, 3}},
        EventsCase {"ex_nihilo_then_merged", {0, 0, 2}},
        EventsCase {"all_kinds", {0, 1, 2, 0, 4, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// The case that shows it: a run of ex nihilo events alone has computed
// neither the ex nihilo ratio nor the noetic reduction.
TEST(StatisticsTable, ExNihiloEventsAloneLeaveTheExNihiloRatioUncomputed)
{
    const RunStatistics s = EventByEvent({0, 0});
    ASSERT_EQ(s.vNumEventsTotal, 2);
    ASSERT_EQ(s.vNumExNihiloTotal, 2);
    for (const Ratio& ratio : Ratios)
        EXPECT_FALSE(IsComputed(ratio, s)) << ratio.name;
    for (const StatisticField& field : StatisticFields) {
        if (field.average != nullptr) {
            EXPECT_FALSE(IsComputed(field, s)) << field.name;
        }
    }
}

} // namespace
