// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "RunStatistics.h"
#include "TimelineSurface.h"
#include "ZELcalculations.h"

// One run of the model without a window: generation set-up and ticks 0 to
// 599, generation after generation, with the statistics held as the window
// holds them. Drawing goes to the surface it is given (none by default).
class EngineRun
{
public:
    explicit EngineRun(RandomSource& random);
    EngineRun(RandomSource& random, TimelineSurface& surface);

    // Builds the next generation's population; returns the attempts it took.
    std::int64_t SetUpGeneration();
    // Starts a generation on a population built elsewhere, as a successful
    // set-up leaves it: the times in place and the groups reset.
    void BeginGeneration(const PerTimeline<Tick>& birth, const PerTimeline<Tick>& death);
    // Classifies and evaluates tick t of the current generation.
    void EvaluateTick(Tick t);
    // Set-up and all 600 ticks.
    void RunGeneration();

    ZELcalculations& Engine() { return calc_; }
    const ZELcalculations& Engine() const { return calc_; }
    RunStatistics& Statistics() { return stats_; }
    const RunStatistics& Statistics() const { return stats_; }

private:
    RandomSource& random_;
    NullSurface noSurface_;
    ZELcalculations calc_;
    RunStatistics stats_;
    bool unique_ = false;
    std::int32_t tryCount_ = 0;
};
