#pragma once

#include <cstdint>

#include "FastRandom.h"
#include "Types.h"

// The population state that one generation hands to the next: the times of
// the current generation, the carried timelines and the carry-over flag.
struct Population
{
    PerTimeline<Tick> Birth {};
    PerTimeline<Tick> Death {};
    PerTimeline<Tick> CarryBirth {};
    PerTimeline<Tick> CarryDeath {};
};

// The engine's RemoveDuplicates on the two arrays, with the same passes, the
// same nudges and the same result, but finding coincident times through a
// table of which slots hold each time instead of comparing every pair.
// Populations with times outside the table's range go through the engine's
// own RemoveDuplicates.
class DuplicateRemover
{
public:
    DuplicateRemover();
    bool Remove(PerTimeline<Tick>& birth, PerTimeline<Tick>& death);
    // The same, for times known to lie in the table.
    bool RemoveTabled(PerTimeline<Tick>& birth, PerTimeline<Tick>& death);

    static constexpr Tick LowestTabled = -2047;
    static constexpr Tick HighestTabled = FreshTimeRange - 1;
    static bool Tabled(Tick v) { return (v >= LowestTabled) & (v <= HighestTabled); }

private:
    static constexpr int TableSize = HighestTabled - LowestTabled + 1;
    // Whether two of the times in the table equal `v`.
    bool Coincide(Tick v);
    std::uint64_t* BirthSlots(Tick v) { return &birthSlots_[v - LowestTabled]; }
    std::uint64_t* DeathSlots(Tick v) { return &deathSlots_[v - LowestTabled]; }

    std::uint64_t birthSlots_[TableSize];
    std::uint64_t deathSlots_[TableSize];
};

// The engine's generation set-up (SetUpGeneration without DefineColors) on
// a Population: reseed, then up to 20 attempts of drawing 50 fresh pairs,
// putting the carried timelines back and removing duplicates, starting over
// when all 20 fail. Takes the same draws from `random` as the engine does.
// Returns the number of attempts over all rounds.
std::int64_t SetUpPopulation(
    Population& population, bool& vGotCarryOver, FastRandom& random, DuplicateRemover& remover);
