// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ChartRaster.h"
#include "Experiment.h"
#include "GenerationStatistics.h"
#include "Options.h"
#include "RunResult.h"
#include "StudyMerge.h"
#include "Summary.h"

// The study zelcalc-sim would run for these arguments ("--runs=30"), read by
// its own command line; the reason they cannot be read, in the one line
// zelcalc-sim gives, or empty when all is well. Without a seed among them
// the seed is taken from the clock.
std::string ReadStudyOptions(const std::vector<std::string>& arguments, Options& options);

// The statistics of one run after one of its generations.
struct GenerationRow
{
    RunId id;
    std::int64_t generation = 0;
    RunStatistics statistics;
    GenerationCounts counts;
};

// What a study gives back.
struct StudyOutcome
{
    std::vector<Point> points;
    std::vector<RunResult> runs; // point by point, run by run
    std::vector<PointSummary> summaries;
    std::vector<GenerationRow> rows; // with perGeneration, in zelcalc-sim's order
    std::uint64_t runsPerPoint = 0;
    std::optional<StoppingOutcome> stopping;
    bool partial = false; // stopped before all generations were done
};

// How the caller watches a study: asked on the calling thread about ten
// times a second; once it returns false, the runs stop at a generation's end.
using StudyWatch = std::function<bool(std::int64_t done, std::int64_t total)>;

// Runs the study through the study library while the calling thread watches.
StudyOutcome RunRequestedStudy(const Options& options, const StudyWatch& watch);

// The chart of one generation of the run with this generator seed; none
// when the watch stopped it first.
std::optional<ChartRaster> DrawChart(
    std::uint64_t seed, std::int64_t generation, bool groups, const StudyWatch& watch);
