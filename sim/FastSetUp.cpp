#include "FastSetUp.h"

#include <algorithm>
#include <bit>

#include "Select.h"
#include "TimelineSurface.h"
#include "ZELcalculations.h"

namespace {

constexpr int MaxDuplicatePasses = 100;
constexpr int AttemptsPerSeed = 20;
constexpr Tick HighestFreshTime = FreshTimeRange - 1;

Tick Nudge(Tick v)
{
    return v < HighestFreshTime ? v + 1 : v - 1;
}

constexpr std::uint64_t Bit(int slot)
{
    return std::uint64_t {1} << slot;
}

// Moves every slot of `slots` (their time being `from`) to the nudged time,
// which it returns.
template <typename Table>
Tick NudgeAll(PerTimeline<Tick>& times, std::uint64_t slots, Tick from, Table table)
{
    const Tick to = Nudge(from);
    *table(from) &= ~slots;
    *table(to) |= slots;
    while (slots != 0) {
        times[static_cast<std::size_t>(std::countr_zero(slots))] = to;
        slots &= slots - 1;
    }
    return to;
}

bool AllTabled(const PerTimeline<Tick>& birth, const PerTimeline<Tick>& death)
{
    return std::all_of(birth.begin(), birth.end(), DuplicateRemover::Tabled)
        && std::all_of(death.begin(), death.end(), DuplicateRemover::Tabled);
}

} // namespace

DuplicateRemover::DuplicateRemover()
{
    std::fill(std::begin(birthSlots_), std::end(birthSlots_), 0);
    std::fill(std::begin(deathSlots_), std::end(deathSlots_), 0);
}

bool DuplicateRemover::Remove(PerTimeline<Tick>& birth, PerTimeline<Tick>& death)
{
    if (AllTabled(birth, death))
        return RemoveTabled(birth, death);

    // Rare: carried times far below zero. The engine's own sweeps decide.
    static thread_local SeededRandom unused(0);
    static thread_local NullSurface noSurface;
    static thread_local ZELcalculations engine(unused, noSurface);
    engine.Birth = birth;
    engine.Death = death;
    const bool unique = engine.RemoveDuplicates();
    birth = engine.Birth;
    death = engine.Death;
    return unique;
}

// Each sweep of the engine compares, for i ascending, the time of slot i
// with every other slot and nudges the equal ones at once. For a given i the
// compared value stays fixed while the inner loop runs, so the inner loop
// moves exactly the slots that hold that value when it starts: the table
// gives them without scanning.
//
// A pass nudges something exactly when two times coincide as it starts. Two
// times that still coincide after a pass cannot both have stayed put (the
// pass would have met them), so one of them is a time that the pass nudged a
// slot to: checking those few times tells whether the engine's next pass
// would change anything, and that pass is not needed to find out.
bool DuplicateRemover::RemoveTabled(PerTimeline<Tick>& birth, PerTimeline<Tick>& death)
{
    const auto births = [this](Tick v) { return BirthSlots(v); };
    const auto deaths = [this](Tick v) { return DeathSlots(v); };
    for (int i = 0; i < NumTimelines; ++i) {
        *BirthSlots(birth[i]) |= Bit(i);
        *DeathSlots(death[i]) |= Bit(i);
    }

    bool unique = false;
    Tick nudgedTo[3 * NumTimelines];
    for (int pass = 0; pass < MaxDuplicatePasses; ++pass) {
        int nudges = 0;
        for (int i = 0; i < NumTimelines; ++i) {
            const std::uint64_t others = *BirthSlots(birth[i]) & ~Bit(i);
            if (others != 0)
                nudgedTo[nudges++] = NudgeAll(birth, others, birth[i], births);
        }
        for (int i = 0; i < NumTimelines; ++i) {
            const std::uint64_t others = *DeathSlots(death[i]) & ~Bit(i);
            if (others != 0)
                nudgedTo[nudges++] = NudgeAll(death, others, death[i], deaths);
        }
        for (int i = 0; i < NumTimelines; ++i) {
            const std::uint64_t equal = *DeathSlots(birth[i]);
            if (equal != 0)
                nudgedTo[nudges++] = NudgeAll(death, equal, birth[i], deaths);
        }
        // The engine stops after a pass that changes nothing, or after the
        // last pass whatever it did.
        if (nudges == 0
            || (pass + 1 < MaxDuplicatePasses
                && std::none_of(
                    nudgedTo, nudgedTo + nudges, [this](Tick v) { return Coincide(v); }))) {
            unique = true;
            break;
        }
    }

    for (int i = 0; i < NumTimelines; ++i) {
        *BirthSlots(birth[i]) = 0;
        *DeathSlots(death[i]) = 0;
    }
    return unique;
}

bool DuplicateRemover::Coincide(Tick v)
{
    const std::uint64_t births = *BirthSlots(v);
    const std::uint64_t deaths = *DeathSlots(v);
    return (births & (births - 1)) != 0 || (deaths & (deaths - 1)) != 0
        || (births != 0 && deaths != 0);
}

std::int64_t SetUpPopulation(
    Population& p, bool& vGotCarryOver, FastRandom& random, DuplicateRemover& remover)
{
    std::int64_t attempts = 0;
    // SeededRandom's reseed between rounds leaves the stream running.
    for (;;) {
        for (int attempt = 0; attempt < AttemptsPerSeed; ++attempt) {
            double draws[2 * NumTimelines];
            random.Fill(draws, 2 * NumTimelines);
            for (int j = 0; j < NumTimelines; ++j) {
                // floor(r * 900) of a non-negative product is its truncation.
                const Tick b = static_cast<Tick>(draws[2 * j] * FreshTimeRange);
                const Tick d = static_cast<Tick>(draws[2 * j + 1] * FreshTimeRange);
                // The pair in order (exchanged when the death is earlier).
                const bool exchange = d < b;
                p.Birth[j] = Select(exchange, d, b);
                p.Death[j] = Select(exchange, b, d);
            }
            // Fresh times always lie in the table; carried ones are checked.
            bool tabled = true;
            if (vGotCarryOver) {
                for (int i = 0; i < NumTimelines; ++i) {
                    const bool carried = p.CarryBirth[i] != EMPTY;
                    p.Birth[i] = Select(carried, p.CarryBirth[i], p.Birth[i]);
                    p.Death[i] = Select(carried, p.CarryDeath[i], p.Death[i]);
                    // Nearly always true: a branch that is well predicted.
                    tabled = tabled && DuplicateRemover::Tabled(p.Birth[i])
                        && DuplicateRemover::Tabled(p.Death[i]);
                }
                vGotCarryOver = false;
            }
            ++attempts;
            const bool unique = tabled ? remover.RemoveTabled(p.Birth, p.Death)
                                       : remover.Remove(p.Birth, p.Death);
            if (unique)
                return attempts;
        }
    }
}
