// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Types.h"

// The sizes of the model: timelines per population, the range of fresh
// times and the ticks of a generation. The window's model has the reference
// sizes; the fast model takes any supported sizes.
struct ModelSizes
{
    int timelines = NumTimelines;
    Tick freshTimes = FreshTimeRange; // fresh times lie in 0 .. freshTimes - 1
    Tick ticksPerGeneration = TicksPerGeneration; // ticks 0 .. ticksPerGeneration - 1

    Tick HighestFreshTime() const { return freshTimes - 1; }
    Tick LastTick() const { return ticksPerGeneration - 1; }
    bool IsReference() const { return *this == ModelSizes {}; }
    bool operator==(const ModelSizes&) const = default;
};
