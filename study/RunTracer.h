// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "FastRun.h"
#include "Population.h"
#include "RunStatistics.h"

// Follows a single run generation by generation and, within each, event by
// event: how the trace sees a study.
class RunTracer : public EventObserver
{
public:
    virtual void BeginGeneration(
        std::int64_t generation, std::int64_t attempts, const Population& population)
        = 0;
    virtual void EndGeneration(const Population& population) = 0;
    // After the run's last generation.
    virtual void Finish(const RunStatistics& statistics) = 0;
    // Once true, the run stops: what the tracer writes to takes no more.
    virtual bool Failed() const = 0;
};
