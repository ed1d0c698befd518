// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>

#include "RunStatistics.h"
#include "Types.h"

class FastRandom;

// Where a seeded run stands between two generations: what the engine needs
// to go on with the run from the next generation.
struct GenerationStart
{
    // The run's generator as it stands, its next draw the set-up's first;
    // ContinuedRandom takes it up. Never changed, so every run start that
    // begins here can share it.
    std::shared_ptr<const FastRandom> generator;
    // The timelines taken into the next generation; EMPTY where none is.
    PerTimeline<Tick> carryBirth {};
    PerTimeline<Tick> carryDeath {};
    // The twelve statistics so far and the carry-over flag.
    RunStatistics statistics;
};

// Runs the generations of a seeded run at the window's sizes before a given
// one, through the fast model, in portions that the caller paces.
class FastForward
{
public:
    // The run of `seed` up to the start of generation `generation` (from 1).
    FastForward(std::uint64_t seed, std::int64_t generation);
    ~FastForward();
    FastForward(const FastForward&) = delete;
    FastForward& operator=(const FastForward&) = delete;

    // Runs up to `most` of the generations still to go; true once none are
    // left.
    bool Advance(std::int64_t most);
    std::int64_t GenerationsDone() const { return done_; }
    std::int64_t GenerationsToRun() const { return total_; }

    // The run as it stands now, between two generations.
    GenerationStart Start() const;

private:
    // The fast model's run and its scratch, kept out of this header so that
    // its users see nothing of the fast model.
    struct Run;
    std::unique_ptr<Run> run_;
    std::int64_t done_ = 0;
    std::int64_t total_ = 0;
};
