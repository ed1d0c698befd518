// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "Convergence.h"
#include "RunWatcher.h"

// The window's run as the convergence view plots it: the statistics at the
// end of every generation since the run started, and those of the
// generation under way. A tick costs one copy of the statistics.
class LiveSamples final : public RunWatcher
{
public:
    void RunStarted(std::int64_t firstGeneration, const RunStatistics& statistics) override;
    void TickDone(const RunStatistics& statistics) override;
    void GenerationDone(const RunStatistics& statistics) override;

    // Whether a run has started since the program began.
    bool Started() const { return started_; }
    const std::vector<Sample>& Ended() const { return ended_; }
    // The generation under way with its statistics so far.
    const Sample& UnderWay() const { return underWay_; }
    // Changes with every call above, so that a reader sees whether to redraw.
    std::uint64_t Version() const { return version_; }

private:
    bool started_ = false;
    std::vector<Sample> ended_;
    Sample underWay_ {1, {}};
    std::uint64_t version_ = 0;
};
