// SPDX-License-Identifier: GPL-3.0-or-later
// The fast model at sizes other than the reference's, against a plain
// tick-by-tick model of the same rules: set-ups, populations, events,
// statistics (floats bit for bit), groups and carry-over, from the smallest
// supported sizes to the largest, and populations made by hand where only
// other sizes can lead (carried times of -999 and below).
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "DuplicateRemover.h"
#include "FastModelTestSupport.h"
#include "TickByTickModel.h"

namespace {

// The events of a generation as the fast model reports them.
class EventList final : public EventObserver
{
public:
    explicit EventList(int timelines) : groups(timelines) { }
    void OnEvent(const GenerationEvent& event, const Population&) override
    {
        events.push_back({event.tick, event.newborn, {event.passing.begin(), event.passing.end()}});
        if (!event.passing.empty())
            groups.Join(event.newborn, event.passing);
    }
    std::vector<TickByTickEvent> events;
    NoeticGroups groups;
};

std::vector<int> GroupNames(NoeticGroups& groups, int timelines)
{
    std::vector<int> names;
    for (int i = 0; i < timelines; ++i)
        names.push_back(groups.NameOf(i));
    return names;
}

// The carried timelines' times; the others do not count.
std::vector<Tick> CarriedTimes(
    const std::vector<std::int32_t>& carried, const std::vector<Tick>& times)
{
    std::vector<Tick> kept;
    for (std::size_t i = 0; i < carried.size(); ++i)
        kept.push_back(carried[i] != 0 ? times[i] : 0);
    return kept;
}

// Evaluates the generation both have and compares what it leaves.
void ExpectSameGeneration(
    FastRun& fast, FastWorkspace& workspace, TickByTickModel& plain, const std::string& where)
{
    EventList list(fast.Sizes().timelines);
    const GenerationCounts counts = fast.EvaluateGeneration(workspace, &list);
    plain.EvaluateGeneration();
    EXPECT_EQ(list.events, plain.events) << where;
    EXPECT_EQ(counts.events, static_cast<std::int32_t>(plain.events.size())) << where;
    EXPECT_EQ(StatisticWords(fast.Statistics()), StatisticWords(plain.statistics)) << where;
    EXPECT_EQ(GroupNames(list.groups, fast.Sizes().timelines), plain.group) << where;
    const Population& p = fast.Current();
    EXPECT_EQ(p.carried, plain.carried) << where;
    EXPECT_EQ(
        CarriedTimes(p.carried, p.carriedBirth), CarriedTimes(plain.carried, plain.carriedBirth))
        << where;
    EXPECT_EQ(
        CarriedTimes(p.carried, p.carriedDeath), CarriedTimes(plain.carried, plain.carriedDeath))
        << where;
}

struct SizesCase
{
    const char* name;
    ModelSizes sizes;
    int seeds;
    int generations;
};

class AtOtherSizes : public ::testing::TestWithParam<SizesCase>
{
};

TEST_P(AtOtherSizes, FastModelMatchesTheTickByTickModel)
{
    const SizesCase& c = GetParam();
    FastWorkspace workspace(c.sizes);
    for (int seed = 1; seed <= c.seeds; ++seed) {
        FastRun fast(c.sizes, static_cast<std::uint64_t>(seed));
        TickByTickModel plain(c.sizes, static_cast<std::uint64_t>(seed));
        for (int g = 1; g <= c.generations; ++g) {
            const std::string where = std::string(c.name) + " seed " + std::to_string(seed)
                + " generation " + std::to_string(g);
            ASSERT_EQ(fast.SetUpGeneration(workspace), plain.SetUpGeneration()) << where;
            ASSERT_EQ(fast.Current().birth, plain.birth) << where;
            ASSERT_EQ(fast.Current().death, plain.death) << where;
            ExpectSameGeneration(fast, workspace, plain, where);
            if (HasFailure())
                return;
        }
    }
}

// Unobserved, a generation counts its passings its own way (as bits of a
// word up to 63 events): the same statistics and counts as observed.
TEST_P(AtOtherSizes, StatisticsWithoutAnObserverAreTheSame)
{
    const SizesCase& c = GetParam();
    FastWorkspace workspace(c.sizes);
    FastRun observed(c.sizes, 1), unobserved(c.sizes, 1);
    for (int g = 1; g <= c.generations; ++g) {
        EventList list(c.sizes.timelines);
        observed.SetUpGeneration(workspace);
        const GenerationCounts seen = observed.EvaluateGeneration(workspace, &list);
        unobserved.SetUpGeneration(workspace);
        ASSERT_EQ(unobserved.EvaluateGeneration(workspace), seen) << c.name << " generation " << g;
    }
    EXPECT_EQ(StatisticWords(observed.Statistics()), StatisticWords(unobserved.Statistics()));
}

INSTANTIATE_TEST_SUITE_P(Table, AtOtherSizes,
    ::testing::Values(SizesCase {"smallest", {5, 50, 50}, 20, 300},
        SizesCase {"reference", {}, 4, 200},
        SizesCase {"one_word_of_slots", {64, 900, 600}, 4, 100},
        SizesCase {"past_one_word_of_slots", {65, 1000, 600}, 4, 100},
        SizesCase {"crowded_range", {20, 60, 600}, 10, 200},
        SizesCase {"range_shorter_than_the_generation", {10, 100, 1000}, 10, 300},
        SizesCase {"generation_of_a_thousand", {50, 900, 1000}, 6, 200},
        SizesCase {"long_generation", {30, 2000, 5000}, 4, 60},
        SizesCase {"long_generation_counted_by_word", {50, 100000, 5000}, 4, 300},
        SizesCase {"about_sixty_three_events", {100, 900, 600}, 4, 100},
        SizesCase {"many_timelines", {500, 5000, 600}, 4, 40},
        SizesCase {"largest", {500, 100000, 100000}, 2, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// Populations only other sizes lead to, handed to both directly.
struct SizedHandCase
{
    const char* name;
    ModelSizes sizes;
    std::vector<std::pair<Tick, Tick>> timelines; // the first slots; the rest born late
};

class HandMadeAtOtherSizes : public ::testing::TestWithParam<SizedHandCase>
{
};

TEST_P(HandMadeAtOtherSizes, FastModelMatchesTheTickByTickModel)
{
    const SizedHandCase& c = GetParam();
    FastRun fast(c.sizes, 0);
    FastWorkspace workspace(c.sizes);
    TickByTickModel plain(c.sizes, 0);
    for (int i = 0; i < c.sizes.timelines; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        // Out of the way: born after the generation, far apart.
        Tick b = c.sizes.ticksPerGeneration + 2 * i;
        Tick d = b + 1;
        if (slot < c.timelines.size())
            std::tie(b, d) = c.timelines[slot];
        fast.Current().birth[slot] = plain.birth[slot] = b;
        fast.Current().death[slot] = plain.death[slot] = d;
    }
    ExpectSameGeneration(fast, workspace, plain, c.name);
}

// `events` timelines born living three ticks apart, then timelines dead
// into them: one before the first event, two into one event, one into each
// of two others, one between the last two, and one at the last event, which
// passes nowhere.
std::vector<std::pair<Tick, Tick>> EventsWithPassings(int events)
{
    std::vector<std::pair<Tick, Tick>> timelines;
    for (int k = 0; k < events; ++k)
        timelines.emplace_back(10 + 3 * k, 700 + k);
    const Tick lastEvent = 10 + 3 * (events - 1);
    for (const Tick death : {5, 20, 21, 40, 60, lastEvent - 2, lastEvent})
        timelines.emplace_back(-100 - death, death);
    return timelines;
}

INSTANTIATE_TEST_SUITE_P(Table, HandMadeAtOtherSizes,
    ::testing::Values(
        // A generation of 1,000 ticks carries a death at 1 to -999: a time, not "nothing".
        SizedHandCase {"carried_death_of_minus_999_passes", {10, 900, 1000},
            {{-1200, -999}, {5, 40}, {-999, 20}}},
        SizedHandCase {"birth_of_minus_999_lives", {10, 900, 1000}, {{-999, 30}, {10, 50}}},
        SizedHandCase {"dead_far_below_pass_at_the_first_event", {10, 900, 5000},
            {{-9000, -6000}, {-7000, -5001}, {100, 200}}},
        SizedHandCase {"no_event_carries_every_dead_timeline", {10, 900, 1000},
            {{-3000, -2000}, {-1500, -999}, {-5, -1}}},
        SizedHandCase {"living_at_zero_without_event_sets_the_bar", {10, 900, 1000},
            {{-3000, -2000}, {-500, 400}, {-1500, -999}}},
        SizedHandCase {
            "reversed_pair_inside_the_generation", {10, 50, 600}, {{49, 48}, {10, 30}, {60, 70}}},
        SizedHandCase {"sixty_three_events", {80, 900, 600}, EventsWithPassings(63)},
        SizedHandCase {"sixty_four_events", {80, 900, 600}, EventsWithPassings(64)},
        SizedHandCase {
            "sixty_four_events_in_a_long_generation", {80, 900, 20000}, EventsWithPassings(64)},
        SizedHandCase {
            "sixty_three_events_in_a_long_generation", {80, 900, 20000}, EventsWithPassings(63)},
        SizedHandCase {"events_past_the_first_word_of_words", {12, 100000, 100000},
            {{5000, 90000}, {70000, 70001}, {60000, 80000}, {69000, 69500}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The duplicate removal alone against the plain one, for each way of
// keeping which slots hold a time (a word of bits up to 64 timelines, lists
// beyond) and on both sides of the change: populations that come out unique
// at once, after chains of nudges, or still coinciding after 100 passes,
// with times at the top of the range, above it, and below the table (carried
// over more than twice), crowded there too.
struct RemoverCase
{
    const char* name;
    ModelSizes sizes;
    int populations;
};

class RemoverAtOtherSizes : public ::testing::TestWithParam<RemoverCase>
{
};

TEST_P(RemoverAtOtherSizes, MatchesThePlainRemoval)
{
    const RemoverCase& c = GetParam();
    const int slots = c.sizes.timelines;
    const Tick range = c.sizes.freshTimes;
    const Tick belowTheTable = -2 * c.sizes.ticksPerGeneration - 1;
    std::mt19937_64 gen(7);
    const auto within = [&](Tick lowest, Tick count) {
        return lowest + static_cast<Tick>(gen() % static_cast<std::uint64_t>(count));
    };
    DuplicateRemover remover(c.sizes);
    int failures = 0;
    for (int n = 0; n < c.populations; ++n) {
        std::vector<Tick> birth(static_cast<std::size_t>(slots)), death(birth.size());
        const int mode = n % 7;
        for (std::size_t i = 0; i < birth.size(); ++i) {
            for (Tick* time : {&birth[i], &death[i]}) {
                switch (mode) {
                case 0: // fresh draws
                    *time = within(0, range);
                    break;
                case 1: // crowded at the top: most fail after 100 passes
                    *time = within(range - slots * 4 / 5, slots * 4 / 5);
                    break;
                case 2: // long chains of nudges up from the bottom
                    *time = within(0, slots);
                    break;
                case 3: // carried times, and a few at the top
                    *time = gen() % 8 == 0 ? within(range - 2, 2)
                                           : within(belowTheTable + 1, range - belowTheTable - 1);
                    break;
                case 4: // some below the table or at its bottom, coinciding there too
                    *time = gen() % 3 == 0
                        ? within(belowTheTable - 2, 4) - (gen() % 2 == 0 ? 0 : 5000)
                        : within(0, range);
                    break;
                case 5: // some above the range, as only populations made by hand are
                    *time = gen() % 4 == 0 ? within(range, 3) : within(0, range);
                    break;
                default: // crowded far below the table: chains of nudges there, pass after pass
                    *time = within(belowTheTable - 100000, 2);
                    break;
                }
            }
        }
        std::vector<Tick> plainBirth = birth, plainDeath = death;
        const bool expected = PlainRemoveDuplicates(plainBirth, plainDeath, range - 1);
        const std::string where = std::string(c.name) + " population " + std::to_string(n);
        ASSERT_EQ(remover.Remove(birth, death), expected) << where;
        ASSERT_EQ(birth, plainBirth) << where;
        ASSERT_EQ(death, plainDeath) << where;
        failures += expected ? 0 : 1;
    }
    EXPECT_GT(failures, 0); // the 100-pass limit was reached
}

INSTANTIATE_TEST_SUITE_P(Table, RemoverAtOtherSizes,
    ::testing::Values(RemoverCase {"smallest", {5, 50, 50}, 3000},
        RemoverCase {"one_word_of_slots", {64, 900, 600}, 2000},
        RemoverCase {"past_one_word_of_slots", {65, 900, 600}, 2000},
        RemoverCase {"long_generation", {30, 2000, 5000}, 2000},
        RemoverCase {"many_timelines", {500, 5000, 600}, 30}),
    [](const auto& info) { return std::string(info.param.name); });

// A range too crowded to fill: 1000 fresh times for 500 timelines leave no
// room for the nudges, so a set-up gives up after whole rounds of attempts
// and says so, rather than trying on for ever; the run is left as it was
// for the caller to report. A range with a little room fills.
TEST(CrowdedSetUp, GivesUpAfterItsAttemptsAndSaysWhy)
{
    const ModelSizes crowded {500, 1000, 600};
    FastRun run(crowded, 7);
    FastWorkspace workspace(crowded);
    try {
        run.SetUpGeneration(workspace, 50);
        FAIL() << "a population of 500 timelines was built from 1000 fresh times";
    } catch (const SetUpFailed& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("500 timelines"), std::string::npos) << message;
        EXPECT_NE(message.find("in 60 attempts"), std::string::npos) << message;
        EXPECT_NE(message.find("(1000)"), std::string::npos) << message;
    }
    EXPECT_LE(FastRun::MostSetUpAttempts(crowded), 10'000);

    const ModelSizes roomy {500, 1200, 600};
    FastRun fills(roomy, 7);
    FastWorkspace roomyWorkspace(roomy);
    EXPECT_LT(fills.SetUpGeneration(roomyWorkspace), FastRun::MostSetUpAttempts(roomy));
}

} // namespace
