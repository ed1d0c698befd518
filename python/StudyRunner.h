// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Batch.h"
#include "ChartRaster.h"
#include "Experiment.h"
#include "GenerationStatistics.h"
#include "Summary.h"

// What the Python module asks of a study: the experiment and how to run it.
struct StudyRequest
{
    Experiment experiment;
    unsigned threads = 1;
    bool perGeneration = false;
    std::int64_t every = 1;
};

// The arguments as zelcalc-sim's options read them: each named by its option
// ("--runs") with its text ("30", "50:900:5"). The reason they cannot be read,
// in the one line zelcalc-sim gives; empty when all is well. Without "--seed"
// or "--generator-seed" the seed is taken from the clock.
std::string ReadStudyRequest(
    const std::vector<std::pair<std::string, std::string>>& given, StudyRequest& request);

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

// How the caller watches a study: Progress on the calling thread about ten
// times a second; once it returns false, the runs stop at a generation's end.
using StudyWatch = std::function<bool(std::int64_t done, std::int64_t total)>;

// Runs the study on worker threads while the calling thread watches it.
StudyOutcome RunRequestedStudy(const StudyRequest& request, const StudyWatch& watch);

// The chart of one generation of the run with this generator seed; none
// when the watch stopped it first.
std::optional<ChartRaster> DrawChart(
    std::uint64_t seed, std::int64_t generation, bool groups, const StudyWatch& watch);
