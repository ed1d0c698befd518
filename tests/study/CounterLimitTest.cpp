// SPDX-License-Identifier: GPL-3.0-or-later
// A run whose counters reach the 32-bit limit: taken up from a state whose
// counters stand just below it (as a run of some billions of events would
// leave them), the study marks the run saturated from the generation at
// which a counter stopped there.
#include <algorithm>
#include <gtest/gtest.h>
#include <limits>

#include "RecordingObserver.h"

namespace {

constexpr std::int32_t Limit = std::numeric_limits<std::int32_t>::max();

// The statistics and the 64-bit event count of a run as if its counting had
// gone on, at the same ratios, until its largest counter stood `margin`
// below the limit: its counts so far added to it as many times over, as
// generations of a run are added.
void BringNearTheLimit(RunResult& r, std::int32_t margin)
{
    const RunStatistics s = r.statistics;
    const std::int32_t largest
        = std::max({s.vNumEventsTotal, s.vNumPassedTotal, s.vOrigPopulationTotal});
    ASSERT_GT(largest, 0);
    const std::int32_t times = (Limit - margin) / largest - 1;
    const GenerationCounts more {s.vNumEventsTotal * times, s.vNumExNihiloTotal * times,
        s.vUnitaryTotal * times, s.vNumPassedTotal * times};
    AddGeneration(r.statistics, more);
    r.events += more.events;
}

bool AtTheLimit(const RunStatistics& s)
{
    for (const StatisticField& field : StatisticFields) {
        if (field.count != nullptr && s.*field.count == Limit)
            return true;
    }
    return false;
}

TEST(CounterLimit, ARunThatReachesItIsMarkedSaturatedFromThatGeneration)
{
    Experiment e;
    e.timelines = {20};
    e.range = {300};
    e.ticks = {200};
    e.generations = {3000};
    e.runs = 2;
    e.seed = 11;
    StudySettings settings;
    settings.perGeneration = true;
    settings.checkpoints = true;
    RecordingObserver first;
    first.stopAfterRows = 10;
    ASSERT_TRUE(RunStudy(e, settings, first).partial);
    ASSERT_FALSE(first.checkpoints.empty());

    StudyState state = first.checkpoints.back();
    std::vector<std::int64_t> forgedAt(e.runs, 0);
    for (std::size_t k = 0; k < state.current.slots.size(); ++k) {
        BatchState::Slot& slot = state.current.slots[k];
        if (!slot.running || slot.running->result.generations == 0)
            continue;
        RunResult& r = slot.running->result;
        BringNearTheLimit(r, 300);
        forgedAt[k] = r.generations;
    }
    ASSERT_TRUE(std::any_of(forgedAt.begin(), forgedAt.end(), [](auto g) { return g > 0; }));

    RecordingObserver second;
    const StudyResult result = RunStudy(e, settings, second, &state);
    ASSERT_FALSE(result.partial);
    for (const RunResult& r : result.runs) {
        if (forgedAt[r.id.run] == 0) {
            EXPECT_EQ(r.saturatedAt, 0) << "run " << r.id.run;
            continue;
        }
        // The first row at the limit is that of the generation the run
        // names; the counter stays there.
        const auto reached = std::find_if(second.rows.begin(), second.rows.end(),
            [&](const SeenRow& row) { return row.id == r.id && AtTheLimit(row.statistics); });
        ASSERT_NE(reached, second.rows.end()) << "run " << r.id.run << " never reached the limit";
        EXPECT_GT(reached->generation, forgedAt[r.id.run]);
        EXPECT_EQ(r.saturatedAt, reached->generation) << "run " << r.id.run;
        EXPECT_TRUE(AtTheLimit(r.statistics));
        EXPECT_TRUE(AnyCounterSaturated(r.statistics));
        EXPECT_GT(r.events, std::int64_t {Limit}) << "the 64-bit count goes on";
    }
}

} // namespace
