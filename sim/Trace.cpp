/*
 * Formats one run's trace as text and hands it piece by piece to the output, keeping no state of
 * its own. The caller begins and ends each generation in turn and finishes once; nothing here
 * checks that order.
 */
#include "Trace.h"

#include <cinttypes>
#include <cstdio>

std::string StatisticsLine(const RunStatistics& s)
{
    std::string line;
    for (const StatisticField& field : StatisticFields) {
        char value[32];
        // A field without a count pointer is a single-precision average.
        if (field.count != nullptr)
            std::snprintf(value, sizeof value, "%d", s.*field.count);
        else
            std::snprintf(value, sizeof value, "%.9g", static_cast<double>(s.*field.average));
        line += line.empty() ? "" : " ";
        line += value;
    }
    return line;
}

void TraceWriter::BeginGeneration(
    std::int64_t generation, std::int64_t attempts, const Population& p)
{
    char line[96];
    std::snprintf(line, sizeof line, "generation %" PRId64 " attempts %" PRId64 "\npopulation\n",
        generation, attempts);
    out_.Write(line);
    for (int i = 0; i < NumTimelines; ++i) {
        std::snprintf(line, sizeof line, "%d %d\n", p.Birth[i], p.Death[i]);
        out_.Write(line);
    }
}

void TraceWriter::EndGeneration(const GenerationDetail& detail)
{
    // Written as it stands, so the event text must bring its own line ends.
    out_.Write(detail.eventLines);
    out_.Write("groups\n");
    for (const Colour c : detail.groupColor)
        out_.Write(std::to_string(c) + "\n");
}

void TraceWriter::Finish(const RunStatistics& stats)
{
    out_.Write("stats " + StatisticsLine(stats) + "\n");
}
