#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Batch.h"
#include "Options.h"

// What the report says about the batch besides the runs themselves.
struct ReportContext
{
    std::uint64_t seed = 0;
    bool seedFromClock = false;
    std::uint64_t generationsPerRun = 0;
    bool partial = false; // interrupted before all generations were done
};

// Mean and 95 % confidence interval of values from independent runs, with
// Student's t distribution for n - 1 degrees of freedom; no interval for a
// single value.
struct Interval
{
    double mean = 0.0;
    bool hasInterval = false;
    double low = 0.0;
    double high = 0.0;
};
Interval MeanWithInterval(const std::vector<double>& values);
// The 97.5 % quantile of Student's t distribution.
double StudentT975(std::uint64_t degreesOfFreedom);

// The twelve statistics' names, in CalcPassage's parameter order.
const std::vector<std::string>& StatisticNames();

std::string TextReport(const ReportContext& context, const std::vector<RunResult>& runs);
std::string JsonReport(
    const ReportContext& context, const std::vector<RunResult>& runs, bool perGeneration);
std::string CsvReport(const std::vector<RunResult>& runs, bool perGeneration);
