// SPDX-License-Identifier: GPL-3.0-or-later
#include "Trace.h"

#include <fmt/format.h>

#include "TickText.h"

std::string StatisticsLine(const RunStatistics& s)
{
    std::string line;
    for (const StatisticField& field : StatisticFields) {
        line += line.empty() ? "" : " ";
        // A field with no count pointer is read through average. Nine significant digits are
        // enough to read a float back exactly.
        if (field.count != nullptr)
            line += fmt::format("{}", s.*field.count);
        else
            line += fmt::format("{:.9g}", static_cast<double>(s.*field.average));
    }
    return line;
}

// Expects BeginGeneration, then OnEvent for each event, then EndGeneration, for one generation
// after another. Each call builds its text in lines_ and writes it out at once.
void TraceWriter::BeginGeneration(
    std::int64_t generation, std::int64_t attempts, const Population& p)
{
    lines_.Clear();
    lines_ << "generation " << generation << " attempts " << attempts << "\npopulation\n";
    for (std::size_t i = 0; i < p.birth.size(); ++i)
        lines_ << p.birth[i] << ' ' << p.death[i] << '\n';
    out_.Write(lines_.View());
    // Forgets the joins of the generation before, which would otherwise show in this one's
    // colours.
    groups_.Reset();
}

void TraceWriter::OnEvent(const GenerationEvent& event, const Population& population)
{
    passingDeaths_.clear();
    for (const int slot : event.passing)
        passingDeaths_.push_back(population.death[static_cast<std::size_t>(slot)]);
    // An event that no one passes joins nothing, but its tick text is still written.
    if (!event.passing.empty())
        groups_.Join(event.newborn, event.passing);
    const auto passed = static_cast<std::int32_t>(event.passing.size());
    lines_.Clear();
    lines_ << TickText(event.tick, true, passed, passingDeaths_, event.tick) << '\n';
    out_.Write(lines_.View());
}

void TraceWriter::EndGeneration(const Population& p)
{
    lines_.Clear();
    lines_ << "groups\n";
    // The colours are asked for only here, once the generation's joins are complete.
    for (std::size_t i = 0; i < p.birth.size(); ++i)
        lines_ << groups_.ColourOf(static_cast<int>(i)) << '\n';
    out_.Write(lines_.View());
}

void TraceWriter::Finish(const RunStatistics& stats)
{
    out_.Write("stats " + StatisticsLine(stats) + "\n");
}
