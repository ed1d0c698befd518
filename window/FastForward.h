// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "FastRandom.h"
#include "FastRun.h"
#include "RunStatistics.h"
#include "Types.h"

// Where a seeded run stands between two generations: what the window's
// engine needs to go on with the run from the next generation.
struct GenerationStart
{
    // The run's generator as it stands, its next draw the set-up's first.
    FastRandom::State generator;
    // The timelines taken into the next generation; EMPTY where none is.
    PerTimeline<Tick> carryBirth {};
    PerTimeline<Tick> carryDeath {};
    // The twelve statistics so far and the carry-over flag.
    RunStatistics statistics;
};

// Runs the generations of a seeded run before the one a window starts at,
// through the fast model, in portions that the caller paces.
class FastForward
{
public:
    // The run of `seed` up to the start of generation `generation` (from 1).
    FastForward(std::uint64_t seed, std::int64_t generation);

    // Runs up to `most` of the generations still to go; true once none are
    // left.
    bool Advance(std::int64_t most);
    std::int64_t GenerationsDone() const { return done_; }
    std::int64_t GenerationsToRun() const { return total_; }

    // The run as it stands now, between two generations.
    GenerationStart Start() const;

private:
    FastRun run_;
    FastWorkspace workspace_;
    std::int64_t done_ = 0;
    std::int64_t total_ = 0;
};
