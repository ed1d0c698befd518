// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The model's rules at any sizes, written as plainly as they are stated and
// run tick by tick: the yardstick for the fast model where the reference
// engine, with its fixed sizes, cannot be one. No time is reserved to mean
// "nothing": an absent value is said so outright.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "ModelSizes.h"
#include "Rules.h"
#include "RunStatistics.h"

// Replays a population of timelines, each a birth and a death tick, one tick at a time, and
// records an event whenever a timeline is born later than every birth seen living before it. A
// caller sets up a generation, which draws times until they are free of duplicates, and then
// evaluates it, which fills the events, groups and running statistics. Evaluation ends by saving
// unfinished timelines, shifted back by one generation, for the next set-up. The statistics and
// the generator run on across generations, while events and groups start anew.
struct TickByTickEvent
{
    Tick tick = 0;
    int newborn = 0;
    std::vector<int> passing; // slots, ascending

    // The passing slots are compared by position, so equality relies on their ascending order.
    bool operator==(const TickByTickEvent&) const = default;
};

// RemoveDuplicates at any sizes, pass by pass and pair by pair.
inline bool PlainRemoveDuplicates(std::vector<Tick>& birth, std::vector<Tick>& death, Tick highest)
{
    const std::size_t slots = birth.size();
    for (int pass = 0; pass < MostDuplicatePasses; ++pass) {
        bool changed = false;
        for (std::size_t i = 0; i < slots; ++i) {
            for (std::size_t j = 0; j < slots; ++j) {
                if (j != i && birth[j] == birth[i]) {
                    birth[j] = Nudge(birth[j], highest);
                    changed = true;
                }
            }
        }
        for (std::size_t i = 0; i < slots; ++i) {
            for (std::size_t j = 0; j < slots; ++j) {
                if (j != i && death[j] == death[i]) {
                    death[j] = Nudge(death[j], highest);
                    changed = true;
                }
            }
        }
        for (std::size_t i = 0; i < slots; ++i) {
            for (std::size_t j = 0; j < slots; ++j) {
                // The slot itself is not skipped here: a death equal to its own birth is moved
                // too. The birth stays where it is.
                if (death[j] == birth[i]) {
                    death[j] = Nudge(death[j], highest);
                    changed = true;
                }
            }
        }
        // Moving a time can make a new clash in a sweep already done, so only a whole pass without
        // a change proves the times distinct. A last allowed pass that still moved something
        // counts as failure.
        if (!changed)
            return true;
    }
    return false;
}

class TickByTickModel
{
public:
    TickByTickModel(const ModelSizes& sizes, std::uint64_t seed)
        : birth(SlotsOf(sizes)),
          death(SlotsOf(sizes)),
          carried(SlotsOf(sizes)),
          carriedBirth(SlotsOf(sizes)),
          carriedDeath(SlotsOf(sizes)),
          group(SlotsOf(sizes), -1),
          sizes_(sizes),
          generator_(seed)
    {
    }

    // Rounds of up to 20 attempts, as often as it takes; a seeded generator
    // runs on through the reseed that starts a round.
    std::int64_t SetUpGeneration()
    {
        std::int64_t attempts = 0;
        for (;;) {
            for (int attempt = 0; attempt < AttemptsPerSetUpRound; ++attempt) {
                ++attempts;
                DrawPopulation();
                if (RemoveDuplicates())
                    return attempts;
            }
        }
    }

    // Ticks 0 to the last, one by one.
    void EvaluateGeneration()
    {
        events.clear();
        std::fill(group.begin(), group.end(), -1);
        std::optional<Tick> latestBirth, lastBirth;
        for (Tick t = 0; t < sizes_.ticksPerGeneration; ++t) {
            for (std::size_t i = 0; i < Slots(); ++i) {
                // The strict comparison lets the lowest slot win when births are equal.
                if (Living(i, t) && (!latestBirth || birth[i] > *latestBirth)) {
                    latestBirth = birth[i];
                    newborn_ = static_cast<int>(i);
                }
            }
            // True only if a timeline was born at this very tick. A carried birth of -10 can be
            // the latest at tick 0 without causing an event.
            if (latestBirth == t) {
                TickByTickEvent event {t, newborn_, {}};
                for (std::size_t i = 0; i < Slots(); ++i) {
                    // Deaths from the previous event up to, but not including, this tick pass on.
                    // With events at 4 and 9, deaths at 4 to 8 pass at 9, and a death at 3 is left
                    // out. Before the first event there is no lower bound.
                    if (Dead(i, t) && (!lastBirth || death[i] >= *lastBirth) && death[i] < t)
                        event.passing.push_back(static_cast<int>(i));
                }
                // Set only after the deaths are gathered, since otherwise the window would be
                // empty.
                lastBirth = t;
                Count(static_cast<std::int32_t>(event.passing.size()));
                if (!event.passing.empty())
                    JoinGroups(event);
                events.push_back(event);
            }
        }
        CarryOver(latestBirth);
    }

