// SPDX-License-Identifier: GPL-3.0-or-later
// The convergence plot's means and 95 % bands: at every sampled generation,
// the mean and Student's interval of the values of the runs in which a
// ratio is computed, whatever order the runs come in.
#include "Convergence.h"

#include <cmath>
#include <gtest/gtest.h>

#include "Ratios.h"

namespace {

// The statistics of a run whose three ratios hold these values, all computed.
RunStatistics WithRatios(float merged, float exNihilo, float nr)
{
    RunStatistics s;
    const float values[] = {merged, exNihilo, nr};
    for (std::size_t k = 0; k < std::size(Ratios); ++k) {
        s.*Ratios[k].guard = 7;
        s.*Ratios[k].value = values[k];
    }
    return s;
}

TEST(ConvergenceBand, IsStudentsIntervalOfTheRunsValues)
{
    // Four runs sampled at generations 10 and 100; the noetic reduction of
    // the last run is not yet computed at generation 10.
    const float merged10[] = {1.0F, 2.0F, 3.0F, 4.0F};
    const float merged100[] = {2.5F, 2.5F, 3.5F, 3.5F};
    const float exNihilo[] = {0.75F, 1.25F, 1.0F, 1.5F};
    const float nr10[] = {40.0F, 60.0F, 47.0F, 0.0F};
    Convergence c(2);
    for (const std::uint64_t run : {2U, 0U, 3U, 1U}) {
        RunStatistics at10 = WithRatios(merged10[run], exNihilo[run], nr10[run]);
        if (run == 3)
            at10.vOrigPopulationTotal = 0;
        c.Add(run,
            {{10, at10},
                {100,
                    WithRatios(
                        merged100[run], exNihilo[run] * 2.0F, 50.0F + static_cast<float>(run))}});
    }
    ASSERT_EQ(c.Runs(), 4U);
    const std::vector<Convergence::Point> means = c.Means();
    ASSERT_EQ(means.size(), 2U);
    EXPECT_EQ(means[0].generation, 10);
    EXPECT_EQ(means[1].generation, 100);

    // Worked by hand: 1, 2, 3, 4 have the mean 2.5 and the sum of squared
    // deviations 5; 2.5, 2.5, 3.5, 3.5 the mean 3 and the sum 1.
    const auto expectBand = [](const Interval& i, double mean, double squares, std::size_t n) {
        const double halfWidth = StudentT975(n - 1)
            * std::sqrt(squares / static_cast<double>(n - 1)) / std::sqrt(static_cast<double>(n));
        ASSERT_TRUE(i.hasInterval);
        EXPECT_EQ(i.count, n);
        EXPECT_NEAR(i.mean, mean, 1e-12);
        EXPECT_NEAR(i.halfWidth, halfWidth, 1e-12);
        EXPECT_NEAR(i.low, mean - halfWidth, 1e-12);
        EXPECT_NEAR(i.high, mean + halfWidth, 1e-12);
    };
    expectBand(means[0].ratio[0], 2.5, 5.0, 4);
    expectBand(means[1].ratio[0], 3.0, 1.0, 4);
    // 0.75, 1.25, 1, 1.5: mean 1.125, squares 0.140625 + 0.015625 + 0.015625 + 0.140625.
    expectBand(means[0].ratio[1], 1.125, 0.3125, 4);
    expectBand(means[1].ratio[1], 2.25, 1.25, 4);
    // Three runs only: 40, 60, 47 have the mean 49 and the sum 81 + 121 + 4.
    expectBand(means[0].ratio[2], 49.0, 206.0, 3);
    expectBand(means[1].ratio[2], 51.5, 5.0, 4);
    // Runs drawn: the first two by their numbers.
    ASSERT_EQ(c.DrawnRuns().size(), 2U);
    EXPECT_EQ(c.DrawnRuns()[0][0].statistics.vMergedRatioAvg, 1.0F);
    EXPECT_EQ(c.DrawnRuns()[1][0].statistics.vMergedRatioAvg, 2.0F);
}

// Values far from zero and close together, where a sum of squares taken
// carelessly loses them: the band is that of the two-pass computation.
TEST(ConvergenceBand, KeepsASmallSpreadFarFromZero)
{
    const std::vector<double> values = {50001.0, 50003.0, 50002.0, 50006.0, 50000.0};
    Convergence c(0);
    for (std::uint64_t run = 0; run < values.size(); ++run) {
        const auto v = static_cast<float>(values[run]);
        c.Add(run, {{1000, WithRatios(v, v, v)}});
    }
    const Interval expected = MeanWithInterval(values);
    const auto means = c.Means();
    for (const Interval& i : means.at(0).ratio) {
        EXPECT_NEAR(i.mean, expected.mean, 1e-9);
        EXPECT_NEAR(i.halfWidth, expected.halfWidth, 1e-9);
        EXPECT_NEAR(i.high, expected.high, 1e-9);
    }
}

} // namespace
