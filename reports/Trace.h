// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "CheckedOutput.h"
#include "FastRun.h"
#include "NoeticGroups.h"
#include "RowText.h"
#include "RunTracer.h"

// Writes the trace of one run, at the reference sizes:
//   generation G attempts A
//   population
//   b d            (50 lines, slot order)
//   <the trace text of every event tick>
//   groups
//   c              (50 lines: the group colours at the last tick)
// and after the last generation one line
//   stats n1 n2 ...   (the twelve statistics in CalcPassage's order)
// It follows the events of each generation as the fast model evaluates them.
class TraceWriter final : public RunTracer
{
public:
    TraceWriter(CheckedOutput& out, int timelines) : out_(out), groups_(timelines) { }

    void BeginGeneration(
        std::int64_t generation, std::int64_t attempts, const Population& p) override;
    void OnEvent(const GenerationEvent& event, const Population& population) override;
    void EndGeneration(const Population& p) override;
    void Finish(const RunStatistics& stats) override;
    bool Failed() const override { return out_.Failed(); }

private:
    CheckedOutput& out_;
    NoeticGroups groups_;
    std::vector<Tick> passingDeaths_;
    RowText lines_; // kept from call to call
};

// The twelve statistics in CalcPassage's parameter order, space-separated:
// integers plain, single-precision values with 9 significant digits.
std::string StatisticsLine(const RunStatistics& stats);