    std::vector<Tick> birth, death;
    std::vector<std::int32_t> carried;
    std::vector<Tick> carriedBirth, carriedDeath;
    RunStatistics statistics;
    std::vector<TickByTickEvent> events; // of the last generation
    std::vector<int> group; // by slot: the newborn that names its group, -1 for none

private:
    // Static and given the sizes, because the constructor needs it for the vectors, which are
    // initialized before sizes_.
    static std::size_t SlotsOf(const ModelSizes& sizes)
    {
        return static_cast<std::size_t>(sizes.timelines);
    }
    std::size_t Slots() const { return SlotsOf(sizes_); }
    // The death tick is excluded: birth 3 and death 7 live through ticks 3 to 6.
    bool Living(std::size_t i, Tick t) const { return birth[i] <= t && t < death[i]; }
    bool Dead(std::size_t i, Tick t) const { return !Living(i, t) && death[i] <= t; }

    void DrawPopulation()
    {
        for (std::size_t j = 0; j < Slots(); ++j) {
            birth[j] = FreshTime();
            death[j] = FreshTime();
            if (death[j] < birth[j])
                std::swap(birth[j], death[j]);
        }
        // Carried times replace drawn ones only after every slot has drawn, so the generator
        // advances equally with or without them. The flag is cleared at once, so a further attempt
        // in the same set-up draws every slot afresh.
        if (statistics.vGotCarryOver) {
            for (std::size_t i = 0; i < Slots(); ++i) {
                if (carried[i] != 0) {
                    birth[i] = carriedBirth[i];
                    death[i] = carriedDeath[i];
                }
            }
            statistics.vGotCarryOver = false;
        }
    }

    Tick FreshTime()
    {
        return static_cast<Tick>(std::floor(UnitInterval(generator_()) * sizes_.freshTimes));
    }

    bool RemoveDuplicates()
    {
        return PlainRemoveDuplicates(birth, death, sizes_.HighestFreshTime());
    }

    void Count(std::int32_t numPassed)
    {
        // After events with 0, 1 and 3 passed: 3 events, 1 ex nihilo, 2 passages, 4 passed, 1
        // unitary, 3 merged and 2 reduced (0 + 2).
        RunStatistics& s = statistics;
        AddSaturating(s.vNumEventsTotal, 1);
        if (numPassed == 0) {
            AddSaturating(s.vNumExNihiloTotal, 1);
        } else {
            AddSaturating(s.vNumPassagesTotal, 1);
            AddSaturating(s.vNumPassedTotal, numPassed);
            s.vPassedAvg = Quotient(s.vNumPassedTotal, s.vNumPassagesTotal);
            if (numPassed == 1)
                AddSaturating(s.vUnitaryTotal, 1);
            else
                AddSaturating(s.vMergedTotal, numPassed);
            if (s.vUnitaryTotal > 0)
                s.vMergedRatioAvg = Quotient(s.vMergedTotal, s.vUnitaryTotal);
            AddSaturating(s.vOrigPopulationTotal, numPassed);
            AddSaturating(s.vReducedTotal, numPassed - 1);
        }
        // Outside the branch above, because an ex nihilo event changes this quotient too. The
        // second test keeps the divisor from being zero.
        if (s.vNumPassagesTotal > 0 && s.vNumEventsTotal != s.vNumExNihiloTotal)
            s.vExNihiloPassageAvg
                = Quotient(s.vNumExNihiloTotal, s.vNumEventsTotal - s.vNumExNihiloTotal);
        if (s.vOrigPopulationTotal > 0)
            s.vNRpercentage = Percentage(s.vReducedTotal, s.vOrigPopulationTotal);
    }

    // The newborn, the passing timelines and their groups become one group.
    void JoinGroups(const TickByTickEvent& event)
    {
        // The old names are gathered before any is overwritten. If slot 2 of group 5 passes to
        // newborn 7, every slot marked 5 becomes 7; passing slots without a group are marked by
        // the last loop.
        std::vector<int> absorbed;
        for (const int slot : event.passing) {
            if (group[static_cast<std::size_t>(slot)] >= 0)
                absorbed.push_back(group[static_cast<std::size_t>(slot)]);
        }
        for (int& g : group) {
            if (std::find(absorbed.begin(), absorbed.end(), g) != absorbed.end())
                g = event.newborn;
        }
        group[static_cast<std::size_t>(event.newborn)] = event.newborn;
        for (const int slot : event.passing)
            group[static_cast<std::size_t>(slot)] = event.newborn;
    }

    void CarryOver(std::optional<Tick> latestBirth)
    {
        const Tick length = sizes_.ticksPerGeneration;
        const Tick last = length - 1;
        for (std::size_t i = 0; i < Slots(); ++i) {
            // Dead since the last event, so no newborn has taken it up yet.
            const bool deadNotPassed
                = Dead(i, last) && death[i] < length && (!latestBirth || death[i] >= *latestBirth);
            const bool livingAtEnd = Living(i, last) && birth[i] < length;
            // Also takes births beyond the generation: with 100 ticks, a birth at 99 or at 103 is
            // carried.
            const bool bornAtEnd = birth[i] > last - 1;
            carried[i] = deadNotPassed || livingAtEnd || bornAtEnd;
            if (carried[i] != 0) {
                // Shifted to the next generation's clock: with 100 ticks, birth 90 and death 130
                // become -10 and 30.
                carriedBirth[i] = birth[i] - length;
                carriedDeath[i] = death[i] - length;
                statistics.vGotCarryOver = true;
            }
        }
    }

    ModelSizes sizes_;
    std::mt19937_64 generator_;
    // Slot of the latest birth; read only after the current generation has set it.
    int newborn_ = 0;
};
