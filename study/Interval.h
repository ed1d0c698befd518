// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

// What the runs of one point say about a ratio: the mean of their values,
// the 95 % confidence interval from Student's t distribution with n - 1
// degrees of freedom, and the one-sample t test of "the mean equals the
// theory" (the t statistic and its two-sided p-value). No interval or test
// for fewer than two values, no mean for none; no test where the values do
// not vary (t is not defined then).
struct Interval
{
    std::size_t count = 0;
    double mean = 0.0;
    bool hasInterval = false;
    double halfWidth = 0.0; // low is mean - halfWidth, high is mean + halfWidth
    double low = 0.0;
    double high = 0.0;
    bool hasTest = false;
    double t = 0.0;
    double pValue = 0.0;
};
Interval MeanWithInterval(const std::vector<double>& values, double theory = 0.0);

// The 97.5 % quantile of Student's t distribution.
double StudentT975(std::uint64_t degreesOfFreedom);

// Mean and spread of values added one at a time (Welford's method); the
// same values in the same order give the same result.
class RunningMean
{
public:
    // What the mean holds, to be kept and taken up again.
    struct State
    {
        std::size_t count = 0;
        double mean = 0.0;
        double squares = 0.0;

        bool operator==(const State&) const = default;
    };

    RunningMean() = default;
    explicit RunningMean(const State& state)
        : count_(state.count), mean_(state.mean), squares_(state.squares)
    {
    }
    void Add(double value);
    Interval Result() const;
    State Save() const { return {count_, mean_, squares_}; }

private:
    std::size_t count_ = 0;
    double mean_ = 0.0;
    double squares_ = 0.0; // sum of squared deviations from the mean
};
