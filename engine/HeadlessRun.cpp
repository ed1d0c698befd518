/*
 * Runs generations by set-up and then ticks in ascending order, since tick 0 resets the engine's
 * latest births and the last tick gathers the carry-over that the next set-up consumes.
 */
#include "HeadlessRun.h"

#include "GenerationSetUp.h"

HeadlessRun::HeadlessRun(RandomSource& random) : random_(random), calc_(random, noSurface_)
{
}

HeadlessRun::HeadlessRun(RandomSource& random, TimelineSurface& surface)
    : random_(random), calc_(random, surface)
{
}

std::int64_t HeadlessRun::SetUp()
{
    return SetUpGeneration(calc_, random_, stats_.vGotCarryOver, unique_, tryCount_);
}

void HeadlessRun::EvaluateTick(Tick t)
{
    calc_.SeparateLandDarrays(t);
    CalcPassage(calc_, t, stats_);
}

void HeadlessRun::RunGeneration()
{
    SetUp();
    for (Tick t = 0; t < TicksPerGeneration; ++t)
        EvaluateTick(t);
}
