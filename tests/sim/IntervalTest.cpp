// SPDX-License-Identifier: GPL-3.0-or-later
// The mean and 95 % confidence interval of zelcalc-sim's report, on values
// made by hand, against Student t quantiles from a printed table.
#include "Interval.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// `pairs` values a below and above `mean`, and `mean` itself when
// `withMean`: their mean is `mean`, and the sample standard deviation over
// the square root of the count is a / sqrt(n - 1) without the mean, a /
// sqrt(n) with it.
std::vector<double> AroundMean(double mean, double a, int pairs, bool withMean)
{
    std::vector<double> values;
    for (int k = 0; k < pairs; ++k) {
        values.push_back(mean - a);
        values.push_back(mean + a);
    }
    if (withMean)
        values.push_back(mean);
    return values;
}

struct IntervalCase
{
    std::string name;
    std::vector<double> values;
    double mean;
    // The interval is mean -+ t * standardError, t the 97.5 % quantile of
    // Student's t for n - 1 degrees of freedom, from a printed table.
    double standardError;
    double t;
};

void PrintTo(const IntervalCase& c, std::ostream* os)
{
    *os << c.name;
}

class MeanWithIntervalTest : public ::testing::TestWithParam<IntervalCase>
{
};

// The table's quantiles have four or five digits: the interval's t must
// agree to within half a unit in the third decimal, which tells each
// number of degrees of freedom from its neighbours.
constexpr double QuantileTolerance = 5e-4;

TEST_P(MeanWithIntervalTest, StudentIntervalAroundTheMean)
{
    const IntervalCase& c = GetParam();
    const Interval i = MeanWithInterval(c.values);
    EXPECT_NEAR(i.mean, c.mean, 1e-12 * std::abs(c.mean));
    ASSERT_TRUE(i.hasInterval);
    EXPECT_NEAR((i.high - i.mean) / c.standardError, c.t, QuantileTolerance);
    EXPECT_NEAR((i.mean - i.low) / c.standardError, c.t, QuantileTolerance);
}

INSTANTIATE_TEST_SUITE_P(Table, MeanWithIntervalTest,
    ::testing::Values(IntervalCase {"TwoValues", {1.0, 3.0}, 2.0, 1.0, 12.7062},
        IntervalCase {"OneTwoThree", {1.0, 2.0, 3.0}, 2.0, 1.0 / std::sqrt(3.0), 4.3027},
        IntervalCase {"FourValues", {0.0, 0.0, 2.0, 2.0}, 1.0, std::sqrt(4.0 / 3.0) / 2.0, 3.1824},
        IntervalCase {
            "SixValues", AroundMean(3.1, 0.25, 3, false), 3.1, 0.25 / std::sqrt(5.0), 2.5706},
        IntervalCase {
            "Eleven", AroundMean(1.05, 0.01, 5, true), 1.05, 0.01 / std::sqrt(11.0), 2.2281},
        // Around 30 degrees of freedom, where a printed table usually ends.
        IntervalCase {
            "Thirty", AroundMean(51.1, 0.37, 15, false), 51.1, 0.37 / std::sqrt(29.0), 2.0452},
        IntervalCase {
            "ThirtyOne", AroundMean(51.1, 0.37, 15, true), 51.1, 0.37 / std::sqrt(31.0), 2.0423},
        IntervalCase {
            "ThirtyTwo", AroundMean(51.1, 0.37, 16, false), 51.1, 0.37 / std::sqrt(31.0), 2.0395},
        IntervalCase {
            "FortyOne", AroundMean(3.13, 0.02, 20, true), 3.13, 0.02 / std::sqrt(41.0), 2.0211},
        IntervalCase {
            "HundredTwentyOne", AroundMean(3.13, 0.02, 60, true), 3.13, 0.02 / 11.0, 1.9799},
        IntervalCase {
            "ThousandOne", AroundMean(1.0, 0.5, 500, true), 1.0, 0.5 / std::sqrt(1001.0), 1.9623}),
    [](const ::testing::TestParamInfo<IntervalCase>& info) { return info.param.name; });

TEST(MeanWithInterval, EqualValuesGiveAnIntervalOfNoWidth)
{
    const Interval i = MeanWithInterval({5.0, 5.0, 5.0, 5.0});
    EXPECT_EQ(i.mean, 5.0);
    ASSERT_TRUE(i.hasInterval);
    EXPECT_EQ(i.low, 5.0);
    EXPECT_EQ(i.high, 5.0);
}

TEST(MeanWithInterval, OneValueHasNoInterval)
{
    const Interval i = MeanWithInterval({7.5});
    EXPECT_EQ(i.mean, 7.5);
    EXPECT_FALSE(i.hasInterval);
}

// The one-sample t test of "the mean equals the theory", against t
// distributions whose tails are known in closed form or at a tabled quantile.
struct TestCase
{
    std::string name;
    std::vector<double> values;
    double theory;
    double t;
    double pValue;
};

void PrintTo(const TestCase& c, std::ostream* os)
{
    *os << c.name;
}

class TTestTest : public ::testing::TestWithParam<TestCase>
{
};

TEST_P(TTestTest, StatisticAndTwoSidedPValue)
{
    const TestCase& c = GetParam();
    const Interval i = MeanWithInterval(c.values, c.theory);
    ASSERT_TRUE(i.hasTest);
    EXPECT_NEAR(i.t, c.t, 1e-9 * std::max(1.0, std::abs(c.t)));
    EXPECT_NEAR(i.pValue, c.pValue, 1e-7);
}

INSTANTIATE_TEST_SUITE_P(Table, TTestTest,
    ::testing::Values(
        // One degree of freedom is the Cauchy distribution: P(|T| > 1) = 1/2.
        TestCase {"CauchyAtOne", {1.0, 3.0}, 1.0, 1.0, 0.5},
        TestCase {"CauchyAtOneBelow", {1.0, 3.0}, 3.0, -1.0, 0.5},
        // Two: P(|T| > t) = 1 - t / sqrt(2 + t^2); at sqrt(2), 1 - 1/sqrt(2).
        TestCase {"TwoDegreesAtRootTwo", {1.0, 2.0, 3.0}, 2.0 - std::sqrt(2.0) / std::sqrt(3.0),
            std::sqrt(2.0), 1.0 - 1.0 / std::sqrt(2.0)},
        // Four, at the tabled 97.5 % quantile 2.776445105: p = 0.05.
        TestCase {"FourDegreesAtTheQuantile", {0.0, 0.0, 1.0, 2.0, 2.0},
            1.0 - 2.776445105 / std::sqrt(5.0), 2.776445105, 0.05},
        TestCase {"MeanOnTheTheory", {3.0, 3.2, 2.9, 3.1}, 3.05, 0.0, 1.0}),
    [](const auto& info) { return info.param.name; });

TEST(TTest, NoTestWithoutSpreadOrWithOneValue)
{
    EXPECT_FALSE(MeanWithInterval({3.0, 3.0, 3.0}, 2.0).hasTest);
    EXPECT_FALSE(MeanWithInterval({3.0}, 2.0).hasTest);
    EXPECT_FALSE(MeanWithInterval({}, 2.0).hasTest);
}

} // namespace
