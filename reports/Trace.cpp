// SPDX-License-Identifier: GPL-3.0-or-later
#include "Trace.h"

#include <cinttypes>
#include <cstdio>

#include "TickText.h"

std::string StatisticsLine(const RunStatistics& s)
{
    std::string line;
    for (const StatisticField& field : StatisticFields) {
        char value[32];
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
    for (std::size_t i = 0; i < p.birth.size(); ++i) {
        std::snprintf(line, sizeof line, "%d %d\n", p.birth[i], p.death[i]);
        out_.Write(line);
    }
    groups_.Reset();
}

void TraceWriter::OnEvent(const GenerationEvent& event, const Population& population)
{
    passingDeaths_.clear();
    for (const int slot : event.passing)
        passingDeaths_.push_back(population.death[static_cast<std::size_t>(slot)]);
    if (!event.passing.empty())
        groups_.Join(event.newborn, event.passing);
    const auto passed = static_cast<std::int32_t>(event.passing.size());
    out_.Write(TickText(event.tick, true, passed, passingDeaths_, event.tick) + "\n");
}

void TraceWriter::EndGeneration(const Population& p)
{
    out_.Write("groups\n");
    for (std::size_t i = 0; i < p.birth.size(); ++i)
        out_.Write(std::to_string(groups_.ColourOf(static_cast<int>(i))) + "\n");
}

void TraceWriter::Finish(const RunStatistics& stats)
{
    out_.Write("stats " + StatisticsLine(stats) + "\n");
}
