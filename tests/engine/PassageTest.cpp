// SPDX-License-Identifier: GPL-3.0-or-later
// Tick evaluation: classification, events and passages, statistics, carry-over
// and the trace line.

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "EngineTestSupport.h"

namespace {

constexpr std::int32_t Max32 = std::numeric_limits<std::int32_t>::max();

// --- SeparateLandDarrays ---

struct ClassifyCase
{
    Tick birth, death, t;
    enum { Unborn, Living, Dead } state;
};

class SeparateLandDarraysTest : public ::testing::TestWithParam<ClassifyCase>
{
};

TEST_P(SeparateLandDarraysTest, ClassifiesOneTimeline)
{
    const ClassifyCase c = GetParam();
    HandBuiltEngine e;
    e.Set(17, c.birth, c.death);
    // Stale values from an earlier tick must be overwritten.
    e.calc.LBirth.fill(1);
    e.calc.LDeath.fill(2);
    e.calc.DBirth.fill(3);
    e.calc.DDeath.fill(4);
    e.calc.SeparateLandDarrays(c.t);

    const bool living = c.state == ClassifyCase::Living;
    const bool dead = c.state == ClassifyCase::Dead;
    EXPECT_EQ(e.calc.LBirth[17], living ? c.birth : EMPTY);
    EXPECT_EQ(e.calc.LDeath[17], living ? c.death : EMPTY);
    EXPECT_EQ(e.calc.DBirth[17], dead ? c.birth : EMPTY);
    EXPECT_EQ(e.calc.DDeath[17], dead ? c.death : EMPTY);
    for (int i = 0; i < NumTimelines; ++i) {
        if (i == 17)
            continue;
        SCOPED_TRACE(i);
        EXPECT_EQ(e.calc.LBirth[i], EMPTY);
        EXPECT_EQ(e.calc.LDeath[i], EMPTY);
        EXPECT_EQ(e.calc.DBirth[i], EMPTY);
        EXPECT_EQ(e.calc.DDeath[i], EMPTY);
    }
    // Birth and Death are only read.
    EXPECT_EQ(e.calc.Birth[17], c.birth);
    EXPECT_EQ(e.calc.Death[17], c.death);
}

INSTANTIATE_TEST_SUITE_P(Cases, SeparateLandDarraysTest,
    ::testing::Values(ClassifyCase {200, 300, 199, ClassifyCase::Unborn},
        ClassifyCase {200, 300, 200, ClassifyCase::Living},
        ClassifyCase {200, 300, 299, ClassifyCase::Living},
        ClassifyCase {200, 300, 300, ClassifyCase::Dead},
        ClassifyCase {200, 300, 599, ClassifyCase::Dead},
        // Carried: negative times.
        ClassifyCase {-150, 120, 0, ClassifyCase::Living},
        ClassifyCase {-500, -3, 0, ClassifyCase::Dead},
        // Death one tick before birth: dead from the death on, never living.
        ClassifyCase {299, 298, 297, ClassifyCase::Unborn},
        ClassifyCase {299, 298, 298, ClassifyCase::Dead},
        ClassifyCase {299, 298, 299, ClassifyCase::Dead},
        // A death slot holding EMPTY is never dead.
        ClassifyCase {100, EMPTY, 200, ClassifyCase::Unborn}));

// --- The statistics over four events ---

// The twelve statistics expected after an event, in their own order (the
// carry-over flag is not compared).
using StatsRow = RunStatistics;

void ExpectRow(const RunStatistics& got, const StatsRow& want)
{
    for (const StatisticField& field : StatisticFields) {
        if (field.count != nullptr)
            EXPECT_EQ(got.*field.count, want.*field.count) << field.name;
        else
            EXPECT_EQ(got.*field.average, want.*field.average) << field.name;
    }
}

// Ratios not yet computed keep this value.
constexpr float Untouched = -7.0F;

TEST(Statistics, FourEventsExNihiloUnitaryMergedExNihilo)
{
    HandBuiltEngine e;
    // Carried timelines, living from tick 0 and dying later.
    e.Set(40, -50, 15);
    e.Set(41, -40, 31);
    e.Set(42, -30, 32);
    e.Set(43, -20, 33);
    // Newborns.
    e.Set(0, 10, 500); // nobody dead yet: ex nihilo
    e.Set(1, 20, 510); // death 15: unitary
    e.Set(2, 40, 520); // deaths 31, 32, 33: merged of 3
    e.Set(3, 50, 530); // nobody died since 40: ex nihilo
    e.stats.vPassedAvg = Untouched;
    e.stats.vMergedRatioAvg = Untouched;
    e.stats.vExNihiloPassageAvg = Untouched;
    e.stats.vNRpercentage = Untouched;

    struct EventRow
    {
        Tick tick;
        std::int32_t numPassed;
        StatsRow after;
    };
    const std::vector<EventRow> events = {
        {10, 0, {1, 0, 0, Untouched, 0, 0, Untouched, 0, 0, 1, Untouched, Untouched}},
        {20, 1, {2, 1, 1, 1.0F, 1, 0, 0.0F, 1, 0, 1, 1.0F, 0.0F}},
        {40, 3, {3, 2, 4, 2.0F, 1, 3, 3.0F, 4, 2, 1, 0.5F, 50.0F}},
        {50, 0, {4, 2, 4, 2.0F, 1, 3, 3.0F, 4, 2, 2, 1.0F, 50.0F}},
    };

    StatsRow current = e.stats;
    std::size_t next = 0;
    for (Tick t = 0; t <= 100; ++t) {
        SCOPED_TRACE(testing::Message() << "tick " << t);
        e.EvaluateTick(t);
        const bool isEvent = next < events.size() && events[next].tick == t;
        ASSERT_EQ(e.calc.IsEvent, isEvent);
        if (isEvent) {
            EXPECT_EQ(e.calc.NumPassed, events[next].numPassed);
            EXPECT_EQ(e.calc.NewestIndex, static_cast<std::int32_t>(next));
            EXPECT_EQ(e.calc.LastBirth, t);
            current = events[next].after;
            ++next;
        }
        ExpectRow(e.stats, current);
    }
    EXPECT_EQ(next, events.size());
}

// --- One event on top of the statistics gathered so far ---

enum class EventKind { ExNihilo, Unitary, MergedOf2, MergedOf3 };

int PassingAt(EventKind kind)
{
    switch (kind) {
    case EventKind::ExNihilo:
        return 0;
    case EventKind::Unitary:
        return 1;
    case EventKind::MergedOf2:
        return 2;
    case EventKind::MergedOf3:
        return 3;
    }
    return 0;
}

// Carried dead timelines that all pass into the newborn at tick 5, the only
// event of ticks 0 to 5.
constexpr Tick OneEventTick = 5;
void SetUpOneEvent(HandBuiltEngine& e, EventKind kind)
{
    for (int k = 0; k < PassingAt(kind); ++k)
        e.Set(10 + k, -100 + k, -50 + k);
    e.Set(0, OneEventTick, 100);
}

// The twelve statistics of `r`, the carry-over flag left as it is.
void SetRow(RunStatistics& s, const StatsRow& r)
{
    for (const StatisticField& field : StatisticFields) {
        if (field.count != nullptr)
            s.*field.count = r.*field.count;
        else
            s.*field.average = r.*field.average;
    }
}

struct OneEventCase
{
    std::string name;
    EventKind kind;
    StatsRow before;
    StatsRow after;
};

void PrintTo(const OneEventCase& c, std::ostream* os)
{
    *os << c.name;
}

class OneEventTest : public ::testing::TestWithParam<OneEventCase>
{
};

TEST_P(OneEventTest, UpdatesCountsAndGuardedQuotients)
{
    const OneEventCase& c = GetParam();
    HandBuiltEngine e;
    SetUpOneEvent(e, c.kind);
    SetRow(e.stats, c.before);
    e.RunTicks(0, OneEventTick);
    ASSERT_TRUE(e.calc.IsEvent);
    ASSERT_EQ(e.calc.NumPassed, PassingAt(c.kind));
    ExpectRow(e.stats, c.after);
}

constexpr float U = Untouched;

// Columns: events, passages, passed, passedAvg, unitary, merged, mergedRatio,
// orig, reduced, exNihilo, exNihiloAvg, nr.
INSTANTIATE_TEST_SUITE_P(Cases, OneEventTest,
    ::testing::Values(
        OneEventCase {"MergedBeforeAnyUnitaryKeepsMergedRatio", EventKind::MergedOf2,
            {0, 0, 0, U, 0, 0, U, 0, 0, 0, U, U}, {1, 1, 2, 2.0F, 0, 2, U, 2, 1, 0, 0.0F, 50.0F}},
        // 1 of 3 reduced: 100 / 3 in double precision is 33.3333333..., stored
        // as the nearest single, 33.3333321; taken in single it would be
        // 33.3333359.
        OneEventCase {"MergedAfterOneUnitary", EventKind::MergedOf2,
            {1, 1, 1, U, 1, 0, U, 1, 0, 0, U, U},
            {2, 2, 3, 1.5F, 1, 2, 2.0F, 3, 1, 0, 0.0F, 33.3333321F}},
        // Statistics not zeroed together: the ex nihilo guard tests the
        // passages, not the divisor, and the reduction waits for a passage.
        OneEventCase {"ExNihiloBeforeAnyPassage", EventKind::ExNihilo,
            {5, 0, 0, U, 0, 0, U, 0, 0, 0, U, U}, {6, 0, 0, U, 0, 0, U, 0, 0, 1, U, U}},
        // Both guarded quotients are taken again at an ex nihilo event; the
        // passage quotients are not.
        OneEventCase {"ExNihiloAfterPassages", EventKind::ExNihilo,
            {4, 3, 5, U, 2, 3, U, 5, 2, 1, U, U},
            {5, 3, 5, U, 2, 3, U, 5, 2, 2, 0.666666687F, 40.0F}},
        // Counts far beyond 2^24, which single precision cannot hold: each
        // quotient below is the double-precision quotient rounded once to
        // single; with either operand taken in single precision every one of
        // them comes out a unit or more in the last place away.
        OneEventCase {"LargeCountsKeepEveryDigit", EventKind::MergedOf3,
            {1489401664, 480617771, 1010866026, U, 422721706, 1583268941, U, 1869543494, 944874253,
                794552305, U, U},
            {1489401665, 480617772, 1010866029, 2.10326385F, 422721706, 1583268944, 3.74541664F,
                1869543497, 944874255, 794552305, 1.14348853F, 50.5403748F}}),
    [](const ::testing::TestParamInfo<OneEventCase>& info) { return info.param.name; });

// --- CalcPassage ---

TEST(CalcPassage, TickWithoutLivingTimelineIsNoEvent)
{
    HandBuiltEngine e;
    e.Set(5, 100, 200);
    e.EvaluateTick(0);
    EXPECT_EQ(e.calc.LatestBirth, EMPTY);
    EXPECT_EQ(e.calc.LastBirth, EMPTY);
    EXPECT_FALSE(e.calc.IsEvent);
    EXPECT_EQ(e.calc.NewestIndex, 0);
    EXPECT_EQ(e.stats.vNumEventsTotal, 0);

    e.RunTicks(1, 250);
    // Timeline 5 was born at 100 and is dead again: LatestBirth keeps 100.
    EXPECT_EQ(e.calc.LatestBirth, 100);
    EXPECT_FALSE(e.calc.IsEvent);
    EXPECT_EQ(e.calc.NewestIndex, 0);
    EXPECT_EQ(e.stats.vNumEventsTotal, 1);
}

TEST(CalcPassage, TickZeroWithOnlyCarriedLivingTimelines)
{
    HandBuiltEngine e;
    e.Set(4, -100, 50);
    e.Set(9, -30, 60);
    e.Set(2, -60, 70);
    e.Set(3, -400, -200); // carried dead
    e.EvaluateTick(0);
    EXPECT_EQ(e.calc.LatestBirth, -30);
    EXPECT_EQ(e.calc.NewestIndex, 9);
    EXPECT_FALSE(e.calc.IsEvent);
    EXPECT_EQ(e.calc.NumPassed, 0);
    EXPECT_EQ(e.stats.vNumEventsTotal, 0);
    for (const Tick p : e.calc.Passing)
        EXPECT_EQ(p, EMPTY);

    // The next tick: LatestBirth stays, NewestIndex falls back to 0.
    e.EvaluateTick(1);
    EXPECT_EQ(e.calc.LatestBirth, -30);
    EXPECT_EQ(e.calc.NewestIndex, 0);
}

TEST(CalcPassage, FirstEventPassesEveryCarriedDeadTimeline)
{
    HandBuiltEngine e;
    e.Set(3, -800, -500);
    e.Set(11, -20, -3);
    e.Set(30, -2, -1);
    e.Set(12, -10, 3); // carried living, dies at 3
    e.Set(25, 5, 90); // first event
    e.RunTicks(0, 4);
    EXPECT_EQ(e.stats.vNumEventsTotal, 0);
    e.EvaluateTick(5);
    ASSERT_TRUE(e.calc.IsEvent);
    EXPECT_EQ(e.calc.NewestIndex, 25);
    EXPECT_EQ(e.calc.NumPassed, 4);
    PerTimeline<Tick> passing;
    passing.fill(EMPTY);
    passing[3] = -500;
    passing[11] = -3;
    passing[30] = -1;
    passing[12] = 3;
    EXPECT_EQ(e.calc.Passing, passing);
    EXPECT_EQ(e.stats.vMergedTotal, 4);

    // Passing describes only the event's tick.
    e.EvaluateTick(6);
    EXPECT_EQ(e.calc.NumPassed, 0);
    for (const Tick p : e.calc.Passing)
        EXPECT_EQ(p, EMPTY);
}

TEST(CalcPassage, PassingWindowIsFromLastEventIncludedToNewbornExcluded)
{
    HandBuiltEngine e;
    e.Set(0, 10, 20); // event at 10
    e.Set(1, 12, 30); // event at 12
    e.Set(2, 20, 40); // event at 20: death 20 is not before 20
    e.Set(3, 14, 19); // event at 14
    e.Set(4, 45, 60); // event at 45: deaths 20, 30, 40 (window [20, 45))
    e.RunTicks(0, 20);
    EXPECT_EQ(e.calc.NumPassed, 1); // death 19 in [14, 20)
    EXPECT_EQ(e.calc.Passing[3], 19);
    e.RunTicks(21, 45);
    EXPECT_EQ(e.calc.NewestIndex, 4);
    EXPECT_EQ(e.calc.NumPassed, 3);
    EXPECT_EQ(e.calc.Passing[0], 20);
    EXPECT_EQ(e.calc.Passing[1], 30);
    EXPECT_EQ(e.calc.Passing[2], 40);
}

// Which event a dead timeline passes at, among the events at ticks 10, 20
// and 30 (newborns 0, 1 and 2, living on), up to tick 40.
constexpr Tick NeverPasses = -1;

struct PassCase
{
    std::string name;
    Tick birth, death;
    Tick passesAt;
};

void PrintTo(const PassCase& c, std::ostream* os)
{
    *os << c.name;
}

class PassingWindowTest : public ::testing::TestWithParam<PassCase>
{
};

TEST_P(PassingWindowTest, PassesAtTheFirstEventAfterItsDeath)
{
    const PassCase& c = GetParam();
    HandBuiltEngine e;
    e.Set(0, 10, 100);
    e.Set(1, 20, 100);
    e.Set(2, 30, 100);
    e.Set(7, c.birth, c.death);
    Tick passedAt = NeverPasses;
    for (Tick t = 0; t <= 40; ++t) {
        e.EvaluateTick(t);
        if (e.calc.Passing[7] == EMPTY)
            continue;
        ASSERT_EQ(passedAt, NeverPasses) << "passes again at " << t;
        ASSERT_TRUE(e.calc.IsEvent) << t;
        EXPECT_EQ(e.calc.Passing[7], c.death);
        passedAt = t;
    }
    EXPECT_EQ(passedAt, c.passesAt);
}

INSTANTIATE_TEST_SUITE_P(Cases, PassingWindowTest,
    ::testing::Values(PassCase {"CarriedDeadAtTheFirstEvent", -50, -5, 10},
        PassCase {"DeathBeforeTheFirstEvent", 2, 7, 10},
        // Not before the newborn's birth, but at the previous event's tick.
        PassCase {"DeathAtAnEventsTickWaitsForTheNext", -50, 10, 20},
        PassCase {"DeathJustAfterAnEvent", -50, 11, 20},
        PassCase {"DeathJustBeforeAnEvent", -50, 19, 20},
        PassCase {"DeathAtTheLastEventsTickGoesOn", -50, 30, NeverPasses},
        PassCase {"DeathBeforeItsBirth", 15, 14, 20},
        // Dead from tick 5, but with no birth to show it never passes.
        PassCase {"BirthSlotEmpty", EMPTY, 5, NeverPasses},
        PassCase {"DeathSlotEmpty", 5, EMPTY, NeverPasses}),
    [](const ::testing::TestParamInfo<PassCase>& info) { return info.param.name; });

// --- Carry-over at tick 599 ---

struct Carried
{
    int index;
    Tick birth, death;
};

struct CarryCase
{
    std::string name;
    std::vector<Carried> population;
    std::vector<Carried> carried; // every other slot EMPTY
    bool eventAt599;
};

void PrintTo(const CarryCase& c, std::ostream* os)
{
    *os << c.name;
}

class CarryOverTest : public ::testing::TestWithParam<CarryCase>
{
};

TEST_P(CarryOverTest, CarriesLivingUnbornAndUnpassedDead)
{
    const CarryCase& c = GetParam();
    HandBuiltEngine e;
    for (const Carried& p : c.population)
        e.Set(p.index, p.birth, p.death);
    e.calc.CarryBirth.fill(12345); // stale values are replaced
    e.calc.CarryDeath.fill(12345);
    e.RunTicks(0, 598);
    ASSERT_FALSE(e.stats.vGotCarryOver);
    e.EvaluateTick(599);
    EXPECT_EQ(e.calc.IsEvent, c.eventAt599);

    PerTimeline<Tick> birth, death;
    birth.fill(EMPTY);
    death.fill(EMPTY);
    for (const Carried& k : c.carried) {
        birth[k.index] = k.birth;
        death[k.index] = k.death;
    }
    EXPECT_EQ(e.calc.CarryBirth, birth);
    EXPECT_EQ(e.calc.CarryDeath, death);
    EXPECT_TRUE(e.stats.vGotCarryOver);
}

INSTANTIATE_TEST_SUITE_P(Cases, CarryOverTest,
    ::testing::Values(CarryCase {"EventAt599",
                          {{0, 100, 580}, // passes at 590
                              {1, 590, 595}, // passes at 599
                              {2, 599, 700}, // newborn at 599
                              {3, 450, 720}, // living
                              {4, 650, 800}, // unborn
                              {5, 899, 898}, // never living, dead from 898: unborn at 599
                              {6, 300, 400}}, // passes at 450
                          {{2, -1, 100}, {3, -150, 120}, {4, 50, 200}, {5, 299, 298}}, true},
        CarryCase {"NoEventAt599",
            {{0, 100, 580}, // passes at 590
                {1, 590, 595}, // dies after the last event: carried dead
                {7, 300, 590}, // dies at the last event's tick: carried dead
                {3, 450, 720}, {4, 650, 800}, {6, 299, 400},
                // Set by hand, born after its death: passes at 590 but is
                // carried all the same, for its birth after 598.
                {8, 599, 581}},
            {{1, -10, -5}, {7, -300, -10}, {3, -150, 120}, {4, 50, 200}, {8, -1, -19}}, false}),
    [](const ::testing::TestParamInfo<CarryCase>& info) { return info.param.name; });

TEST(CarryOver, NothingToCarryLeavesTheFlagAsItWas)
{
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before);
        HandBuiltEngine e;
        e.Set(0, 100, 200); // dead and passed before the last event
        e.calc.SeparateLandDarrays(599);
        e.calc.LatestBirth = 300;
        bool flag = before;
        e.calc.CarryOver(flag);
        EXPECT_EQ(flag, before);
        for (int i = 0; i < NumTimelines; ++i) {
            EXPECT_EQ(e.calc.CarryBirth[i], EMPTY);
            EXPECT_EQ(e.calc.CarryDeath[i], EMPTY);
        }
    }
}

