// SPDX-License-Identifier: GPL-3.0-or-later
#include "EngineRun.h"

#include "GenerationSetUp.h"

// Drives one engine through successive generations. The statistics outlive each generation, and
// their carry-over flag links one generation's last tick to the next set-up.
EngineRun::EngineRun(RandomSource& random) : random_(random), calc_(random, noSurface_)
{
}

EngineRun::EngineRun(RandomSource& random, TimelineSurface& surface)
    : random_(random), calc_(random, surface)
{
}

std::int64_t EngineRun::SetUpGeneration()
{
    return ::SetUpGeneration(calc_, random_, stats_.vGotCarryOver, unique_, tryCount_);
}

void EngineRun::BeginGeneration(const PerTimeline<Tick>& birth, const PerTimeline<Tick>& death)
{
    calc_.Birth = birth;
    calc_.Death = death;
    calc_.DefineColors();
}

void EngineRun::EvaluateTick(Tick t)
{
    // Must come first: CalcPassage reads the living and dead arrays filled here for the same tick.
    calc_.SeparateLandDarrays(t);
    CalcPassageWith(calc_, t, stats_);
}

void EngineRun::RunGeneration()
{
    SetUpGeneration();
    for (Tick t = 0; t < TicksPerGeneration; ++t)
        EvaluateTick(t);
}
