// SPDX-License-Identifier: GPL-3.0-or-later
// A study run in process: the rows come in order and carry their runs'
// statistics, the results do not depend on the threads or the rows, a stop
// gives partial results, and a study taken up from a saved state ends as if
// it had run through.
#include "Study.h"

#include <gtest/gtest.h>

#include "RecordingObserver.h"

namespace {

Experiment Small(std::uint64_t runs, std::vector<std::uint64_t> generations)
{
    Experiment e;
    e.timelines = {20, 30};
    e.range = {300};
    e.ticks = {200};
    e.generations = std::move(generations);
    e.runs = runs;
    e.seed = 11;
    return e;
}

StudySettings WithRows(unsigned threads, std::int64_t every)
{
    StudySettings settings;
    settings.threads = threads;
    settings.perGeneration = true;
    settings.every = every;
    return settings;
}

StudyResult Quietly(const Experiment& e, const StudySettings& settings = {})
{
    StudyObserver quiet;
    return RunStudy(e, settings, quiet);
}

TEST(Study, RowsComeGenerationByGenerationPointByPointRunByRun)
{
    const Experiment e = Small(3, {300});
    RecordingObserver observer;
    const StudyResult result = RunStudy(e, WithRows(4, 7), observer);
    ASSERT_EQ(observer.rows.size(), 2U * 3U * (300 / 7));
    for (std::size_t k = 1; k < observer.rows.size(); ++k) {
        const SeenRow& a = observer.rows[k - 1];
        const SeenRow& b = observer.rows[k];
        EXPECT_LT(std::tie(a.generation, a.id.point, a.id.run),
            std::tie(b.generation, b.id.point, b.id.run))
            << "row " << k;
        EXPECT_EQ(b.generation % 7, 0);
    }
    // Each run's last row is that run's state after its generation: the
    // result of the same study cut there.
    const StudyResult shorter = Quietly(Small(3, {294}));
    for (const RunResult& r : shorter.runs) {
        const auto last = std::find_if(observer.rows.rbegin(), observer.rows.rend(),
            [&](const SeenRow& row) { return row.id == r.id; });
        ASSERT_NE(last, observer.rows.rend());
        EXPECT_EQ(last->generation, 294);
        EXPECT_EQ(last->statistics, r.statistics) << "run " << r.id.run << " at " << r.id.point;
    }
    EXPECT_FALSE(result.partial);
    EXPECT_EQ(result.runsCounted, 3U);
    EXPECT_EQ(result.generationsDone, 2 * 3 * 300);
    EXPECT_EQ(observer.Total(), 2 * 3 * 300);
}

TEST(Study, ResultsDoNotDependOnTheThreadsOrTheRows)
{
    const Experiment e = Small(5, {120, 250});
    const StudyResult alone = Quietly(e);
    ASSERT_EQ(alone.runs.size(), 2U * 2U * 5U);
    for (const StudySettings& settings : {WithRows(1, 1), WithRows(6, 50), [] {
                                              StudySettings s;
                                              s.threads = 3;
                                              return s;
                                          }()}) {
        RecordingObserver observer;
        EXPECT_EQ(RunStudy(e, settings, observer).runs, alone.runs)
            << settings.threads << " threads, every " << settings.every;
    }
}

TEST(Study, AStopOrARefusedRowEndsItWithPartialResults)
{
    // Rows are handed on a block of generations at a time: longer than one.
    const Experiment e = Small(2, {3000});
    // A stop request by a call or by a flag, or a refused row.
    for (const auto& [byRequest, byFlag] :
        {std::pair {true, false}, {true, true}, {false, false}}) {
        RecordingObserver observer;
        observer.stopByFlag = byFlag;
        (byRequest ? observer.stopAfterRows : observer.refuseAfterRows) = 40;
        const StudyResult result = RunStudy(e, WithRows(2, 1), observer);
        EXPECT_TRUE(result.partial);
        std::int64_t done = 0;
        for (const RunResult& r : result.runs) {
            EXPECT_LT(r.generations, 3000);
            done += r.generations;
        }
        EXPECT_EQ(result.generationsDone, done);
        // Every row of a generation the runs had all finished was handed on.
        EXPECT_GE(observer.rows.size(), 40U);
    }
}

// Asks for a stop at the first progress after the start, while the run is
// going, by StopRequested or by the flag the runs read.
class StopOnProgress : public StudyObserver
{
public:
    explicit StopOnProgress(bool byFlag) : byFlag_(byFlag) { }
    void Progress(std::int64_t done, std::int64_t) override
    {
        if (done > 0)
            stop_ = true;
    }
    bool StopRequested() const override { return stop_.load(); }
    const std::atomic<bool>* StopFlag() const override { return byFlag_ ? &stop_ : nullptr; }

private:
    bool byFlag_;
    std::atomic<bool> stop_ {false};
};

TEST(Study, AStopDuringARunEndsItWithinItsGenerations)
{
    constexpr std::uint64_t Generations = 100'000'000; // some half a minute, were it not stopped
    Experiment e = Small(1, {Generations});
    e.timelines = {20};
    for (const bool byFlag : {false, true}) {
        StopOnProgress observer(byFlag);
        const StudyResult result = RunStudy(e, {}, observer);
        EXPECT_TRUE(result.partial) << "by flag " << byFlag;
        ASSERT_EQ(result.runs.size(), 1U);
        EXPECT_GT(result.runs[0].generations, 0);
        EXPECT_LT(result.runs[0].generations, static_cast<std::int64_t>(Generations) / 10);
        EXPECT_EQ(result.generationsDone, result.runs[0].generations);
    }
}

TEST(Study, KeepsTheConvergenceSamplesOfEveryRunWhenAsked)
{
    Experiment e = Small(4, {150});
    e.timelines = {25};
    StudySettings settings;
    settings.convergence = true;
    const StudyResult result = Quietly(e, settings);
    ASSERT_NE(result.convergence, nullptr);
    EXPECT_EQ(result.convergence->Runs(), 4U);
    EXPECT_EQ(Quietly(e).convergence, nullptr);
}

// Stopped after some rows (rows are handed on a block of generations at a
// time, so the runs are longer than one), the study is taken up from the state its
// observer was handed last, and the two parts give the results and rows of
// the study run through.
struct ResumeCase
{
    const char* name;
    Experiment experiment;
    StudySettings settings;
    std::size_t stopAfterRows;
};

class Resumed : public ::testing::TestWithParam<ResumeCase>
{
};

TEST_P(Resumed, GivesTheResultsAndRowsOfTheStudyRunThrough)
{
    const ResumeCase& c = GetParam();
    RecordingObserver through;
    const StudyResult whole = RunStudy(c.experiment, c.settings, through);

    StudySettings settings = c.settings;
    settings.checkpoints = true;
    RecordingObserver first;
    first.stopAfterRows = c.stopAfterRows;
    const StudyResult stopped = RunStudy(c.experiment, settings, first);
    ASSERT_TRUE(stopped.partial);
    ASSERT_FALSE(first.checkpoints.empty());
    RecordingObserver second;
    const StudyResult resumed = RunStudy(c.experiment, settings, second, &first.checkpoints.back());

    EXPECT_FALSE(resumed.partial);
    EXPECT_EQ(resumed.runs, whole.runs);
    EXPECT_EQ(resumed.runsCounted, whole.runsCounted);
    EXPECT_EQ(resumed.stopping.has_value(), whole.stopping.has_value());
    if (whole.stopping) {
        EXPECT_EQ(resumed.stopping->end, whole.stopping->end);
        EXPECT_EQ(resumed.stopping->runs, whole.stopping->runs);
    }
    // The rows handed on after the state was saved are handed on again.
    std::vector<SeenRow> rows(first.rows.begin(),
        first.rows.begin() + static_cast<std::ptrdiff_t>(first.rowsAtCheckpoint.back()));
    rows.insert(rows.end(), second.rows.begin(), second.rows.end());
    EXPECT_EQ(rows, through.rows);
    EXPECT_EQ(stopped.generationsDone + resumed.generationsDone, whole.generationsDone);
    // The last state handed over is that of the finished study.
    ASSERT_FALSE(second.checkpoints.empty());
    EXPECT_EQ(
        RunStudy(c.experiment, settings, second, &second.checkpoints.back()).runs, whole.runs);
}

Experiment WithRule(Experiment e)
{
    e.timelines = {30};
    e.untilHalfWidth = 0.05;
    e.maxRuns = 9;
    return e;
}

Experiment OfShard(Experiment e)
{
    e.shard = Shard {2, 3};
    return e;
}

INSTANTIATE_TEST_SUITE_P(Table, Resumed,
    ::testing::Values(ResumeCase {"a_sweep", Small(3, {2500}), WithRows(3, 1), 500},
        ResumeCase {"rows_of_every_tenth", Small(2, {3000, 5000}), WithRows(2, 10), 30},
        ResumeCase {"a_shard", OfShard(Small(7, {3000})), WithRows(4, 3), 100},
        ResumeCase {"a_stopping_rule", WithRule(Small(3, {200})), WithRows(2, 1), 800}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Study, TakesUpAStateThatItPausedForACheckpoint)
{
    const Experiment e = Small(2, {60'000});
    StudySettings settings;
    settings.threads = 2;
    settings.checkpoints = true;
    RecordingObserver observer;
    observer.checkpointAlwaysDue = true;
    const StudyResult whole = RunStudy(e, settings, observer);
    // At least the one at the end; each pause's state goes on to the same end.
    ASSERT_FALSE(observer.checkpoints.empty());
    RecordingObserver again;
    EXPECT_EQ(RunStudy(e, settings, again, &observer.checkpoints.front()).runs, whole.runs);
}

TEST(Study, RefusesAStateOfAnotherExperiment)
{
    StudySettings settings;
    settings.checkpoints = true;
    RecordingObserver observer;
    RunStudy(Small(3, {50}), settings, observer);
    ASSERT_FALSE(observer.checkpoints.empty());
    RecordingObserver other;
    EXPECT_THROW(
        RunStudy(Small(4, {50}), settings, other, &observer.checkpoints.back()), StudyStateRefused);
    StudyState foreign = observer.checkpoints.back();
    foreign.current.slots.front().finished->id.seed += 1;
    EXPECT_THROW(RunStudy(Small(3, {50}), settings, other, &foreign), StudyStateRefused);
}

} // namespace
