// SPDX-License-Identifier: GPL-3.0-or-later
// Whole seeded runs: the model's invariants after every operation, the same
// seed giving the same run in any thread and process, and fingerprints of
// fixed runs that pin down every member after every operation.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "EngineRun.h"
#include "EngineTestSupport.h"
#include "Palette.h"

namespace {

bool IsPaletteColour(Colour c)
{
    static const std::vector<Colour> sorted = [] {
        std::vector<Colour> v;
        for (int k = 0; k < NumTimelines; ++k)
            v.push_back(PaletteColour(k));
        std::sort(v.begin(), v.end());
        return v;
    }();
    return std::binary_search(sorted.begin(), sorted.end(), c);
}

void ExpectPopulationInvariants(const ZELcalculations& c)
{
    std::set<Tick> births(c.Birth.begin(), c.Birth.end());
    std::set<Tick> deaths(c.Death.begin(), c.Death.end());
    ASSERT_EQ(births.size(), 50u) << "births coincide";
    ASSERT_EQ(deaths.size(), 50u) << "deaths coincide";
    for (const Tick b : births)
        ASSERT_EQ(deaths.count(b), 0u) << "birth " << b << " is also a death";
    for (int i = 0; i < NumTimelines; ++i) {
        ASSERT_LE(c.Birth[i], 899);
        ASSERT_LE(c.Death[i], 899);
        // Only the nudges at the top of the range leave a death before its birth.
        if (c.Death[i] < c.Birth[i]) {
            ASSERT_EQ(c.Birth[i] - c.Death[i], 1) << i;
        }
    }
}

void ExpectGroupsBetweenPassages(const ZELcalculations& c)
{
    for (int i = 0; i < NumTimelines; ++i) {
        if (c.GroupColor[i] != White && !IsPaletteColour(c.GroupColor[i]))
            FAIL() << "GroupColor(" << i << ") = " << c.GroupColor[i];
        if (c.MergeColors[i] != EMPTY)
            FAIL() << "MergeColors(" << i << ") = " << c.MergeColors[i];
    }
}

void ExpectConsistentStatistics(const RunStatistics& s)
{
    ASSERT_EQ(s.vNumEventsTotal, s.vNumExNihiloTotal + s.vNumPassagesTotal);
    ASSERT_EQ(s.vNumPassedTotal, s.vOrigPopulationTotal);
    // vMergedTotal counts timelines, so unitary passages plus merged
    // timelines make up every timeline that passed.
    ASSERT_EQ(s.vUnitaryTotal + s.vMergedTotal, s.vNumPassedTotal);
    // Each passage of n timelines reduces by n - 1.
    ASSERT_EQ(s.vReducedTotal, s.vNumPassedTotal - s.vNumPassagesTotal);
}

TEST(SeededRuns, InvariantsHoldThroughoutThousandsOfGenerations)
{
    constexpr int Seeds = 12;
    constexpr int GenerationsPerSeed = 250;
    std::int64_t carriedDeadPassed = 0;
    for (int seed = 1; seed <= Seeds; ++seed) {
        SeededRandom random(static_cast<std::uint64_t>(seed) * 7919);
        EngineRun run(random);
        const ZELcalculations& c = run.Engine();
        for (int g = 0; g < GenerationsPerSeed; ++g) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " generation " << g);
            const RunStatistics before = run.Statistics();
            run.SetUpGeneration();
            ASSERT_NO_FATAL_FAILURE(ExpectPopulationInvariants(c));
            for (int i = 0; i < NumTimelines; ++i) {
                ASSERT_EQ(c.GroupColor[i], White);
                ASSERT_EQ(c.MergeColors[i], EMPTY);
            }
            const PerTimeline<Tick> birth = c.Birth, death = c.Death;

            std::array<bool, NumTimelines> passed {};
            int events = 0;
            for (Tick t = 0; t < TicksPerGeneration; ++t) {
                run.EvaluateTick(t);
                int passing = 0;
                for (int i = 0; i < NumTimelines; ++i) {
                    if (c.Passing[i] == EMPTY)
                        continue;
                    ++passing;
                    ASSERT_FALSE(passed[i]) << "timeline " << i << " passes twice at " << t;
                    passed[i] = true;
                    ASSERT_EQ(c.Passing[i], c.Death[i]);
                    ASSERT_LE(c.Death[i], t);
                    if (c.Death[i] < 0)
                        ++carriedDeadPassed;
                }
                ASSERT_EQ(passing, c.NumPassed);
                if (c.IsEvent) {
                    ++events;
                    ASSERT_EQ(c.Birth[c.NewestIndex], t);
                    ASSERT_EQ(c.LastBirth, t);
                } else {
                    ASSERT_EQ(passing, 0);
                }
                ASSERT_NO_FATAL_FAILURE(ExpectGroupsBetweenPassages(c));
                ASSERT_NO_FATAL_FAILURE(ExpectConsistentStatistics(run.Statistics()));
            }
            ASSERT_EQ(c.Birth, birth) << "the population changed during the generation";
            ASSERT_EQ(c.Death, death);
            ASSERT_EQ(run.Statistics().vNumEventsTotal - before.vNumEventsTotal, events);

            // Whatever did not pass, dead, living or unborn, goes on.
            ASSERT_GT(events, 0);
            for (int i = 0; i < NumTimelines; ++i) {
                const bool carried = !passed[i];
                ASSERT_EQ(c.CarryBirth[i], carried ? c.Birth[i] - 600 : EMPTY) << i;
                ASSERT_EQ(c.CarryDeath[i], carried ? c.Death[i] - 600 : EMPTY) << i;
            }
        }
        EXPECT_GT(run.Statistics().vNumEventsTotal, 0);
    }
    EXPECT_GT(carriedDeadPassed, 0);
}

