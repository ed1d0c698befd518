// SPDX-License-Identifier: GPL-3.0-or-later
// Every record reads back as it was written, and a damaged one is refused
// naming what does not read.
#include <gtest/gtest.h>

#include "ExperimentRecord.h"
#include "RunRecord.h"

namespace {

// The seed is 2^63 + 5 = 9223372036854775813. Doubles of that size lie 2048 apart, so a detour
// through one would bring back 9223372036854775808 and the comparison would fail.
Experiment Swept()
{
    Experiment e;
    e.timelines = {20, 30, 40};
    e.generations = {100, 1000};
    e.runs = 7;
    e.seed = (std::uint64_t {1} << 63) + 5; // beyond what a double holds
    return e;
}

Experiment WithRule()
{
    Experiment e = Swept();
    e.untilHalfWidth = 0.0125;
    e.maxRuns = 70;
    return e;
}

// Sets a generator seed and the clock flag but leaves `seed` alone, so that the record has to
// carry all three apart.
Experiment Replay()
{
    Experiment e;
    e.generatorSeed = 123456789;
    e.seedFromClock = true;
    return e;
}

TEST(ExperimentRecord, ReadsBackAsItWasWritten)
{
    // Between them the four cover each optional member both unset and set: no rule and a rule, no
    // generator seed and one.
    for (const Experiment& e : {Experiment {}, Swept(), WithRule(), Replay()}) {
        const Json json = e;
        EXPECT_EQ(json.get<Experiment>(), e) << json.dump();
    }
    const Shard shard {3, 8};
    EXPECT_EQ(Json(shard).get<Shard>(), shard);
}

TEST(ExperimentRecord, IsTheReportsObject)
{
    const Json json = Replay();
    // The comparison is of text, so the order of the members counts as much as their values, and a
    // member that is renamed, moved or added fails here. An unset rule is written as null, not
    // left out.
    EXPECT_EQ(json.dump(),
        R"({"timelines":[50],"range":[900],"ticks":[600],"generations":[1000],"runs":1,)"
        R"("seed":0,"seed_text":"0","seed_from_clock":true,"generator_seed":123456789,)"
        R"("generator_seed_text":"123456789","until_halfwidth":null,"max_runs":null})");
}

TEST(ExperimentRecord, RefusesWhatDoesNotRead)
{
    const struct
    {
        const char* member;
        Json value;
        const char* message;
    } cases[] = {
        {"runs", -3, "'runs' is negative"},
        {"runs", "7", "'runs' is missing or not a whole number"},
        {"timelines", Json::array(), "'timelines' has no values"},
        {"range", Json {900, -1}, "a value of 'range' is not a whole number"},
        {"seed_from_clock", 1, "'seed_from_clock' is missing or not true or false"},
        {"until_halfwidth", "small", "'until_halfwidth' is missing or not a number"},
    };
    // Each case spoils one member of an experiment that otherwise reads, so the message can only
    // come from that member. In 'range' the 900 is good and the -1 after it must still be found.
    for (const auto& c : cases) {
        Json json = Swept();
        json[c.member] = c.value;
        try {
            json.get<Experiment>();
            ADD_FAILURE() << c.member << " read";
        } catch (const RecordDamaged& damaged) {
            EXPECT_EQ(std::string(damaged.what()), c.message);
        }
    }
    // An index may not exceed the count: shard 4 of 3 is refused.
    Json shard = Shard {2, 3};
    shard["index"] = 4;
    EXPECT_THROW(shard.get<Shard>(), RecordDamaged);
}

TEST(RunRecord, ReadsBackAsItWasWritten)
{
    // The values sit where a narrower type or shorter text would lose them: 2^40 events do not fit
    // 32 bits, and 3.0000002F is the next float above 3, which seven significant digits would turn
    // into 3.
    RunResult r;
    r.id = {2, 17, std::uint64_t {1} << 60};
    r.generations = 5000;
    r.events = 1LL << 40;
    r.attempts = 5100;
    r.saturatedAt = 4000;
    r.lastEventAt = 4999;
    r.statistics.vNumEventsTotal = 2147483647;
    r.statistics.vMergedRatioAvg = 3.0000002F;
    r.statistics.vPassedAvg = 1.1F;
    r.statistics.vNumPassagesTotal = 3;
    r.statistics.vUnitaryTotal = 1;
    EXPECT_EQ(Json(r).get<RunResult>(), r);
    // A run in which nothing has happened writes null for what it has not reached or computed, and
    // null must read back as the default.
    RunResult fresh;
    const Json json = fresh;
    EXPECT_TRUE(json["saturated_at"].is_null());
    EXPECT_TRUE(json["last_event_generation"].is_null());
    EXPECT_TRUE(json["statistics"]["vNRpercentage"].is_null());
    EXPECT_EQ(json.get<RunResult>(), fresh);
}

TEST(RunRecord, RefusesAStatisticThatIsNotANumber)
{
    Json json = RunResult {};
    json["statistics"]["vUnitaryTotal"] = 1.5;
    EXPECT_THROW(json.get<RunResult>(), RecordDamaged);
    json["statistics"].erase("vUnitaryTotal");
    EXPECT_THROW(json.get<RunResult>(), RecordDamaged);
}

} // namespace
