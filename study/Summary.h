// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Experiment.h"
#include "Interval.h"
#include "RunResult.h"

// A point's runs taken together.
struct PointSummary
{
    std::size_t runs = 0; // that simulated a generation or more
    std::int64_t generations = 0;
    std::int64_t events = 0;
    std::vector<Interval> ratios; // in the order of Ratios
};

// `runs` holds runs of `points` points, point by point and within a point in
// the order of their numbers.
std::vector<PointSummary> Summarize(std::size_t points, const std::vector<RunResult>& runs);

// The largest 95 % half-width of any ratio at any point; none while some
// ratio somewhere has no interval yet.
std::optional<double> LargestHalfWidth(const std::vector<PointSummary>& summaries);

// How a stopping rule ended, after `runs` runs at every point.
struct StoppingOutcome
{
    enum class End {
        HalfWidth, // every half-width at most the one asked for
        MostRuns, // --max-runs reached first
        Undecided, // stopped before either
    };
    End end = End::Undecided;
    std::uint64_t runs = 0;
    std::optional<double> largestHalfWidth;
};

// The rule's decision on the runs so far, the batches of which are complete
// (`complete`) or were cut short.
StoppingOutcome DecideStopping(const Experiment& e, const std::vector<PointSummary>& summaries,
    std::uint64_t runs, bool complete);
