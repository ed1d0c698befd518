// SPDX-License-Identifier: GPL-3.0-or-later
#include "FastForward.h"

#include <algorithm>

// The generation asked for is not run itself: generation 5 gives a total_ of 4, and generation 1
// leaves nothing to run.
FastForward::FastForward(std::uint64_t seed, std::int64_t generation)
    : run_(ModelSizes {}, seed), workspace_(ModelSizes {}), total_(generation - 1)
{
}

bool FastForward::Advance(std::int64_t most)
{
    // Capped at what is left, so the last portion cannot overrun: with 3 of 4 done and most = 10,
    // end is 4.
    const std::int64_t end = done_ + std::min(most, total_ - done_);
    for (; done_ < end; ++done_) {
        run_.SetUpGeneration(workspace_);
        run_.EvaluateGeneration(workspace_);
    }
    return done_ == total_;
}

GenerationStart FastForward::Start() const
{
    GenerationStart start;
    start.generator = run_.Generator().Save();
    const Population& population = run_.Current();
    for (std::size_t i = 0; i < start.carryBirth.size(); ++i) {
        const bool carried = population.carried[i] != 0;
        start.carryBirth[i] = carried ? population.carriedBirth[i] : EMPTY;
        start.carryDeath[i] = carried ? population.carriedDeath[i] : EMPTY;
    }
    start.statistics = run_.Statistics();
    return start;
}
