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
    std::vector<TimeAt> expectedBirths; // checked after a true result; other
    std::vector<TimeAt> expectedDeaths; // slots must keep their filler times
};

void PrintTo(const DuplicatesCase& c, std::ostream* os)
{
    *os << c.name;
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
    if (!c.result)
        return;

    for (const TimeAt& b : c.expectedBirths)
        births[b.index] = b.time;
    for (const TimeAt& d : c.expectedDeaths)
        deaths[d.index] = d.time;
    EXPECT_EQ(e.calc.Birth, births);
    EXPECT_EQ(e.calc.Death, deaths);

    // A clean population stays as it is.
    EXPECT_TRUE(e.calc.RemoveDuplicates());
    EXPECT_EQ(e.calc.Birth, births);
    EXPECT_EQ(e.calc.Death, deaths);
}

INSTANTIATE_TEST_SUITE_P(Cases, RemoveDuplicatesTest,
    ::testing::Values(DuplicatesCase {"AllDistinct", {}, {}, true, {}, {}},
        DuplicatesCase {"ThreeBirthsAt100SpreadUp", {{3, 100}, {4, 100}, {5, 100}}, {}, true,
            {{3, 100}, {4, 101}, {5, 102}}, {}},
        DuplicatesCase {"DeathOnAnotherBirthMovesUp", {{2, 150}}, {{6, 150}}, true, {}, {{6, 151}}},
        DuplicatesCase {"OwnBirthAndDeath300", {{10, 300}}, {{10, 300}}, true, {}, {{10, 301}}},
        DuplicatesCase {"OwnBirthAndDeath899DeathDropsBelowBirth", {{12, 899}}, {{12, 899}}, true,
            {{12, 899}}, {{12, 898}}},
        DuplicatesCase {"TwoDeathsAt899HigherIndexDrops", {}, {{4, 899}, {9, 899}}, true, {},
            {{4, 899}, {9, 898}}},
        DuplicatesCase {"TwoBirthsAt899HigherIndexDrops", {{4, 899}, {9, 899}}, {}, true,
            {{4, 899}, {9, 898}}, {}},
        DuplicatesCase {"Deaths898_899_899", {}, {{1, 898}, {20, 899}, {40, 899}}, false, {}, {}},
        DuplicatesCase {"Deaths899_898_899", {}, {{1, 899}, {20, 898}, {40, 899}}, false, {}, {}},
        DuplicatesCase {"Deaths899_899_898", {}, {{1, 899}, {20, 899}, {40, 898}}, false, {}, {}},
        DuplicatesCase {"Births898_899_899", {{1, 898}, {20, 899}, {40, 899}}, {}, false, {}, {}},
        DuplicatesCase {"Births899_898_899", {{1, 899}, {20, 898}, {40, 899}}, {}, false, {}, {}},
        DuplicatesCase {"Births899_899_898", {{1, 899}, {20, 899}, {40, 898}}, {}, false, {}, {}}),
    [](const ::testing::TestParamInfo<DuplicatesCase>& info) { return info.param.name; });

// The literal sweeps, pass by pass: the engine must give the same result and
// leave every time exactly where these leave it.
bool ReferenceRemoveDuplicates(PerTimeline<Tick>& birth, PerTimeline<Tick>& death)
{
    const auto nudge = [](Tick v) { return v < 899 ? v + 1 : v - 1; };
    for (int pass = 0; pass < 100; ++pass) {
        bool changed = false;
        for (int i = 0; i < NumTimelines; ++i)
            for (int j = 0; j < NumTimelines; ++j)
                if (j != i && birth[j] == birth[i]) {
                    birth[j] = nudge(birth[j]);
                    changed = true;
                }
        for (int i = 0; i < NumTimelines; ++i)
            for (int j = 0; j < NumTimelines; ++j)
                if (j != i && death[j] == death[i]) {
                    death[j] = nudge(death[j]);
                    changed = true;
                }
        for (int i = 0; i < NumTimelines; ++i)
            for (int j = 0; j < NumTimelines; ++j)
                if (death[j] == birth[i]) {
                    death[j] = nudge(death[j]);
                    changed = true;
                }
        if (!changed)
            return true;
    }
    return false;
}

TEST(RemoveDuplicates, MatchesTheLiteralSweepsOnCrowdedPopulations)
{
    // Times drawn from narrow windows, some at the top of the range and some
    // negative, so that nudges cascade and some builds fail.
    struct Window
    {
        Tick low, width;
    };
    const Window windows[] = {{0, 900}, {850, 50}, {880, 20}, {860, 40}, {-700, 120}, {200, 60},
        {-1200, 100}, {-1400, 60}};
    SeededRandom random(99);
    int failures = 0;
    for (const Window& w : windows) {
        for (int round = 0; round < 80; ++round) {
            HandBuiltEngine e;
            for (int i = 0; i < NumTimelines; ++i)
                e.Set(i, w.low + static_cast<Tick>(random.Next() * w.width),
                    w.low + static_cast<Tick>(random.Next() * w.width));
            PerTimeline<Tick> birth = e.calc.Birth, death = e.calc.Death;
            const bool expected = ReferenceRemoveDuplicates(birth, death);
            SCOPED_TRACE(
                testing::Message() << "window " << w.low << "+" << w.width << " round " << round);
            ASSERT_EQ(e.calc.RemoveDuplicates(), expected);
            ASSERT_EQ(e.calc.Birth, birth);
            ASSERT_EQ(e.calc.Death, death);
            failures += expected ? 0 : 1;
        }
    }
    EXPECT_GT(failures, 0) << "the windows should also produce failing builds";
}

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
