#pragma once

#include <cstdint>
#include <string>

#include "CheckedOutput.h"
#include "FastGeneration.h"

// Writes the trace of one run:
//   generation G attempts A
//   population
//   b d            (50 lines, slot order)
//   <DisplayResults line of every event, without CR LF>
//   groups
//   c              (50 lines: GroupColor at tick 599)
// and after the last generation one line
//   stats n1 n2 ...   (the twelve statistics in CalcPassage's order)
class TraceWriter
{
public:
    explicit TraceWriter(CheckedOutput& out) : out_(out) { }

    void BeginGeneration(std::int64_t generation, std::int64_t attempts, const Population& p);
    void EndGeneration(const GenerationDetail& detail);
    void Finish(const RunStatistics& stats);
    bool Failed() const { return out_.Failed(); }

private:
    CheckedOutput& out_;
};

// The twelve statistics in CalcPassage's parameter order, space-separated:
// integers plain, single-precision values with 9 significant digits.
std::string StatisticsLine(const RunStatistics& stats);
