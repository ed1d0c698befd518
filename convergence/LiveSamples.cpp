// SPDX-License-Identifier: GPL-3.0-or-later
#include "LiveSamples.h"

// Records the run as it is reported: a finished generation is stored under the current number,
// which then steps on, so RunStarted must come first to set it.
void LiveSamples::RunStarted(std::int64_t firstGeneration, const RunStatistics& statistics)
{
    started_ = true;
    ended_.clear();
    underWay_ = {firstGeneration, statistics};
    ++version_;
}

void LiveSamples::TickDone(const RunStatistics& statistics)
{
    underWay_.statistics = statistics;
    ++version_;
}

void LiveSamples::GenerationDone(const RunStatistics& statistics)
{
    ended_.push_back({underWay_.generation, statistics});
    underWay_.generation += 1;
    ++version_;
}
