#include "Trace.h"

#include <cinttypes>

std::string StatisticsLine(const RunStatistics& s)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%d %d %d %.9g %d %d %.9g %d %d %d %.9g %.9g",
        s.vNumEventsTotal, s.vNumPassagesTotal, s.vNumPassedTotal,
        static_cast<double>(s.vPassedAvg), s.vUnitaryTotal, s.vMergedTotal,
        static_cast<double>(s.vMergedRatioAvg), s.vOrigPopulationTotal, s.vReducedTotal,
        s.vNumExNihiloTotal, static_cast<double>(s.vExNihiloPassageAvg),
        static_cast<double>(s.vNRpercentage));
    return buffer;
}

void TraceWriter::BeginGeneration(
    std::int64_t generation, std::int64_t attempts, const Population& p)
{
    std::fprintf(
        out_, "generation %" PRId64 " attempts %" PRId64 "\npopulation\n", generation, attempts);
    for (int i = 0; i < NumTimelines; ++i)
        std::fprintf(out_, "%d %d\n", p.Birth[i], p.Death[i]);
}

void TraceWriter::EndGeneration(const GenerationDetail& detail)
{
    std::fputs(detail.eventLines.c_str(), out_);
    std::fputs("groups\n", out_);
    for (const Colour c : detail.groupColor)
        std::fprintf(out_, "%d\n", c);
}

void TraceWriter::Finish(const RunStatistics& stats)
{
    std::fprintf(out_, "stats %s\n", StatisticsLine(stats).c_str());
}
