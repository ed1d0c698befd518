// SPDX-License-Identifier: GPL-3.0-or-later
// Building a generation's population: Create50TimeLines, RemoveDuplicates and
// the set-up loop around them.

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "GenerationSetUp.h"
#include "Palette.h"

namespace {

struct TimeAt
{
    int index;
    Tick time;
};

// Distinct, far-apart times for every slot (400..796), clear of the ticks
// the cases below use.
Tick FillerBirth(int i)
{
    return 400 + 8 * i;
}
Tick FillerDeath(int i)
{
    return 404 + 8 * i;
}

struct DuplicatesCase
{
    std::string name;
    std::vector<TimeAt> births; // set before RemoveDuplicates
    std::vector<TimeAt> deaths;
    bool result;
    std::vector<TimeAt> expectedBirths; // what RemoveDuplicates leaves; other
    std::vector<TimeAt> expectedDeaths; // slots must keep the times they had
};

void PrintTo(const DuplicatesCase& c, std::ostream* os)
{
    *os << c.name;
}

// Births 100 to 149, the higher the time the lower the slot: 149 in slot 0,
// 100 in slot 49.
std::vector<TimeAt> BirthsDescendingBySlot()
{
    std::vector<TimeAt> births;
    for (int i = 0; i < NumTimelines; ++i)
        births.push_back({i, 149 - i});
    return births;
}

class RemoveDuplicatesTest : public ::testing::TestWithParam<DuplicatesCase>
{
};

TEST_P(RemoveDuplicatesTest, NudgesCoincidentTimes)
{
    const DuplicatesCase& c = GetParam();
    HandBuiltEngine e;
    PerTimeline<Tick> births {}, deaths {};
    for (int i = 0; i < NumTimelines; ++i) {
        births[i] = FillerBirth(i);
        deaths[i] = FillerDeath(i);
    }
    for (const TimeAt& b : c.births)
        births[b.index] = b.time;
    for (const TimeAt& d : c.deaths)
        deaths[d.index] = d.time;
    e.calc.Birth = births;
    e.calc.Death = deaths;

    ASSERT_EQ(e.calc.RemoveDuplicates(), c.result);

    for (const TimeAt& b : c.expectedBirths)
        births[b.index] = b.time;
    for (const TimeAt& d : c.expectedDeaths)
        deaths[d.index] = d.time;
    EXPECT_EQ(e.calc.Birth, births);
    EXPECT_EQ(e.calc.Death, deaths);
    if (!c.result)
        return;

    // A clean population stays as it is.
    EXPECT_TRUE(e.calc.RemoveDuplicates());
    EXPECT_EQ(e.calc.Birth, births);
    EXPECT_EQ(e.calc.Death, deaths);
}

INSTANTIATE_TEST_SUITE_P(Cases, RemoveDuplicatesTest,
    ::testing::Values(DuplicatesCase {"AllDistinct", {}, {}, true, {}, {}},
        DuplicatesCase {"ThreeBirthsAt100SpreadUp", {{3, 100}, {4, 100}, {5, 100}}, {}, true,
            {{3, 100}, {4, 101}, {5, 102}}, {}},
        // Slot 4's time meets slot 5's, and slot 5's nudged time then meets
        // slot 3's, which moves although slot 3 was compared first.
        DuplicatesCase {"LaterSlotNudgesEarlierBirth", {{3, 101}, {4, 100}, {5, 100}}, {}, true,
            {{3, 102}, {4, 100}, {5, 101}}, {}},
        DuplicatesCase {"LaterSlotNudgesEarlierDeath", {}, {{3, 201}, {4, 200}, {5, 200}}, true, {},
            {{3, 202}, {4, 200}, {5, 201}}},
        DuplicatesCase {"DeathOnAnotherBirthMovesUp", {{2, 150}}, {{6, 150}}, true, {}, {{6, 151}}},
        // The cross sweep moves slot 6's death onto slot 8's, after the death
        // sweep of that pass: the next pass moves slot 8's on.
        DuplicatesCase {"DeathNudgedOntoDeathMovesOnNextPass", {{2, 150}}, {{6, 150}, {8, 151}},
            true, {}, {{6, 151}, {8, 152}}},
        // Times far below zero move like any other: slot 8's birth one tick
        // up, slot 9's death past both births.
        DuplicatesCase {"CarriedTimesFarBelowZero", {{7, -1300}, {8, -1300}}, {{9, -1300}}, true,
            {{7, -1300}, {8, -1299}}, {{9, -1298}}},
        // Slot 4's birth moves slot 3's death onto slot 2's; slot 7's birth,
        // later in the same sweep, moves both on together, and two more
        // passes part them.
        DuplicatesCase {"BirthMovesTheDeathsNudgedEarlierInItsSweep",
            {{1, 103}, {4, 101}, {7, 102}}, {{0, 104}, {2, 102}, {3, 101}}, true, {},
            {{0, 106}, {2, 104}, {3, 105}}},
        // Each pass moves slot 20's death one tick: the birth one tick higher
        // sits in a lower slot, already compared in that sweep. 50 passes
        // move it from 100 to 150, the 51st finds nothing.
        DuplicatesCase {"DeathClimbsFiftyBirthsOnePassEach", BirthsDescendingBySlot(), {{20, 100}},
            true, {}, {{20, 150}}},
        DuplicatesCase {"OwnBirthAndDeath300", {{10, 300}}, {{10, 300}}, true, {}, {{10, 301}}},
        DuplicatesCase {"OwnBirthAndDeath899DeathDropsBelowBirth", {{12, 899}}, {{12, 899}}, true,
            {{12, 899}}, {{12, 898}}},
        DuplicatesCase {"TwoDeathsAt899HigherIndexDrops", {}, {{4, 899}, {9, 899}}, true, {},
            {{4, 899}, {9, 898}}},
        DuplicatesCase {"TwoBirthsAt899HigherIndexDrops", {{4, 899}, {9, 899}}, {}, true,
            {{4, 899}, {9, 898}}, {}},
        // Three times crowded at the top of the range never come apart: from
        // the first pass on, each pass turns slots 1, 20, 40 from (899, 899,
        // 898) into (898, 898, 899) and back. The 100th pass, an even one,
        // leaves them as the second pass did.
        DuplicatesCase {"Deaths898_899_899", {}, {{1, 898}, {20, 899}, {40, 899}}, false, {},
            {{1, 898}, {20, 898}, {40, 899}}},
        DuplicatesCase {"Deaths899_898_899", {}, {{1, 899}, {20, 898}, {40, 899}}, false, {},
            {{1, 899}, {20, 899}, {40, 898}}},
        DuplicatesCase {"Deaths899_899_898", {}, {{1, 899}, {20, 899}, {40, 898}}, false, {},
            {{1, 899}, {20, 899}, {40, 898}}},
        DuplicatesCase {"Births898_899_899", {{1, 898}, {20, 899}, {40, 899}}, {}, false,
            {{1, 898}, {20, 898}, {40, 899}}, {}},
        DuplicatesCase {"Births899_898_899", {{1, 899}, {20, 898}, {40, 899}}, {}, false,
            {{1, 899}, {20, 899}, {40, 898}}, {}},
        DuplicatesCase {"Births899_899_898", {{1, 899}, {20, 899}, {40, 898}}, {}, false,
            {{1, 899}, {20, 899}, {40, 898}}, {}}),
    [](const ::testing::TestParamInfo<DuplicatesCase>& info) { return info.param.name; });

// --- Create50TimeLines ---

// 100 distinct raw times whose pairs are already in order.
std::vector<Tick> OrderedDistinctTimes(Tick first)
{
    std::vector<Tick> times;
    for (int k = 0; k < 2 * NumTimelines; ++k)
        times.push_back(first + 8 * k);
    return times;
}

TEST(Create50TimeLines, TakesHundredDrawsAsFlooredPairsInOrder)
{
    std::vector<double> draws;
    for (int k = 0; k < 2 * NumTimelines; ++k)
        draws.push_back(ScriptedRandom::DrawFor(5 + 8 * k));
    // Timeline 0: floor at both ends of [0, 1).
    draws[0] = 0.0;
    draws[1] = 0.9999999999;
    // Timeline 1: drawn as (450, 111), stored in order.
    draws[2] = 0.5;
    draws[3] = 0.123456;
    // Timeline 2: an equal pair stays as drawn.
    draws[4] = ScriptedRandom::DrawFor(300);
    draws[5] = ScriptedRandom::DrawFor(300);
    // Timeline 3: drawn in reverse, stored in order.
    draws[6] = ScriptedRandom::DrawFor(899);
    draws[7] = ScriptedRandom::DrawFor(898);

    HandBuiltEngine e;
    e.random = ScriptedRandom(draws);
    bool carry = false;
    e.calc.Create50TimeLines(carry);

    EXPECT_EQ(e.random.Draws(), 100u);
    EXPECT_FALSE(carry);
    const std::vector<std::pair<Tick, Tick>> expectedFirst
        = {{0, 899}, {111, 450}, {300, 300}, {898, 899}};
    for (int i = 0; i < NumTimelines; ++i) {
        SCOPED_TRACE(i);
        if (i < 4) {
            EXPECT_EQ(e.calc.Birth[i], expectedFirst[i].first);
            EXPECT_EQ(e.calc.Death[i], expectedFirst[i].second);
        } else {
            EXPECT_EQ(e.calc.Birth[i], 5 + 8 * (2 * i));
            EXPECT_EQ(e.calc.Death[i], 5 + 8 * (2 * i + 1));
        }
    }
}

struct CarryBackCase
{
    bool flag;
    bool carriedPutBack;
};

class Create50CarryTest : public ::testing::TestWithParam<CarryBackCase>
{
};

TEST_P(Create50CarryTest, PutsCarriedTimelinesBackOnlyWhenFlagged)
{
    const CarryBackCase c = GetParam();
    HandBuiltEngine e;
    e.random.AddTimes(OrderedDistinctTimes(3));
    e.random.AddTimes(OrderedDistinctTimes(6));
    e.calc.CarryBirth.fill(EMPTY);
    e.calc.CarryDeath.fill(EMPTY);
    e.calc.CarryBirth[7] = -100;
    e.calc.CarryDeath[7] = 250;
    e.calc.CarryBirth[30] = 299; // a pair left out of order by nudges
    e.calc.CarryDeath[30] = 298;
    const PerTimeline<Tick> carryBirth = e.calc.CarryBirth, carryDeath = e.calc.CarryDeath;

    bool flag = c.flag;
    e.calc.Create50TimeLines(flag);
    EXPECT_FALSE(flag);
    EXPECT_EQ(e.random.Draws(), 100u);
    for (int i = 0; i < NumTimelines; ++i) {
        SCOPED_TRACE(i);
        const bool carried = c.carriedPutBack && (i == 7 || i == 30);
        EXPECT_EQ(e.calc.Birth[i], carried ? carryBirth[i] : 3 + 16 * i);
        EXPECT_EQ(e.calc.Death[i], carried ? carryDeath[i] : 3 + 16 * i + 8);
    }
    EXPECT_EQ(e.calc.CarryBirth, carryBirth);
    EXPECT_EQ(e.calc.CarryDeath, carryDeath);

    // The next attempt of the same set-up builds from fresh draws only.
    e.calc.Create50TimeLines(flag);
    EXPECT_FALSE(flag);
    EXPECT_EQ(e.random.Draws(), 200u);
    for (int i = 0; i < NumTimelines; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(e.calc.Birth[i], 6 + 16 * i);
        EXPECT_EQ(e.calc.Death[i], 6 + 16 * i + 8);
    }
}

INSTANTIATE_TEST_SUITE_P(Flag, Create50CarryTest,
    ::testing::Values(CarryBackCase {true, true}, CarryBackCase {false, false}),
    [](const ::testing::TestParamInfo<CarryBackCase>& info) {
        return info.param.flag ? std::string("Set") : std::string("Clear");
    });

TEST(Create50TimeLines, CarriedTimeIsNudgedLikeAnyOther)
{
    // Slot 7 comes back as -100/260 while fresh timeline 20 also dies at 260.
    HandBuiltEngine e;
    std::vector<Tick> times = OrderedDistinctTimes(3);
    times[2 * 20] = 200;
    times[2 * 20 + 1] = 260;
    e.random.AddTimes(times);
    e.calc.CarryBirth.fill(EMPTY);
    e.calc.CarryDeath.fill(EMPTY);
    e.calc.CarryBirth[7] = -100;
    e.calc.CarryDeath[7] = 260;
    bool flag = true;
    e.calc.Create50TimeLines(flag);
    ASSERT_TRUE(e.calc.RemoveDuplicates());
    EXPECT_EQ(e.calc.Birth[7], -100);
    EXPECT_EQ(e.calc.Death[7], 260); // the lower index keeps the time
    EXPECT_EQ(e.calc.Birth[20], 200);
    EXPECT_EQ(e.calc.Death[20], 261);
}

// --- SetUpGeneration ---

// 100 draws that cannot be separated: every time is 899.
std::vector<Tick> HopelessTimes()
{
    return std::vector<Tick>(2 * NumTimelines, 899);
}

struct SetUpCase
{
    std::string name;
    int failingAttempts; // hopeless populations before the good one
    std::int64_t attempts;
    int reseeds;
    std::int32_t tryCount;
};

void PrintTo(const SetUpCase& c, std::ostream* os)
{
    *os << c.name;
}

class SetUpGenerationTest : public ::testing::TestWithParam<SetUpCase>
{
};

TEST_P(SetUpGenerationTest, RetriesAndStartsOverAfterTwentyFailures)
{
    const SetUpCase& c = GetParam();
    HandBuiltEngine e;
    for (int k = 0; k < c.failingAttempts; ++k)
        e.random.AddTimes(HopelessTimes());
    e.random.AddTimes(OrderedDistinctTimes(3));

    // Carried timelines wait in slots 7 and 30.
    e.calc.CarryBirth.fill(EMPTY);
    e.calc.CarryDeath.fill(EMPTY);
    e.calc.CarryBirth[7] = -100;
    e.calc.CarryDeath[7] = 250;
    e.calc.CarryBirth[30] = -5;
    e.calc.CarryDeath[30] = 20;
    bool flag = true;
    // Leftovers of the last generation's groups.
    e.calc.Palette.fill(0);
    e.calc.GroupColor.fill(PaletteColour(3));
    e.calc.MergeColors.fill(1234);

    // The groups are reset only once the population stands.
    int drawsAfterReset = 0;
    e.random.onDraw = [&] { drawsAfterReset += e.calc.GroupColor[0] == White ? 1 : 0; };

    bool unique = false;
    std::int32_t tryCount = 0;
    const std::int64_t attempts = SetUpGeneration(e.calc, e.random, flag, unique, tryCount);
    EXPECT_EQ(drawsAfterReset, 0);

    EXPECT_EQ(attempts, c.attempts);
    EXPECT_EQ(e.random.Reseeds(), c.reseeds);
    EXPECT_EQ(e.random.Draws(), static_cast<std::size_t>(100 * c.attempts));
    EXPECT_TRUE(unique);
    EXPECT_EQ(tryCount, c.tryCount);
    EXPECT_FALSE(flag);
    for (int i = 0; i < NumTimelines; ++i) {
        SCOPED_TRACE(i);
        const bool carried = c.failingAttempts == 0 && (i == 7 || i == 30);
        if (!carried) {
            EXPECT_EQ(e.calc.Birth[i], 3 + 16 * i);
            EXPECT_EQ(e.calc.Death[i], 3 + 16 * i + 8);
        }
        EXPECT_EQ(e.calc.Palette[i], PaletteColour(i));
        EXPECT_EQ(e.calc.GroupColor[i], White);
        EXPECT_EQ(e.calc.MergeColors[i], EMPTY);
    }
    if (c.failingAttempts == 0) {
        EXPECT_EQ(e.calc.Birth[7], -100);
        EXPECT_EQ(e.calc.Death[7], 250);
        EXPECT_EQ(e.calc.Birth[30], -5);
        EXPECT_EQ(e.calc.Death[30], 20);
    }
}

INSTANTIATE_TEST_SUITE_P(Attempts, SetUpGenerationTest,
    ::testing::Values(SetUpCase {"FirstAttemptSucceeds", 0, 1, 1, 1},
        SetUpCase {"FirstAttemptFailsCarriedAreLost", 1, 2, 1, 2},
        SetUpCase {"TwentiethAttemptSucceeds", 19, 20, 1, 20},
        SetUpCase {"StartsOverAfterTwenty", 20, 21, 2, 1},
        SetUpCase {"StartsOverTwice", 45, 46, 3, 6}),
    [](const ::testing::TestParamInfo<SetUpCase>& info) { return info.param.name; });

} // namespace
