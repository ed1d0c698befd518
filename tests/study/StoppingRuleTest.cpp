// SPDX-License-Identifier: GPL-3.0-or-later
// The stopping rule while some ratio has no interval yet (fewer than two
// runs in which it is computed): it decides nothing and claims no
// half-width, and the study goes on to another batch.
#include <gtest/gtest.h>

#include "Ratios.h"
#include "Study.h"

namespace {

// A run of point `point` whose ratios hold these values; a ratio given as
// a negative value was never computed in it.
RunResult RunWith(std::size_t point, std::uint64_t run, float merged, float exNihilo, float nr)
{
    RunResult r;
    r.id = {point, run, run + 1};
    r.generations = 100;
    const float values[] = {merged, exNihilo, nr};
    for (std::size_t k = 0; k < std::size(Ratios); ++k) {
        if (values[k] >= 0.0F) {
            r.statistics.*Ratios[k].guard = 10;
            r.statistics.*Ratios[k].value = values[k];
        }
    }
    return r;
}

Experiment WithRule(double halfWidth, std::uint64_t batch, std::uint64_t most)
{
    Experiment e;
    e.timelines = {20};
    e.range = {300};
    e.ticks = {200};
    e.generations = {200};
    e.runs = batch;
    e.seed = 5;
    e.untilHalfWidth = halfWidth;
    e.maxRuns = most;
    return e;
}

struct NoIntervalCase
{
    const char* name;
    std::size_t points;
    std::vector<RunResult> runs;
};

class StoppingWithoutAnInterval : public ::testing::TestWithParam<NoIntervalCase>
{
};

TEST_P(StoppingWithoutAnInterval, DecidesNothingAndClaimsNoHalfWidth)
{
    const NoIntervalCase& c = GetParam();
    const std::vector<PointSummary> summaries = Summarize(c.points, c.runs);
    EXPECT_EQ(LargestHalfWidth(summaries), std::nullopt);
    // A half-width any interval would meet, and runs to spare.
    const StoppingOutcome outcome = DecideStopping(WithRule(1e9, 1, 10), summaries, 3, true);
    EXPECT_EQ(outcome.end, StoppingOutcome::End::Undecided);
    EXPECT_EQ(outcome.largestHalfWidth, std::nullopt);
    EXPECT_EQ(outcome.runs, 3U);
    // At the most runs it ends there, still without a half-width.
    const StoppingOutcome last = DecideStopping(WithRule(1e9, 1, 3), summaries, 3, true);
    EXPECT_EQ(last.end, StoppingOutcome::End::MostRuns);
    EXPECT_EQ(last.largestHalfWidth, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Table, StoppingWithoutAnInterval,
    ::testing::Values(NoIntervalCase {"one_run", 1, {RunWith(0, 0, 3.0F, 1.0F, 50.0F)}},
        NoIntervalCase {"no_run", 1, {}},
        NoIntervalCase {"a_ratio_never_computed", 1,
            {RunWith(0, 0, -1.0F, 1.0F, 50.0F), RunWith(0, 1, -1.0F, 1.5F, 40.0F),
                RunWith(0, 2, -1.0F, 0.5F, 45.0F)}},
        NoIntervalCase {"a_ratio_computed_in_one_run_only", 1,
            {RunWith(0, 0, 3.0F, 1.0F, 50.0F), RunWith(0, 1, -1.0F, 1.5F, 40.0F)}},
        NoIntervalCase {"one_point_of_two_without", 2,
            {RunWith(0, 0, 3.0F, 1.0F, 50.0F), RunWith(0, 1, 2.0F, 1.5F, 40.0F),
                RunWith(1, 0, 3.0F, 1.0F, 50.0F)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StoppingRule, WithAnIntervalForEveryRatioItTakesTheLargestHalfWidth)
{
    const std::vector<PointSummary> summaries
        = Summarize(1, {RunWith(0, 0, 2.0F, 1.0F, 50.0F), RunWith(0, 1, 4.0F, 1.5F, 50.5F)});
    // The merged ratio's values spread most: 3 +- 12.706 * 1.
    const double widest = summaries[0].ratios[0].halfWidth;
    EXPECT_NEAR(widest, StudentT975(1) * 1.0, 1e-12);
    EXPECT_EQ(LargestHalfWidth(summaries), widest);
    EXPECT_EQ(DecideStopping(WithRule(widest, 1, 10), summaries, 2, true).end,
        StoppingOutcome::End::HalfWidth);
    EXPECT_EQ(DecideStopping(WithRule(widest * 0.99, 1, 10), summaries, 2, true).end,
        StoppingOutcome::End::Undecided);
    EXPECT_EQ(DecideStopping(WithRule(widest, 1, 10), summaries, 2, false).end,
        StoppingOutcome::End::Undecided);
}

// A first batch of one run gives no interval: the study takes a second
// batch, and ends by the half-width it then has.
TEST(StoppingRule, ABatchOfOneRunIsNeverEnough)
{
    StudyObserver quiet;
    const StudyResult result = RunStudy(WithRule(1e9, 1, 6), {}, quiet);
    ASSERT_TRUE(result.stopping.has_value());
    EXPECT_EQ(result.stopping->end, StoppingOutcome::End::HalfWidth);
    EXPECT_EQ(result.stopping->runs, 2U);
    EXPECT_EQ(result.runsCounted, 2U);
    EXPECT_EQ(result.runs.size(), 2U);
    ASSERT_TRUE(result.stopping->largestHalfWidth.has_value());
    EXPECT_GT(*result.stopping->largestHalfWidth, 0.0);
}

} // namespace
