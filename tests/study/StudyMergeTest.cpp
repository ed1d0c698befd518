// SPDX-License-Identifier: GPL-3.0-or-later
// Parts of a study taken together: the shards give the whole study, runs no
// part finished are named, and parts that do not make one study are refused
// in one line that names the part and what differs.
#include "StudyMerge.h"

#include <gtest/gtest.h>

#include "Study.h"

namespace {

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

StudyPart ShardOf(const Experiment& whole, std::uint64_t index, std::uint64_t count)
{
    Experiment e = whole;
    e.shard = Shard {index, count};
    StudyObserver quiet;
    StudyResult result = RunStudy(e, {}, quiet);
    return {"shard" + std::to_string(index), e, whole.runs, std::move(result.runs)};
}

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
    const MergedStudy merged
        = Merged({ShardOf(Whole(), 3, 3), ShardOf(Whole(), 1, 3), ShardOf(Whole(), 2, 3)});
    EXPECT_EQ(merged.results, whole.runs);
    EXPECT_TRUE(merged.missing.empty());
    EXPECT_EQ(merged.runs, 5U);
    EXPECT_EQ(merged.experiment, Whole());
}

TEST(StudyMerge, NamesTheRunsThatNoPartFinished)
{
    StudyPart cut = ShardOf(Whole(), 1, 2); // runs 0, 2, 4
    cut.results.erase(cut.results.begin()); // run 0 at point 0
    cut.results.back().generations -= 1; // run 4 at point 1, unfinished
    const MergedStudy merged = Merged({cut, ShardOf(Whole(), 2, 2)});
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
    void (*change)(StudyPart& second);
    std::string message;
};

class MergeRefuses : public ::testing::TestWithParam<Refusal>
{
};

TEST_P(MergeRefuses, InOneLineNamingThePart)
{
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
                p.experiment.generatorSeed = 9;
                p.results.clear();
            },
            "'shard2' is of another study than 'shard1': it was made with --generator-seed 9, "
            "not no --generator-seed"},
        Refusal {"another_sweep",
            [](StudyPart& p) {
                p.experiment.timelines = {20, 30, 40};
            },
            "'shard2' is of another study than 'shard1': it was made with --timelines 20:40:10, "
            "not --timelines 20,40"},
        Refusal {"a_clock_seed", [](StudyPart& p) { p.experiment.seedFromClock = true; },
            "'shard2' is of another study than 'shard1'"},
        Refusal {"a_run_twice",
            [](StudyPart& p) {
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

} // namespace
