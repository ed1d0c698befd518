/*
 * Turns values into a mean with its interval by two routes that meet in IntervalOf.
 * MeanWithInterval goes over a whole vector twice, while RunningMean updates a count, a mean and a
 * sum of squares with each value and stores none of them. IntervalOf then scales the spread by the
 * quantile from StudentT975.
 */
#include "Interval.h"

#include <cmath>

double StudentT975(std::uint64_t df)
{
    static const double table[] = {12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306, 2.262,
        2.228, 2.201, 2.179, 2.160, 2.145, 2.131, 2.120, 2.110, 2.101, 2.093, 2.086, 2.080, 2.074,
        2.069, 2.064, 2.060, 2.056, 2.052, 2.048, 2.045, 2.042};
    // Entry df - 1 serves df degrees, so five values, with df 4, get 2.776. A df of 0 would make
    // the divisors below zero; IntervalOf asks only from two values on.
    if (df >= 1 && df <= 30)
        return table[df - 1];
    // Beyond the table, the Cornish-Fisher expansion around the normal quantile.
    const double z = 1.959963985;
    const auto n = static_cast<double>(df);
    return z + (z * z * z + z) / (4 * n)
        + (5 * std::pow(z, 5) + 16 * z * z * z + 3 * z) / (96 * n * n);
}

namespace {

// The interval from the count, the mean and the sum of squared deviations.
Interval IntervalOf(std::size_t count, double mean, double squares)
{
    Interval result;
    result.count = count;
    if (count == 0)
        return result;
    result.mean = mean;
    if (count < 2)
        return result;
    const auto n = static_cast<double>(count);
    const double halfWidth = StudentT975(count - 1) * std::sqrt(squares / (n - 1)) / std::sqrt(n);
    result.hasInterval = true;
    result.low = mean - halfWidth;
    result.high = mean + halfWidth;
    return result;
}

} // namespace

void RunningMean::Add(double value)
{
    ++count_;
    const double delta = value - mean_;
    mean_ += delta / static_cast<double>(count_);
    // One factor uses the old mean, the other the new: after 2, adding 4 gives 2 * (4 - 3) = 2,
    // the squares about the mean 3.
    squares_ += delta * (value - mean_);
}

Interval RunningMean::Result() const
{
    return IntervalOf(count_, mean_, squares_);
}

Interval MeanWithInterval(const std::vector<double>& values)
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
    return IntervalOf(values.size(), mean, squares);
}
