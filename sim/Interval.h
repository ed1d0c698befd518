#pragma once

#include <cstdint>
#include <vector>

// Mean and 95 % confidence interval of values from independent runs, with
// Student's t distribution for n - 1 degrees of freedom; no interval for
// fewer than two values, and no mean for none.
struct Interval
{
    std::size_t count = 0;
    double mean = 0.0;
    bool hasInterval = false;
    double low = 0.0;
    double high = 0.0;
};
Interval MeanWithInterval(const std::vector<double>& values);

// The 97.5 % quantile of Student's t distribution.
double StudentT975(std::uint64_t degreesOfFreedom);

// Mean and spread of values added one at a time (Welford's method); the
// same values in the same order give the same result.
class RunningMean
{
public:
    void Add(double value);
    Interval Result() const;

private:
    std::size_t count_ = 0;
    double mean_ = 0.0;
    double squares_ = 0.0; // sum of squared deviations from the mean
};