// Fingerprint of a run: every member and statistic after every operation.
struct RunPrint
{
    std::uint64_t hash;
    RunStatistics stats;
    PerTimeline<Tick> birth, death;
};

RunPrint Fingerprint(std::uint64_t seed, int generations)
{
    SeededRandom random(seed);
    EngineRun run(random);
    const ZELcalculations& c = run.Engine();
    StateHash h;
    for (int g = 0; g < generations; ++g) {
        h.Add(static_cast<std::int32_t>(run.SetUpGeneration()));
        HashMembers(h, c);
        HashStatistics(h, run.Statistics());
        for (Tick t = 0; t < TicksPerGeneration; ++t) {
            run.Engine().SeparateLandDarrays(t);
            h.Add(c.LBirth);
            h.Add(c.LDeath);
            h.Add(c.DBirth);
            h.Add(c.DDeath);
            CalcPassageWith(run.Engine(), t, run.Statistics());
            HashMembers(h, c);
            HashStatistics(h, run.Statistics());
        }
    }
    return {h.Value(), run.Statistics(), c.Birth, c.Death};
}

std::string FingerprintLine(const RunPrint& p)
{
    char line[64];
    std::snprintf(
        line, sizeof line, "fingerprint %016llx", static_cast<unsigned long long>(p.hash));
    return line;
}

// A seeded run depends on its seed alone: not on the threads running other
// runs beside it, each on its engine of its own, nor on the process it runs
// in (a freshly started copy of this program, with its own memory layout).
TEST(SeededRuns, SameSeedSameRunInEveryThreadAndProcess)
{
    const RunPrint alone = Fingerprint(4242, 150);
    const RunPrint other = Fingerprint(4243, 150);
    EXPECT_NE(other.hash, alone.hash);

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::fprintf(stderr, "%s\n", FingerprintLine(Fingerprint(4242, 150)).c_str());
            std::fflush(stderr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), FingerprintLine(alone));

    constexpr int Threads = 4;
    std::array<RunPrint, Threads> prints {};
    std::vector<std::thread> workers;
    for (int k = 0; k < Threads; ++k)
        workers.emplace_back(
            [&prints, k] { prints[k] = Fingerprint(k % 2 == 0 ? 4242 : 4243, 150); });
    for (std::thread& w : workers)
        w.join();
    for (int k = 0; k < Threads; ++k) {
        SCOPED_TRACE(k);
        const RunPrint& expected = k % 2 == 0 ? alone : other;
        EXPECT_EQ(prints[k].hash, expected.hash);
        EXPECT_EQ(prints[k].birth, expected.birth);
        EXPECT_EQ(prints[k].death, expected.death);
    }
}

// Pinned results of fixed runs. Any change in what an operation leaves in the
// engine's members changes these.
TEST(SeededRuns, FixedSeedGoldenValues)
{
    const RunPrint p = Fingerprint(20240601, 1000);
    const RunStatistics& s = p.stats;
    EXPECT_EQ(s.vNumEventsTotal, 31058);
    EXPECT_EQ(s.vNumPassagesTotal, 15177);
    EXPECT_EQ(s.vNumPassedTotal, 31038);
    EXPECT_EQ(s.vPassedAvg, 2.04506826F);
    EXPECT_EQ(s.vUnitaryTotal, 7452);
    EXPECT_EQ(s.vMergedTotal, 23586);
    EXPECT_EQ(s.vMergedRatioAvg, 3.16505647F);
    EXPECT_EQ(s.vOrigPopulationTotal, 31038);
    EXPECT_EQ(s.vReducedTotal, 15861);
    EXPECT_EQ(s.vNumExNihiloTotal, 15881);
    EXPECT_EQ(s.vExNihiloPassageAvg, 1.046386F);
    EXPECT_EQ(s.vNRpercentage, 51.1018753F);
    EXPECT_TRUE(s.vGotCarryOver);
    EXPECT_EQ(p.hash, 0x3047e8f1a3505bdULL);
}

// The chart's calls over whole generations, with the group view opened now
// and then, also pinned.
TEST(SeededRuns, FixedSeedChartGoldenValue)
{
    SeededRandom random(777);
    HashingSurface surface;
    EngineRun run(random, surface);
    for (int g = 0; g < 60; ++g) {
        run.SetUpGeneration();
        for (Tick t = 0; t < TicksPerGeneration; ++t) {
            run.EvaluateTick(t);
            run.Engine().UpdateTimeline(t);
            if (g % 7 == 3 && t % 150 == 149)
                run.Engine().DisplayNoeticGroups(t);
        }
    }
    StateHash h;
    HashMembers(h, run.Engine());
    EXPECT_EQ(surface.hash.Value(), 0x8fd08daabfd423bcULL);
    EXPECT_EQ(h.Value(), 0x1e24e874e15f6933ULL);
}

} // namespace
