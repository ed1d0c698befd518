// SPDX-License-Identifier: GPL-3.0-or-later
// A seeded run replayed up to a generation stands where the engine stands
// when it runs the same seed from the first generation: the statistics, the
// carried timelines and the generator's next draws; and the chart of that
// generation is the one the engine draws.
#include <atomic>
#include <bit>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <vector>

#include "ContinuedRandom.h"
#include "EngineRun.h"
#include "FastForward.h"
#include "GenerationChart.h"

namespace {

// The twelve statistics and the carry-over flag as raw words, so that the
// averages compare bit for bit.
std::vector<std::uint32_t> Words(const RunStatistics& s)
{
    std::vector<std::uint32_t> words;
    words.reserve(StatisticFields.size() + 1);
    for (const StatisticField& field : StatisticFields) {
        words.push_back(field.count != nullptr ? std::bit_cast<std::uint32_t>(s.*field.count)
                                               : std::bit_cast<std::uint32_t>(s.*field.average));
    }
    words.push_back(static_cast<std::uint32_t>(s.vGotCarryOver));
    return words;
}

std::vector<double> Draws(RandomSource& random, int count)
{
    std::vector<double> draws;
    draws.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        draws.push_back(random.Next());
    return draws;
}

// A run's place at the start of a generation; the generator's next draws span
// several of its blocks.
void ExpectStandsWhereTheEngineStands(
    const GenerationStart& start, EngineRun& engine, SeededRandom& random)
{
    EXPECT_EQ(Words(start.statistics), Words(engine.Statistics()));
    if (engine.Statistics().vGotCarryOver) { // the carried times count only then
        EXPECT_EQ(start.carryBirth, engine.Engine().CarryBirth);
        EXPECT_EQ(start.carryDeath, engine.Engine().CarryDeath);
    }
    ContinuedRandom continued(start.generator);
    EXPECT_EQ(Draws(continued, 1000), Draws(random, 1000));
}

class Replay : public ::testing::TestWithParam<std::tuple<std::uint64_t, int>>
{
};

TEST_P(Replay, StartsWhereTheEngineStands)
{
    const auto [seed, generation] = GetParam();
    SeededRandom random(seed);
    EngineRun engine(random);
    for (int g = 1; g < generation; ++g)
        engine.RunGeneration();
    FastForward forward(seed, generation);
    EXPECT_TRUE(forward.Advance(generation));
    ExpectStandsWhereTheEngineStands(forward.Start(), engine, random);
}

TEST_P(Replay, ChartIsTheOneTheEngineDraws)
{
    const auto [seed, generation] = GetParam();
    for (const bool groups : {false, true}) {
        SeededRandom random(seed);
        ChartRaster expected;
        EngineRun engine(random, expected);
        for (int g = 1; g < generation; ++g)
            engine.RunGeneration();
        engine.SetUpGeneration();
        for (Tick t = 0; t <= ChartPictureTick; ++t) {
            engine.EvaluateTick(t);
            engine.Engine().UpdateTimeline(t);
        }
        if (groups)
            engine.Engine().DisplayNoeticGroups(ChartPictureTick);

        const std::atomic<bool> neverStop {false};
        const auto chart = DrawGenerationChart(seed, generation, groups, neverStop);
        ASSERT_TRUE(chart.has_value());
        const auto pixels = [](const ChartRaster& r) {
            return std::vector<std::uint32_t>(
                r.Pixels(), r.Pixels() + ChartRaster::Width * ChartRaster::Height);
        };
        EXPECT_EQ(pixels(*chart), pixels(expected)) << "groups " << groups;
    }
}

INSTANTIATE_TEST_SUITE_P(SeedsAndGenerations, Replay,
    ::testing::Values(
        std::tuple {2024, 1}, std::tuple {2024, 2}, std::tuple {21, 7}, std::tuple {5, 40}),
    [](const auto& info) {
        return "seed_" + std::to_string(std::get<0>(info.param)) + "_generation_"
            + std::to_string(std::get<1>(info.param));
    });

// However the caller paces it, the replay runs each generation once and
// stops at the start of the one asked for.
TEST(FastForward, PortionsAddUpToTheGenerationsBefore)
{
    FastForward forward(77, 20);
    EXPECT_EQ(forward.GenerationsToRun(), 19);
    EXPECT_FALSE(forward.Advance(7));
    EXPECT_EQ(forward.GenerationsDone(), 7);
    EXPECT_FALSE(forward.Advance(0));
    EXPECT_FALSE(forward.Advance(7));
    EXPECT_TRUE(forward.Advance(7));
    EXPECT_EQ(forward.GenerationsDone(), 19);
    EXPECT_TRUE(forward.Advance(7));
    EXPECT_EQ(forward.GenerationsDone(), 19);

    SeededRandom random(77);
    EngineRun engine(random);
    for (int g = 1; g < 20; ++g)
        engine.RunGeneration();
    ExpectStandsWhereTheEngineStands(forward.Start(), engine, random);
}

// Each run start takes up the same generator afresh: one run's draws leave
// the next one's as they were.
TEST(ContinuedRandom, EveryCopyStartsFromTheHandedOverGenerator)
{
    FastForward forward(3, 4);
    forward.Advance(3);
    const GenerationStart start = forward.Start();
    ContinuedRandom first(start.generator);
    const std::vector<double> drawn = Draws(first, 500);
    ContinuedRandom second(start.generator);
    EXPECT_EQ(Draws(second, 500), drawn);
}

TEST(GenerationChart, StopSetBeforeTheGenerationDrawsNothing)
{
    const std::atomic<bool> stop {true};
    EXPECT_FALSE(DrawGenerationChart(9, 2, false, stop).has_value());
    // The first generation has nothing before it to stop in.
    EXPECT_TRUE(DrawGenerationChart(9, 1, false, stop).has_value());
}

} // namespace
