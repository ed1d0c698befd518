// SPDX-License-Identifier: GPL-3.0-or-later
#include "FastForward.h"

#include <algorithm>

#include "FastRandom.h"
#include "FastRun.h"

// Replays a seeded run with the fast model up to a chosen generation and hands over its state
// there. Advance runs the generations in portions, all with one workspace, and Start copies out
// the generator, carried timelines and statistics.
struct FastForward::Run
{
    explicit Run(std::uint64_t seed) : run(ModelSizes {}, seed), workspace(ModelSizes {}) { }
    FastRun run;
    FastWorkspace workspace;
};

// To start at generation 5, 4 have to be run; for generation 1 there are none, and Advance returns
// true at once.
FastForward::FastForward(std::uint64_t seed, std::int64_t generation)
    : run_(std::make_unique<Run>(seed)), total_(generation - 1)
{
}

FastForward::~FastForward() = default;

bool FastForward::Advance(std::int64_t most)
{
    // Cut to what is left: with 3 of 4 done and `most` 10, the end is 4.
    const std::int64_t end = done_ + std::min(most, total_ - done_);
    for (; done_ < end; ++done_) {
        run_->run.SetUpGeneration(run_->workspace);
        run_->run.EvaluateGeneration(run_->workspace);
    }
    return done_ == total_;
}

GenerationStart FastForward::Start() const
{
    GenerationStart start;
    start.generator = std::make_shared<const FastRandom>(run_->run.Generator());
    const Population& population = run_->run.Current();
    for (std::size_t i = 0; i < start.carryBirth.size(); ++i) {
        // Where the mark is 0 the stored carried times do not count, so EMPTY goes in instead.
        const bool carried = population.carried[i] != 0;
        start.carryBirth[i] = carried ? population.carriedBirth[i] : EMPTY;
        start.carryDeath[i] = carried ? population.carriedDeath[i] : EMPTY;
    }
    start.statistics = run_->run.Statistics();
    return start;
}
