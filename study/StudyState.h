// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Convergence.h"
#include "FastRandom.h"
#include "GenerationStatistics.h"
#include "Population.h"
#include "RunResult.h"
#include "RunStatistics.h"

// A per-generation row, held until every run has reached its generation.
struct HeldRow
{
    std::int64_t generation = 0;
    RunStatistics statistics;
    GenerationCounts counts;

    bool operator==(const HeldRow&) const = default;
};

// A run under way, between two of its generations.
struct SavedRun
{
    RunResult result; // its statistics are those after its last generation
    FastRandom::State generator;
    Population population {ModelSizes {}};
    std::vector<Sample> samples; // for the plot, not yet handed on

    bool operator==(const SavedRun&) const = default;
};

// Where a batch of runs stands between two of its generations: each run
// finished, under way or not yet started, and the rows not yet handed on.
struct BatchState
{
    struct Slot
    {
        std::optional<RunResult> finished;
        std::optional<SavedRun> running;
        std::vector<HeldRow> held;

        bool operator==(const Slot&) const = default;
    };
    std::vector<Slot> slots; // point by point, run by run

    bool operator==(const BatchState&) const = default;
};

// Where a study's runs stand between two generations: everything it needs
// to go on from there.
struct StudyState
{
    std::uint64_t batch = 0; // under way: the only one, or one of a stopping rule's
    std::vector<RunResult> earlier; // of the batches before it, point by point, run by run
    BatchState current;
    Convergence::State convergence; // the plot's samples, of a single point

    bool operator==(const StudyState&) const = default;
};
