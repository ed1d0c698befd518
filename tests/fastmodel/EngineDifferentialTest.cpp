// SPDX-License-Identifier: GPL-3.0-or-later
// The fast model against the reference engine at the reference sizes:
// populations, statistics (floats bit for bit), event lines, group colours
// and carry-over, over seeded runs and populations made by hand or at random.
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "DuplicateRemover.h"
#include "EngineRun.h"
#include "FastModelTestSupport.h"

namespace {

// Ticks 0..599 of the engine's current population; returns the event lines
// as the trace writes them.
std::string EngineTicks(EngineRun& run)
{
    std::string lines;
    for (Tick t = 0; t < TicksPerGeneration; ++t) {
        // Ticks must go in rising order and without gaps. IsEvent and the text of DisplayResults
        // belong to the tick just evaluated, so both are read before the next one.
        run.EvaluateTick(t);
        if (run.Engine().IsEvent) {
            std::string line;
            run.Engine().DisplayResults(t, line);
            // Dropping the last two characters and adding a newline gives the line the form
            // EventRecorder builds, so that the two texts can be compared whole.
            lines += line.substr(0, line.size() - 2) + "\n";
        }
    }
    return lines;
}

// What one evaluated generation leaves behind, in a form both models can be brought to.
// FastOutcome and the seeded test fill it by position in braces, so the order of the members
// matters.
struct Outcome
{
    // From StatisticWords, whose last word is the carry-over flag; ExpectSame reads it with
    // back().
    std::vector<std::uint32_t> stats;
    std::string eventLines;
    PerTimeline<Colour> groups;
    PerTimeline<Tick> carryBirth, carryDeath;
};

// Uses EXPECT, not ASSERT, so that one differing generation reports all its differences at once.
// Callers that loop check HasFailure afterwards and stop.
void ExpectSame(const Outcome& engine, const Outcome& fast, const std::string& where)
{
    EXPECT_EQ(engine.stats, fast.stats) << where;
    EXPECT_EQ(engine.eventLines, fast.eventLines) << where;
    EXPECT_EQ(engine.groups, fast.groups) << where;
    if (engine.stats.back() != 0) { // the carry arrays matter only while the flag is set
        EXPECT_EQ(engine.carryBirth, fast.carryBirth) << where;
        EXPECT_EQ(engine.carryDeath, fast.carryDeath) << where;
    }
}

// Seeded runs, generation after generation, both ways.
class SeededRuns : public ::testing::TestWithParam<std::uint64_t>
{
};

// The fast model's carried timelines as the engine holds them.
PerTimeline<Tick> Carried(const Population& p, const std::vector<Tick>& times)
{
    PerTimeline<Tick> carried {};
    // The fast model keeps a flag beside each carried time, while the engine marks a slot without
    // one by EMPTY. Slots whose flag is 0 may hold old times, so they are set to EMPTY here.
    for (std::size_t i = 0; i < carried.size(); ++i)
        carried[i] = p.carried[i] != 0 ? times[i] : EMPTY;
    return carried;
}

// The fast model holds times in vectors because its sizes vary. The copy has no bounds check: the
// vector must not be longer than NumTimelines, which holds for runs made with the reference sizes.
PerTimeline<Tick> AsArray(const std::vector<Tick>& times)
{
    PerTimeline<Tick> array {};
    std::copy(times.begin(), times.end(), array.begin());
    return array;
}

// Reads the colours as they stand after the last Join, so it is called once the generation has
// been evaluated.
PerTimeline<Colour> Colours(NoeticGroups& groups)
{
    PerTimeline<Colour> colours {};
    for (int i = 0; i < NumTimelines; ++i)
        colours[static_cast<std::size_t>(i)] = groups.ColourOf(i);
    return colours;
}

// Evaluates the population that `run` already holds, set up or written by hand. Statistics and
// carried times are read only after the evaluation, which changes them.
Outcome FastOutcome(FastRun& run, FastWorkspace& workspace)
{
    // A new recorder for each generation, so that neither lines nor groups from the one before are
    // mixed in.
    EventRecorder recorder(NumTimelines);
    run.EvaluateGeneration(workspace, &recorder);
    const Population& p = run.Current();
    return {StatisticWords(run.Statistics()), recorder.lines, Colours(recorder.groups),
        Carried(p, p.carriedBirth), Carried(p, p.carriedDeath)};
}

// Both models start from the same seed and keep their own random source, so they stay in step only
// if each set-up draws the same numbers in the same order.
TEST_P(SeededRuns, FastModelMatchesEngineEveryGeneration)
{
    const std::uint64_t seed = GetParam();
    SeededRandom random(seed);
    EngineRun engine(random);
    FastRun fast(ModelSizes {}, seed);
    FastWorkspace workspace(ModelSizes {});
    for (int g = 1; g <= 400; ++g) {
        const std::string where
            = "seed " + std::to_string(seed) + " generation " + std::to_string(g);
        // ASSERT here: once the set-ups or populations differ, comparing the evaluations would say
        // nothing.
        ASSERT_EQ(engine.SetUpGeneration(), fast.SetUpGeneration(workspace)) << where;
        ASSERT_EQ(engine.Engine().Birth, AsArray(fast.Current().birth)) << where;
        ASSERT_EQ(engine.Engine().Death, AsArray(fast.Current().death)) << where;

        // Braces are evaluated from left to right, so EngineTicks has run by the time the colours
        // and carried times are read. The statistics come first in Outcome and would be read too
        // early, so they start empty and are filled in on the next statement.
        Outcome e {{}, EngineTicks(engine), engine.Engine().GroupColor, engine.Engine().CarryBirth,
            engine.Engine().CarryDeath};
        e.stats = StatisticWords(engine.Statistics());
        ExpectSame(e, FastOutcome(fast, workspace), where);
        // Each generation builds on what the last one carried over, so after one difference the
        // later ones would only repeat it.
        if (HasFailure())
            return;
    }
}

// Two runs with one seed, one told to an observer and one not: watching the events must not change
// the numbers.
TEST_P(SeededRuns, StatisticsWithoutAnObserverAreTheSame)
{
    FastRun observed(ModelSizes {}, GetParam()), unobserved(ModelSizes {}, GetParam());
    // Both runs take turns with one workspace, so nothing a run needs from one generation to the
    // next may live in it.
    FastWorkspace workspace(ModelSizes {});
    std::int64_t events = 0;
    for (int g = 0; g < 300; ++g) {
        EventRecorder recorder(NumTimelines);
        observed.SetUpGeneration(workspace);
        observed.EvaluateGeneration(workspace, &recorder);
        unobserved.SetUpGeneration(workspace);
        events += unobserved.EvaluateGeneration(workspace).events;
    }
    EXPECT_EQ(StatisticWords(observed.Statistics()), StatisticWords(unobserved.Statistics()));
    // The run starts with no events counted, so the counts returned for the 300 generations must
    // add up to its running total.
    EXPECT_EQ(events, unobserved.Statistics().vNumEventsTotal);
}

// The end of Range is left out: seeds 0 to 59, each used by both tests above.
INSTANTIATE_TEST_SUITE_P(ManySeeds, SeededRuns, ::testing::Range<std::uint64_t>(0, 60));

// Populations built by hand or at random, fed to both evaluations directly,
// including ones the set-up would never give (coincident times, carried
// twice, counters at their limit).
struct Crafted
{
    PerTimeline<Tick> birth, death;
    RunStatistics start;
};

// Runs no set-up, so the random source serves only to construct the run. The colours are therefore
// defined by a direct call, before the first tick.
Outcome EngineOn(const Crafted& c)
{
    SeededRandom unused(0);
    EngineRun run(unused);
    run.Engine().Birth = c.birth;
    run.Engine().Death = c.death;
    run.Engine().DefineColors();
    run.Statistics() = c.start;
    Outcome o;
    o.eventLines = EngineTicks(run);
    o.stats = StatisticWords(run.Statistics());
    o.groups = run.Engine().GroupColor;
    o.carryBirth = run.Engine().CarryBirth;
    o.carryDeath = run.Engine().CarryDeath;
    return o;
}

// The counterpart of EngineOn. The seed does not matter, as no set-up draws from it.
Outcome FastOn(const Crafted& c)
{
    FastRun run(ModelSizes {}, 0);
    FastWorkspace workspace(ModelSizes {});
    run.Current().birth.assign(c.birth.begin(), c.birth.end());
    run.Current().death.assign(c.death.begin(), c.death.end());
    run.Statistics() = c.start;
    return FastOutcome(run, workspace);
}

// A background of timelines that stay out of the way: born and dead late.
Crafted Quiet()
{
    Crafted c {};
    for (int i = 0; i < NumTimelines; ++i) {
        // Slot 0 gets 700 and 701, slot 1 gets 702 and 703, and so on: no two times coincide, and
        // all lie past the last tick, 599.
        c.birth[i] = 700 + 2 * i;
        c.death[i] = 701 + 2 * i;
    }
    return c;
}

struct HandCase
{
    // Also becomes the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::vector<std::pair<int, std::pair<Tick, Tick>>> slots; // slot, (birth, death)
};

class HandPopulations : public ::testing::TestWithParam<HandCase>
{
};

TEST_P(HandPopulations, FastModelMatchesEngine)
{
    // Slots that the case does not list keep their quiet times, so only the listed ones can cause
    // events.
    Crafted c = Quiet();
    for (const auto& [slot, times] : GetParam().slots) {
        c.birth[slot] = times.first;
        c.death[slot] = times.second;
    }
    ExpectSame(EngineOn(c), FastOn(c), GetParam().name);
}

// Many cases sit on the first and last ticks, 0 and 599, or just beside them. Some follow from one
// another: the reversed pair 899 and 898 becomes 299 and 298 one generation of 600 ticks later.
// Slots need not be listed in order, as each pair is written to its own slot.
INSTANTIATE_TEST_SUITE_P(EdgeCases, HandPopulations,
    ::testing::Values(HandCase {"nothing_happens", {}},
        HandCase {"birth_after_death_from_the_top_nudge",
            {{3, {899, 898}}, {4, {10, 20}}, {5, {30, 40}}}},
        HandCase {"carried_reversed_pair", {{3, {299, 298}}, {4, {290, 295}}, {5, {300, 310}}}},
        HandCase {"carried_living_raises_latest_birth_at_zero",
            {{2, {-50, 30}}, {9, {-20, 5}}, {4, {10, 20}}}},
        HandCase {
            "carried_birth_zero_is_an_event", {{6, {0, 120}}, {1, {-30, -10}}, {2, {-400, -200}}}},
        HandCase {"carried_dead_pass_at_first_event",
            {{0, {-300, -100}}, {1, {-200, -2}}, {8, {50, 60}}}},
        HandCase {"carried_twice_far_below_zero",
            {{0, {-990, -700}}, {1, {5, 9}}, {2, {-900, -650}}, {3, {-998, -997}}}},
        HandCase {
            "living_through_the_generation", {{0, {-5, 700}}, {1, {100, 650}}, {2, {200, 300}}}},
        HandCase {
            "event_at_599", {{0, {100, 200}}, {1, {599, 650}}, {2, {300, 598}}, {3, {590, 595}}}},
        HandCase {"death_at_599_is_carried", {{0, {100, 599}}, {1, {200, 300}}}},
        HandCase {"unborn_and_born_at_598", {{0, {598, 800}}, {1, {600, 610}}, {2, {650, 640}}}},
        HandCase {"no_event_only_carried", {{0, {-100, -50}}, {1, {-40, 800}}, {2, {-700, -650}}}},
        HandCase {"coincident_births_lower_index_wins",
            {{7, {50, 60}}, {3, {50, 70}}, {4, {40, 45}}, {5, {20, 30}}}},
        HandCase {"coincident_birth_one_not_living", {{2, {80, 80}}, {9, {80, 90}}, {4, {10, 70}}}},
        HandCase {
            "birth_equals_carried_latest_at_zero", {{5, {-7, 20}}, {2, {-7, 30}}, {3, {1, 10}}}},
        HandCase {"merges_of_groups",
            {{0, {0, 10}}, {1, {5, 20}}, {2, {12, 25}}, {3, {22, 40}}, {4, {30, 50}}, {5, {45, 60}},
                {6, {70, 80}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RandomPopulations, FastModelMatchesEngine)
{
    // A fixed seed, and plain remainders instead of the library's distributions, whose results may
    // differ between implementations: a failing population number can be reproduced anywhere.
    std::mt19937_64 gen(2024);
    // Times above the engine's EMPTY (-999), which it takes for no time at all.
    const Tick edgeTimes[]
        = {-998, -997, -601, -600, -1, 0, 1, 298, 299, 300, 597, 598, 599, 600, 601, 898, 899};
    const std::int32_t big = std::numeric_limits<std::int32_t>::max();
    for (int n = 0; n < 20000; ++n) {
        Crafted c {};
        // 5000 populations of each mode. In mode 0 a death comes 0 to 299 ticks after its birth;
        // in the others the two are drawn apart, so a death may come before its birth. Mode 3 also
        // presets the counters.
        const int mode = n % 4;
        for (int i = 0; i < NumTimelines; ++i) {
            auto pick = [&]() -> Tick {
                if (gen() % 5 == 0)
                    return edgeTimes[gen() % std::size(edgeTimes)];
                // Gives -998 to 898, so never EMPTY; 899 comes only from the edge times.
                return static_cast<Tick>(gen() % 1897) - 998;
            };
            c.birth[i] = pick();
            c.death[i] = mode == 0 ? c.birth[i] + static_cast<Tick>(gen() % 300) : pick();
        }
        // The event total starts at most 39 below the limit, so a generation with 40 events or
        // more would pass it. The preset averages show up as a difference if one model replaces
        // them and the other does not.
        if (mode == 3) { // counters near their limit, and odd earlier values
            c.start.vNumEventsTotal = big - static_cast<std::int32_t>(gen() % 40);
            c.start.vNumExNihiloTotal = big - static_cast<std::int32_t>(gen() % 40);
            c.start.vNumPassagesTotal = static_cast<std::int32_t>(gen() % 3);
            c.start.vNumPassedTotal = big - static_cast<std::int32_t>(gen() % 100);
            c.start.vUnitaryTotal = static_cast<std::int32_t>(gen() % 2);
            c.start.vMergedTotal = big - static_cast<std::int32_t>(gen() % 100);
            c.start.vOrigPopulationTotal = big - static_cast<std::int32_t>(gen() % 100);
            c.start.vReducedTotal = big - static_cast<std::int32_t>(gen() % 200);
            c.start.vExNihiloPassageAvg = 0.25F;
            c.start.vMergedRatioAvg = 7.0F;
        }
        ExpectSame(EngineOn(c), FastOn(c), "random population " + std::to_string(n));
        if (HasFailure())
            return;
    }
}

// Counters at and around the distance from their limit below which the
// fast path counts a generation's events one by one instead of adding the
// generation's totals: one counter at a time, or all of them, on a
// population with 50 events, merges and ex nihilo events.
class CountersNearTheirLimit : public ::testing::TestWithParam<std::tuple<int, std::int32_t>>
{
};

// `which` is an index into `counters`, or -1 for all of them at once; `distance` is how far below
// the largest 32-bit value they start.
TEST_P(CountersNearTheirLimit, FastModelMatchesEngine)
{
    const auto [which, distance] = GetParam();
    // The order gives `which` its meaning in failure messages. A counter added here is tested
    // alone only if the end of the Range in the instantiation grows with it.
    std::int32_t RunStatistics::*const counters[]
        = {&RunStatistics::vNumEventsTotal, &RunStatistics::vNumPassagesTotal,
            &RunStatistics::vNumPassedTotal, &RunStatistics::vUnitaryTotal,
            &RunStatistics::vMergedTotal, &RunStatistics::vOrigPopulationTotal,
            &RunStatistics::vReducedTotal, &RunStatistics::vNumExNihiloTotal};
    Crafted c {};
    for (int i = 0; i < NumTimelines; ++i) {
        // Births fall at 10, 20 and so on up to 500, all inside the generation.
        c.birth[i] = 10 + 10 * i;
        // Lives last 3, 5, 15 or 25 ticks, so deaths end in 3 or 5 and never meet a birth. Slot 0
        // lives from 10 to 15, slot 1 from 20 to 35, slot 2 from 30 to 55: a death falls between
        // the births at 10 and 20, but none between those at 20 and 30.
        c.death[i] = c.birth[i] + (i % 4 == 3 ? 3 : 5 + 10 * (i % 3));
    }
    // Starting values that fit together, such as 600 passages and 400 ex nihilo events for 1000
    // events, and far from the limit, so that only the chosen counter is near it.
    c.start.vNumEventsTotal = 1000;
    c.start.vNumPassagesTotal = 600;
    c.start.vNumPassedTotal = 900;
    c.start.vUnitaryTotal = 400;
    c.start.vMergedTotal = 500;
    c.start.vOrigPopulationTotal = 900;
    c.start.vReducedTotal = 300;
    c.start.vNumExNihiloTotal = 400;
    const std::int32_t value = std::numeric_limits<std::int32_t>::max() - distance;
    for (int k = 0; k < static_cast<int>(std::size(counters)); ++k) {
        if (which < 0 || which == k)
            c.start.*counters[k] = value;
    }
    ExpectSame(EngineOn(c), FastOn(c),
        "counter " + std::to_string(which) + " at limit - " + std::to_string(distance));
}

// Nine choices of counter, -1 to 7, times nine distances: 81 cases. 48 to 51 lie on both sides of
// the population's 50 events.
INSTANTIATE_TEST_SUITE_P(OneOrAll, CountersNearTheirLimit,
    ::testing::Combine(
        ::testing::Range(-1, 8), ::testing::Values(0, 1, 2, 20, 48, 49, 50, 51, 60)));

TEST(OddStartingCounters, FastModelMatchesEngine)
{
    // States no run reaches: fewer events than ex nihilo events (with 8 and
    // 10 their difference comes to 0 only at the last event), and negative
    // counters.
    Crafted c = Quiet();
    // Lives of 10 to 20, 30 to 40 and 50 to 60 give three events, of which only the first is ex
    // nihilo. Starting from 8 events and 10 ex nihilo, the totals go 9 and 11, 10 and 11, then 11
    // and 11.
    for (int i = 0; i < 3; ++i) {
        c.birth[i] = 10 + 20 * i;
        c.death[i] = 20 + 20 * i;
    }
    struct Start
    {
        std::int32_t events, exNihilo, passages, unitary, orig;
    };
    // With 0 and 1 the difference reaches 0 at the second event already, and with 5 and 10 it
    // stays negative throughout.
    for (const Start& start :
        {Start {8, 10, 1, 0, 0}, Start {5, 10, 1, 3, 4}, Start {0, 1, 0, 0, 0},
            Start {-3, 0, 2, 0, 0}, Start {2, 4, -1, 1, 0}, Start {9, 1, 8, -1, -2}}) {
        // Only these five counters change between rounds. `c` is passed as const, so no result of
        // one start leaks into the next.
        c.start.vNumEventsTotal = start.events;
        c.start.vNumExNihiloTotal = start.exNihilo;
        c.start.vNumPassagesTotal = start.passages;
        c.start.vUnitaryTotal = start.unitary;
        c.start.vOrigPopulationTotal = start.orig;
        ExpectSame(EngineOn(c), FastOn(c),
            "events " + std::to_string(start.events) + " ex nihilo "
                + std::to_string(start.exNihilo));
    }
}

// The table-driven duplicate removal against the engine's RemoveDuplicates,
// over kinds of populations, 5000 of each.
struct RemovalKind
{
    const char* name;
    // The birth and death of the timeline in `slot`.
    std::pair<Tick, Tick> (*times)(std::mt19937_64& gen, int slot);
    // Populations of the kind that the 100-pass limit should stop at least.
    int leastFailures = 0;
};

// Gives 0 to bound - 1; the bound must be positive, as the remainder by 0 is undefined.
Tick Below(std::mt19937_64& gen, int bound)
{
    return static_cast<Tick>(gen() % static_cast<std::uint64_t>(bound));
}

// A fresh draw, or one of the top two times in one draw of eight.
Tick SometimesAtTheTop(std::mt19937_64& gen)
{
    // 898 and 899 are the last two of the 900 fresh times, where a nudge upwards has little or no
    // room left.
    return gen() % 8 == 0 ? 898 + Below(gen, 2) : Below(gen, 900);
}

class DuplicateRemoval : public ::testing::TestWithParam<RemovalKind>
{
};

TEST_P(DuplicateRemoval, MatchesEngine)
{
    std::mt19937_64 gen(99);
    SeededRandom unused(0);
    NullSurface surface;
    // One engine and one remover serve all 5000 populations, so anything the remover wrongly kept
    // from an earlier call would show in a later one.
    ZELcalculations engine(unused, surface);
    DuplicateRemover remover {ModelSizes {}};
    int failures = 0;
    for (int n = 0; n < 5000; ++n) {
        PerTimeline<Tick> birth, death;
        for (int i = 0; i < NumTimelines; ++i)
            std::tie(birth[i], death[i]) = GetParam().times(gen, i);
        // Both removals change the times in place, so the engine gets its copy before the remover
        // works on `birth` and `death`.
        engine.Birth = birth;
        engine.Death = death;
        const bool expected = engine.RemoveDuplicates();
        const bool got = remover.Remove(birth, death);
        ASSERT_EQ(expected, got) << "population " << n;
        // Compared after a failed removal too: the half-nudged times left at the pass limit must
        // also agree.
        ASSERT_EQ(engine.Birth, birth) << "population " << n;
        ASSERT_EQ(engine.Death, death) << "population " << n;
        failures += expected ? 0 : 1;
    }
    // Makes sure that a kind meant to reach the pass limit really does, so that this path does not
    // go untested unnoticed.
    EXPECT_GE(failures, GetParam().leastFailures);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DuplicateRemoval,
    ::testing::Values(RemovalKind {"fresh_draws",
                          [](std::mt19937_64& gen, int) -> std::pair<Tick, Tick> {
                              // Braces evaluate from left to right, so the birth takes the first
                              // draw and the death the second, whatever the compiler.
                              return {Below(gen, 900), Below(gen, 900)};
                          }},
        RemovalKind {"crowded_at_the_top",
            [](std::mt19937_64& gen, int) -> std::pair<Tick, Tick> {
                // Only the 40 values from 860 to 899 for 50 births, so some must coincide. At
                // least 101 of the 5000 populations have to fail.
                return {860 + Below(gen, 40), 860 + Below(gen, 40)};
            },
            101},
        RemovalKind {"a_few_at_898_and_899",
            [](std::mt19937_64& gen, int) -> std::pair<Tick, Tick> {
                return {SometimesAtTheTop(gen), SometimesAtTheTop(gen)};
            }},
        RemovalKind {"carried_times",
            [](std::mt19937_64& gen, int) -> std::pair<Tick, Tick> {
                // From -600 to 899: fresh times, and what they become after being carried once.
                return {Below(gen, 1500) - 600, Below(gen, 1500) - 600};
            }},
        RemovalKind {"narrow_range_long_chains_of_nudges",
            [](std::mt19937_64& gen, int) -> std::pair<Tick, Tick> {
                return {Below(gen, 30), Below(gen, 30)};
            }},
        RemovalKind {"times_below_the_table_left_to_the_sweeps",
            [](std::mt19937_64& gen, int slot) -> std::pair<Tick, Tick> {
                // Only the birth in slot 7 is moved, to between -5000 and -4101, so a single time
                // lies far below all the others.
                return {Below(gen, 900) - (slot == 7 ? 5000 : 0), Below(gen, 900)};
            }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
