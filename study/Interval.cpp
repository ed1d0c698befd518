// SPDX-License-Identifier: GPL-3.0-or-later
#include "Interval.h"

#include <boost/math/distributions/students_t.hpp>
#include <cmath>

namespace {

// The interval and the test from the count, the mean and the sum of squared
// deviations.
Interval IntervalOf(std::size_t count, double mean, double squares, double theory)
{
    Interval result;
    result.count = count;
    if (count == 0)
        return result;
    result.mean = mean;
    // One value has a mean but no spread, and the division by n - 1 below would be by zero.
    if (count < 2)
        return result;
    const auto n = static_cast<double>(count);
    // The sample variance divides by n - 1. For the values 1 and 3 the mean is 2, squares is 2,
    // and the error is sqrt(2 / 1) / sqrt(2) = 1.
    const double standardError = std::sqrt(squares / (n - 1)) / std::sqrt(n);
    const double halfWidth = StudentT975(count - 1) * standardError;
    result.hasInterval = true;
    result.halfWidth = halfWidth;
    result.low = mean - halfWidth;
    result.high = mean + halfWidth;
    // Equal values give an error of 0, which would divide by zero in t; the interval stays, with
    // no width.
    if (standardError > 0.0) {
        const boost::math::students_t distribution(n - 1);
        result.hasTest = true;
        result.t = (mean - theory) / standardError;
        // Doubling the upper tail beyond |t| makes the test two-sided.
        result.pValue
            = 2.0 * boost::math::cdf(boost::math::complement(distribution, std::abs(result.t)));
    }
    return result;
}

} // namespace

double StudentT975(std::uint64_t degreesOfFreedom)
{
    return boost::math::quantile(
        boost::math::students_t(static_cast<double>(degreesOfFreedom)), 0.975);
}

void RunningMean::Add(double value)
{
    ++count_;
    const double delta = value - mean_;
    mean_ += delta / static_cast<double>(count_);
    // One factor uses the old mean, the other the new. Adding 3 after 1 gives delta 2, mean 2 and
    // squares 2 * (3 - 2) = 2.
    squares_ += delta * (value - mean_);
}

Interval RunningMean::Result() const
{
    return IntervalOf(count_, mean_, squares_, 0.0);
}

Interval MeanWithInterval(const std::vector<double>& values, double theory)
{
    if (values.empty())
        return {};
    double sum = 0.0;
    for (const double v : values)
        sum += v;
    const double mean = sum / static_cast<double>(values.size());
    double squares = 0.0;
    for (const double v : values)
        squares += (v - mean) * (v - mean);
    return IntervalOf(values.size(), mean, squares, theory);
}
