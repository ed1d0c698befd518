// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "RunStatistics.h"

// Follows the window's run from inside its loop: called on the window's
// thread between two ticks, so each call must be cheap.
class RunWatcher
{
public:
    virtual ~RunWatcher() = default;
    // A run start has reset the statistics; its first generation is
    // `firstGeneration`, counted from 1.
    virtual void RunStarted(std::int64_t firstGeneration, const RunStatistics& statistics) = 0;
    // After every tick of the generation under way.
    virtual void TickDone(const RunStatistics& statistics) = 0;
    // After the last tick of a generation.
    virtual void GenerationDone(const RunStatistics& statistics) = 0;
};
