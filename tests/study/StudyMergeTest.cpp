// SPDX-License-Identifier: GPL-3.0-or-later
// Parts of a study taken together: the shards give the whole study, runs no
// part finished are named, and parts that do not make one study are refused
// in one line that names the part and what differs.
#include "StudyMerge.h"

#include <cmath>
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <limits>

#include "Study.h"

namespace {

// Two points (timelines 20 and 40) of five runs each, so a complete merge holds ten results. The
// refusal messages further down quote these values (--runs 5, --timelines 20,40, last generation
// 150), so a change here must be carried over to them.
Experiment Whole()
{
    Experiment e;
    e.timelines = {20, 40};
    e.range = {300};
    e.ticks = {200};
    e.generations = {150};
    e.runs = 5;
    e.seed = 3;
    return e;
}

// Runs one shard for real and wraps it as a part. Shards count from 1 and take runs in turn: of
// two shards, the first does runs 0, 2 and 4, the second runs 1 and 3. The part's name, such as
// "shard2", is what the refusal messages quote.
StudyPart ShardOf(const Experiment& whole, std::uint64_t index, std::uint64_t count)
{
    Experiment e = whole;
    e.shard = Shard {index, count};
    StudyObserver quiet;
    StudyResult result = RunStudy(e, {}, quiet);
    return {"shard" + std::to_string(index), e, whole.runs, std::move(result.runs)};
}

// Adds the parts in the order given, which matters for refusals: a later part is the one reported
// as differing from an earlier one. A MergeRefused from Add or from Merge passes through to the
// caller alike.
MergedStudy Merged(const std::vector<StudyPart>& parts)
{
    StudyMerge merge;
    for (const StudyPart& part : parts)
        merge.Add(part);
    return merge.Merge();
}

TEST(StudyMerge, ShardsTogetherAreTheWholeStudy)
{
    StudyObserver quiet;
    const StudyResult whole = RunStudy(Whole(), {}, quiet);
    // The shards go in out of order, and the comparison below is of whole vectors, so the merge
    // has to put the runs back in the study's order.
    const MergedStudy merged
        = Merged({ShardOf(Whole(), 3, 3), ShardOf(Whole(), 1, 3), ShardOf(Whole(), 2, 3)});
    EXPECT_EQ(merged.results, whole.runs);
    EXPECT_TRUE(merged.missing.empty());
    EXPECT_EQ(merged.runs, 5U);
    // Each part's experiment carries a shard, the merged one must not: it equals the experiment
    // without any.
    EXPECT_EQ(merged.experiment, Whole());
}

TEST(StudyMerge, NamesTheRunsThatNoPartFinished)
{
    StudyPart cut = ShardOf(Whole(), 1, 2); // runs 0, 2, 4
    cut.results.erase(cut.results.begin()); // run 0 at point 0
    RunResult& unfinished = cut.results.back(); // run 4 at point 1
    // One generation short of 150 is enough for the run to count as missing and to be left out of
    // the results.
    unfinished.generations -= 1;
    // Keeps the shortened run consistent. A last event at generation 150 in a run of 149 would
    // have it refused as damaged instead of named as missing.
    unfinished.lastEventAt = std::min(unfinished.lastEventAt, unfinished.generations);
    const MergedStudy merged = Merged({cut, ShardOf(Whole(), 2, 2)});
    // Missing runs are listed by point, then run, with the seed left at 0.
    const std::vector<RunId> expected {{0, 0, 0}, {1, 4, 0}};
    EXPECT_EQ(merged.missing, expected);
    EXPECT_EQ(merged.results.size(), 2U * 5U - 2U);
}

TEST(StudyMerge, DecidesAStoppingRuleAgainOverAllRuns)
{
    Experiment e = Whole();
    e.timelines = {30};
    e.untilHalfWidth = 1.0; // met by the first runs
    e.maxRuns = 10;
    StudyObserver quiet;
    StudyResult result = RunStudy(e, {}, quiet);
    // The part states the runs the rule really counted, not e.runs, which is just the size of a
    // batch here.
    const MergedStudy merged = Merged({{"all", e, result.runsCounted, result.runs}});
    ASSERT_TRUE(merged.stopping.has_value());
    ASSERT_TRUE(result.stopping.has_value());
    EXPECT_EQ(merged.stopping->end, result.stopping->end);
    EXPECT_EQ(merged.stopping->largestHalfWidth, result.stopping->largestHalfWidth);
}

// A change to the second part, and the refusal it meets.
struct Refusal
{
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture; they reach the study
    // through the free function Whole().
    void (*change)(StudyPart& second);
    std::string message;
};

class MergeRefuses : public ::testing::TestWithParam<Refusal>
{
};

TEST_P(MergeRefuses, InOneLineNamingThePart)
{
    // Holds runs 1 and 3 at both points, so results.front() in the changes below is run 1 at point
    // 0.
    StudyPart second = ShardOf(Whole(), 2, 2);
    GetParam().change(second);
    try {
        Merged({ShardOf(Whole(), 1, 2), second});
        FAIL() << "merged";
    } catch (const MergeRefused& refused) {
        EXPECT_EQ(std::string(refused.what()), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MergeRefuses,
    ::testing::Values(
        Refusal {"more_runs", [](StudyPart& p) { p.experiment.runs = 8; },
            "'shard2' is of another study than 'shard1': it was made with --runs 8, not --runs 5"},
        Refusal {"a_generator_seed",
            [](StudyPart& p) {
                // With its results cleared, the part differs from the first by its settings alone.
                p.experiment.generatorSeed = 9;
                p.results.clear();
            },
            "'shard2' is of another study than 'shard1': it was made with --generator-seed 9, "
            "not no --generator-seed"},
        Refusal {"another_sweep",
            [](StudyPart& p) {
                // Three evenly spaced values are written in the message as first:last:step,
                // 20:40:10, while the two of Whole() stay a list.
                p.experiment.timelines = {20, 30, 40};
            },
            "'shard2' is of another study than 'shard1': it was made with --timelines 20:40:10, "
            "not --timelines 20,40"},
        Refusal {"a_clock_seed", [](StudyPart& p) { p.experiment.seedFromClock = true; },
            "'shard2' is of another study than 'shard1'"},
        Refusal {"a_run_twice",
            [](StudyPart& p) {
                // As shard 1 of 1 the part may hold run 0, and the next line gives that run its
                // proper seed, so what remains to refuse is the duplicate.
                p.experiment.shard = Shard {1, 1};
                p.results.front().id = {0, 0, RunSeed(Whole(), 0)};
            },
            "run 0 at point 0 is in both 'shard1' and 'shard2'"},
        Refusal {"a_seed_not_the_studys", [](StudyPart& p) { p.results.front().id.seed = 77; },
            "'shard2': run 1 has the seed 77, not the study's "
                + std::to_string(RunSeed(Whole(), 1))},
        Refusal {"a_run_beyond", [](StudyPart& p) { p.results.front().id.run = 5; },
            "'shard2' is damaged: it holds run 5 at point 0, which the study does not have"},
        Refusal {"too_many_generations", [](StudyPart& p) { p.results.front().generations = 151; },
            "'shard2' is damaged: run 1 has more generations than the study asks for"}),
    [](const auto& info) { return std::string(info.param.name); });

// A run's result edited as a damaged report could have it, and how the merge
// refuses it: naming the part, the run and the field.
struct DamagedRun
{
    const char* name;
    void (*damage)(RunResult& r);
    const char* message; // after "'shard2' is damaged: run 1 at point 0: "
};

class MergeRefusesADamagedRun : public ::testing::TestWithParam<DamagedRun>
{
};

constexpr std::int32_t Largest = std::numeric_limits<std::int32_t>::max();

TEST_P(MergeRefusesADamagedRun, NamingThePartTheRunAndTheField)
{
    StudyPart second = ShardOf(Whole(), 2, 2);
    // The damages below presuppose a run that had events; on an empty one, several would break
    // another rule or none.
    ASSERT_GT(second.results.front().statistics.vUnitaryTotal, 0);
    GetParam().damage(second.results.front());
    try {
        Merged({ShardOf(Whole(), 1, 2), second});
        FAIL() << "merged";
    } catch (const MergeRefused& refused) {
        // '*' stands for the numbers of the run.
        const std::string expected
            = std::string("'shard2' is damaged: run 1 at point 0: ") + GetParam().message;
        // fnmatch returns 0 on a match and compares the whole text, so a pattern must end in '*'
        // wherever the message goes on.
        EXPECT_EQ(fnmatch(expected.c_str(), refused.what(), 0), 0) << refused.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MergeRefusesADamagedRun,
    ::testing::Values(
        DamagedRun {"a_negative_count", [](RunResult& r) { r.statistics.vUnitaryTotal = -1540; },
            "'vUnitaryTotal' is negative"},
        DamagedRun {"events_not_passages_and_ex_nihilo",
            [](RunResult& r) { r.statistics.vNumExNihiloTotal += 1; }, "'vNumEventsTotal' is *"},
        DamagedRun {"passed_not_unitary_and_merged",
            [](RunResult& r) { r.statistics.vMergedTotal += 2; }, "'vNumPassedTotal' is *"},
        DamagedRun {"a_ratio_one_step_off",
            [](RunResult& r) {
                // The smallest possible change to a float, which shows that the ratio is compared
                // exactly, without a tolerance.
                r.statistics.vMergedRatioAvg = std::nextafter(r.statistics.vMergedRatioAvg, 10.0F);
            },
            "'vMergedRatioAvg' is *, not the quotient of its counts, *"},
        DamagedRun {"a_percentage_off", [](RunResult& r) { r.statistics.vNRpercentage += 1.0F; },
            "'vNRpercentage' is *"},
        DamagedRun {"events_not_its_counter", [](RunResult& r) { r.events += 1; },
            "'events' is *, not 'vNumEventsTotal' *"},
        DamagedRun {"the_last_event_beyond",
            [](RunResult& r) { r.lastEventAt = std::numeric_limits<std::int64_t>::max(); },
            "'last_event_generation' is 9223372036854775807, after its last generation 150"},
        DamagedRun {"no_last_event", [](RunResult& r) { r.lastEventAt = 0; },
            "'last_event_generation' is null, but it had events"},
        DamagedRun {"saturated_without_a_counter_at_its_limit",
            [](RunResult& r) { r.saturatedAt = 3; },
            "'saturated_at' is given, but no counter stands at its limit"},
        DamagedRun {"a_counter_at_its_limit_unsaid",
            [](RunResult& r) { r.statistics.vNumPassedTotal = Largest; },
            "a counter stands at its limit, but 'saturated_at' is null"},
        DamagedRun {
            "negative_attempts", [](RunResult& r) { r.attempts = -1; }, "'attempts' is negative"}),
    [](const auto& info) { return std::string(info.param.name); });

// A run whose events counter stopped at its limit keeps fewer rules, and is
// taken: its counters no longer add up, and its ex nihilo ratio keeps the
// value it had once ex nihilo events caught up with the counter.
TEST(StudyMerge, TakesARunWhoseCounterStoppedAtItsLimit)
{
    StudyPart second = ShardOf(Whole(), 2, 2);
    RunResult& r = second.results.front();
    r.statistics.vNumEventsTotal = Largest;
    r.statistics.vNumExNihiloTotal = Largest;
    // The 64-bit count goes on past the limit, so it may exceed the stopped counter, which an
    // unsaturated run may not do.
    r.events = std::int64_t {Largest} + 5;
    // A counter at its limit needs a generation here, or the run is refused; that of the last
    // event is nonzero and within the run.
    r.saturatedAt = r.lastEventAt;
    EXPECT_NO_THROW(Merged({ShardOf(Whole(), 1, 2), second}));
}

TEST(StudyMerge, NamesTheShardsNoPartIsAndNeverCallsNoRunsComplete)
{
    MergedStudy merged = Merged({ShardOf(Whole(), 2, 4)});
    EXPECT_EQ(merged.shards, 4U);
    EXPECT_EQ(merged.missingShards, (std::vector<std::uint64_t> {1, 3, 4}));
    // Missing shards alone do not make a merge partial: the one shard given finished its runs.
    EXPECT_FALSE(merged.partial);
    StudyPart stopped = ShardOf(Whole(), 1, 1);
    // Strips every run to its id, with no generations done: shard 1 of 1 is present, so no shard
    // is missing, yet nothing is finished and the merge must be partial.
    for (RunResult& r : stopped.results) {
        RunResult fresh;
        fresh.id = r.id;
        r = fresh;
    }
    merged = Merged({stopped});
    EXPECT_TRUE(merged.results.empty());
    EXPECT_TRUE(merged.missingShards.empty());
    EXPECT_TRUE(merged.partial);
}

} // namespace
