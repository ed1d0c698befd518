// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the tests of the fast model compare: the statistics bit for bit, the
// trace text of every event, the group colours and the carried timelines.
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "FastRun.h"
#include "NoeticGroups.h"
#include "RunStatistics.h"
#include "TickText.h"

// The twelve statistics and the carry-over flag as raw words, so that
// single-precision values compare bit for bit.
inline std::vector<std::uint32_t> StatisticWords(const RunStatistics& s)
{
    std::vector<std::uint32_t> words;
    for (const StatisticField& field : StatisticFields) {
        words.push_back(field.count != nullptr ? std::bit_cast<std::uint32_t>(s.*field.count)
                                               : std::bit_cast<std::uint32_t>(s.*field.average));
    }
    words.push_back(static_cast<std::uint32_t>(s.vGotCarryOver));
    return words;
}

// Follows a generation's events as the trace does: their text, and the groups.
class EventRecorder final : public EventObserver
{
public:
    explicit EventRecorder(int timelines) : groups(timelines) { }

    void OnEvent(const GenerationEvent& event, const Population& population) override
    {
        std::vector<Tick> deaths;
        for (const int slot : event.passing)
            deaths.push_back(population.death[static_cast<std::size_t>(slot)]);
        if (!event.passing.empty())
            groups.Join(event.newborn, event.passing);
        lines += TickText(event.tick, true, static_cast<std::int32_t>(event.passing.size()), deaths,
                     event.tick)
            + "\n";
        newborns.push_back(event.newborn);
    }

    std::string lines;
    std::vector<int> newborns;
    NoeticGroups groups;
};