// --- Counters stop at the largest 32-bit value ---

struct OverflowCase
{
    std::string name;
    std::int32_t RunStatistics::*counter;
    std::int32_t start;
    EventKind kind;
    std::int32_t expected;
};

void PrintTo(const OverflowCase& c, std::ostream* os)
{
    *os << c.name;
}

class CounterOverflowTest : public ::testing::TestWithParam<OverflowCase>
{
};

TEST_P(CounterOverflowTest, SaturatesInsteadOfWrapping)
{
    const OverflowCase& c = GetParam();
    HandBuiltEngine e;
    SetUpOneEvent(e, c.kind);
    // A run that has gone on long enough for every counter to be large.
    for (std::int32_t RunStatistics::*m :
        {&RunStatistics::vNumEventsTotal, &RunStatistics::vNumPassagesTotal,
            &RunStatistics::vNumPassedTotal, &RunStatistics::vUnitaryTotal,
            &RunStatistics::vMergedTotal, &RunStatistics::vOrigPopulationTotal,
            &RunStatistics::vReducedTotal, &RunStatistics::vNumExNihiloTotal})
        e.stats.*m = 1000;
    e.stats.*c.counter = c.start;
    e.RunTicks(0, 5);
    ASSERT_TRUE(e.calc.IsEvent);
    EXPECT_EQ(e.stats.*c.counter, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Counters, CounterOverflowTest,
    ::testing::Values(OverflowCase {"EventsAtMax", &RunStatistics::vNumEventsTotal, Max32,
                          EventKind::ExNihilo, Max32},
        OverflowCase {"EventsOneBelow", &RunStatistics::vNumEventsTotal, Max32 - 1,
            EventKind::Unitary, Max32},
        OverflowCase {
            "ExNihiloAtMax", &RunStatistics::vNumExNihiloTotal, Max32, EventKind::ExNihilo, Max32},
        OverflowCase {
            "PassagesAtMax", &RunStatistics::vNumPassagesTotal, Max32, EventKind::MergedOf3, Max32},
        OverflowCase {"PassedNearMax", &RunStatistics::vNumPassedTotal, Max32 - 1,
            EventKind::MergedOf3, Max32},
        OverflowCase {"PassedFitsExactly", &RunStatistics::vNumPassedTotal, Max32 - 3,
            EventKind::MergedOf3, Max32},
        OverflowCase {"PassedBelowLimit", &RunStatistics::vNumPassedTotal, Max32 - 4,
            EventKind::MergedOf3, Max32 - 1},
        OverflowCase {"OrigPopulationNearMax", &RunStatistics::vOrigPopulationTotal, Max32 - 2,
            EventKind::MergedOf3, Max32},
        OverflowCase {"OrigPopulationUnitary", &RunStatistics::vOrigPopulationTotal, Max32,
            EventKind::Unitary, Max32},
        OverflowCase {"ReducedNearMax", &RunStatistics::vReducedTotal, Max32 - 1,
            EventKind::MergedOf3, Max32},
        OverflowCase {"ReducedUnitaryAddsNothing", &RunStatistics::vReducedTotal, Max32,
            EventKind::Unitary, Max32},
        OverflowCase {
            "UnitaryAtMax", &RunStatistics::vUnitaryTotal, Max32, EventKind::Unitary, Max32},
        OverflowCase {
            "MergedNearMax", &RunStatistics::vMergedTotal, Max32 - 2, EventKind::MergedOf3, Max32}),
    [](const ::testing::TestParamInfo<OverflowCase>& info) { return info.param.name; });

TEST(CounterOverflow, RatiosUseTheSaturatedCounts)
{
    HandBuiltEngine e;
    for (int k = 0; k < 3; ++k)
        e.Set(10 + k, -100 + k, -50 + k);
    e.Set(0, 5, 100);
    e.stats.vNumEventsTotal = 10;
    e.stats.vNumPassagesTotal = 5;
    e.stats.vNumPassedTotal = Max32 - 1;
    e.stats.vOrigPopulationTotal = Max32 - 1;
    e.stats.vReducedTotal = 100;
    e.RunTicks(0, 5);
    EXPECT_EQ(e.stats.vPassedAvg, static_cast<float>(double(Max32) / 6.0));
    EXPECT_EQ(e.stats.vNRpercentage, static_cast<float>(102.0 / double(Max32) * 100.0));
}

TEST(CounterOverflow, ExNihiloRatioKeptWhenItsDivisorSaturatesToZero)
{
    // Events stopped at the maximum and ex nihilo events have caught up:
    // the divisor is 0, and the ratio keeps its value instead of becoming
    // infinite.
    HandBuiltEngine e;
    e.Set(0, 5, 100);
    e.stats.vNumEventsTotal = Max32;
    e.stats.vNumExNihiloTotal = Max32 - 1;
    e.stats.vNumPassagesTotal = 1000;
    e.stats.vExNihiloPassageAvg = 7.5F;
    e.RunTicks(0, 5);
    ASSERT_EQ(e.stats.vNumExNihiloTotal, Max32);
    EXPECT_EQ(e.stats.vExNihiloPassageAvg, 7.5F);
}

// --- DisplayResults ---

struct TraceCase
{
    std::string name;
    std::vector<Carried> population;
    Tick lastEvaluated; // ticks 0 to this are evaluated
    Tick shown; // the tick given to DisplayResults
    std::string before;
    std::string after;
};

void PrintTo(const TraceCase& c, std::ostream* os)
{
    *os << c.name;
}

class DisplayResultsTest : public ::testing::TestWithParam<TraceCase>
{
};

TEST_P(DisplayResultsTest, AppendsTheLineOfTheLastEvaluation)
{
    const TraceCase& c = GetParam();
    HandBuiltEngine e;
    for (const Carried& p : c.population)
        e.Set(p.index, p.birth, p.death);
    e.RunTicks(0, c.lastEvaluated);
    std::string text = c.before;
    e.calc.DisplayResults(c.shown, text);
    EXPECT_EQ(text, c.after);
}

const std::vector<Carried> PassageOfTwoAt35 = {{0, 10, 20}, {1, 12, 31}, {2, 35, 90}};

INSTANTIATE_TEST_SUITE_P(Cases, DisplayResultsTest,
    ::testing::Values(
        TraceCase {"PassageAppendedToEarlierText", PassageOfTwoAt35, 35, 35, "earlier line\r\n",
            "earlier line\r\n"
            "t = 35 -- Passage -- 2 passed.  They are:  20,31, -- Last Birth time "
            "reset to: 35\r\n"},
        TraceCase {"NoEvent", PassageOfTwoAt35, 36, 36, "earlier line\r\n",
            "earlier line\r\nt = 36 -- \r\n"},
        TraceCase {"NegativeDeath", {{4, -30, -7}, {1, 0, 90}}, 0, 0, "",
            "t = 0 -- Passage -- 1 passed.  They are:  -7, -- Last Birth time reset to: 0\r\n"},
        TraceCase {"ExNihilo", {{1, 3, 90}}, 3, 3, "",
            "t = 3 -- Passage -- 0 passed.  They are:   -- Last Birth time reset to: 3\r\n"},
        // Given another tick, the line still shows the last CalcPassage.
        TraceCase {"LaterTickShowsTheLastEvaluation", PassageOfTwoAt35, 35, 40, "",
            "t = 40 -- Passage -- 2 passed.  They are:  20,31, -- Last Birth time reset to: "
            "35\r\n"}),
    [](const ::testing::TestParamInfo<TraceCase>& info) { return info.param.name; });

} // namespace
