// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "GenerationStatistics.h"
#include "RunStatistics.h"

// One run of one point of a study.
struct RunId
{
    std::size_t point = 0;
    std::uint64_t run = 0;
    std::uint64_t seed = 0; // its generator seed

    bool operator==(const RunId&) const = default;
};

// What a run leaves for the report.
struct RunResult
{
    RunId id;
    std::int64_t generations = 0; // done; fewer than asked when stopped
    std::int64_t events = 0; // counted in 64 bits, never saturating
    std::int64_t attempts = 0;
    RunStatistics statistics;
    std::int64_t saturatedAt = 0; // first generation after which a counter stood at its limit
    std::int64_t lastEventAt = 0; // the last generation with an event; 0 before any

    bool operator==(const RunResult&) const = default;
};

// Takes the statistics after every generation of every run: generation by
// generation, and within a generation point by point and run by run. Returns
// false when it can take no more (its output failed); the study then stops.
class GenerationSink
{
public:
    virtual ~GenerationSink() = default;
    virtual bool Take(const RunId& id, std::int64_t generation, const RunStatistics& statistics,
        const GenerationCounts& counts)
        = 0;
};

// Point by point, and within a point in the order of the runs' numbers: the
// order of every report.
void SortByPointAndRun(std::vector<RunResult>& results);
