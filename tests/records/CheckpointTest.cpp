// SPDX-License-Identifier: GPL-3.0-or-later
// The checkpoint of a study stopped half-way: its encoding reads back as the
// state it was made from and encodes to the same bytes again, and one of
// another study, format or content is refused saying why.
#include "Checkpoint.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>

#include "Checksum.h"
#include "RecordFields.h"
#include "Study.h"

namespace {

// Keeps the state the study hands over last, stopping it after some rows.
class StopHalfWay : public StudyObserver
{
public:
    bool StopRequested() const override { return stop_.load(); }
    bool Row(const RunId&, std::int64_t, const RunStatistics&, const GenerationCounts&) override
    {
        stop_ = ++rows_ >= 700;
        return true;
    }
    void Checkpoint(const StudyState& state) override { last = state; }

    StudyState last;

private:
    std::atomic<bool> stop_ {false};
    std::size_t rows_ = 0;
};

CheckpointKey Key()
{
    CheckpointKey key;
    key.experiment.timelines = {25};
    key.experiment.range = {400};
    key.experiment.ticks = {300};
    key.experiment.generations = {3000};
    key.experiment.runs = 3;
    key.experiment.seed = 21;
    key.format = "csv";
    key.perGeneration = true;
    key.plot = true;
    return key;
}

// A study's state with runs finished, under way and not begun, rows held
// and plot samples waiting.
CheckpointContents HalfWay()
{
    CheckpointContents contents;
    contents.key = Key();
    StudySettings settings;
    settings.threads = 2;
    settings.perGeneration = true;
    settings.convergence = true;
    settings.checkpoints = true;
    StopHalfWay observer;
    RunStudy(contents.key.experiment, settings, observer);
    contents.study = observer.last;
    contents.rowsWritten = 700;
    contents.output = {123456, 0xDEADBEEF};
    return contents;
}

std::vector<Point> PointsOf(const CheckpointKey& key)
{
    return Points(key.experiment);
}

TEST(Checkpoint, ReadsBackAsTheStateAndEncodesToTheSameBytes)
{
    const CheckpointContents contents = HalfWay();
    ASSERT_FALSE(contents.study.current.slots.empty());
    ASSERT_TRUE(contents.study.current.slots.front().running.has_value());
    const std::string bytes = EncodeCheckpoint(contents);
    std::string error;
    const auto decoded = DecodeCheckpoint(bytes, Key(), PointsOf(Key()), error);
    ASSERT_TRUE(decoded.has_value()) << error;
    EXPECT_EQ(*decoded, contents);
    EXPECT_EQ(EncodeCheckpoint(*decoded), bytes);
}

// The key a study resumes with, and the refusal's reason.
struct OtherKey
{
    const char* name;
    void (*change)(CheckpointKey& key);
    const char* message;
};

class ACheckpointOfAnotherStudy : public ::testing::TestWithParam<OtherKey>
{
};

TEST_P(ACheckpointOfAnotherStudy, IsRefusedNamingTheFirstDifference)
{
    const std::string bytes = EncodeCheckpoint(HalfWay());
    CheckpointKey key = Key();
    GetParam().change(key);
    std::string error;
    EXPECT_FALSE(DecodeCheckpoint(bytes, key, PointsOf(key), error).has_value());
    EXPECT_EQ(error, std::string("is of another study: it was made with ") + GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Table, ACheckpointOfAnotherStudy,
    ::testing::Values(OtherKey {"more_runs", [](CheckpointKey& k) { k.experiment.runs = 4; },
                          "--runs 3, not --runs 4"},
        OtherKey {"a_sweep",
            [](CheckpointKey& k) {
                k.experiment.generations = {3000, 4000};
            },
            "--generations 3000, not --generations 3000,4000"},
        OtherKey {"a_rule",
            [](CheckpointKey& k) {
                k.experiment.untilHalfWidth = 0.01;
                k.experiment.maxRuns = 30;
            },
            "no --until-halfwidth, not --until-halfwidth 0.01"},
        OtherKey {"a_shard",
            [](CheckpointKey& k) {
                k.experiment.shard = Shard {1, 2};
            },
            "no --shard, not --shard 1/2"},
        OtherKey {"another_format", [](CheckpointKey& k) { k.format = "json"; },
            "--format csv, not --format json"},
        OtherKey {
            "every_other_row", [](CheckpointKey& k) { k.every = 2; }, "no --every, not --every 2"},
        OtherKey {"no_plot", [](CheckpointKey& k) { k.plot = false; }, "--plot, not no --plot"}),
    [](const auto& info) { return std::string(info.param.name); });

// The bytes with the CRC-32 made right again, as a writer would leave them.
void Seal(std::string& bytes)
{
    Checksum checksum;
    checksum.Add(std::string_view(bytes).substr(0, bytes.size() - 4));
    const std::uint32_t value = checksum.Value();
    for (std::size_t k = 0; k < 4; ++k)
        bytes[bytes.size() - 4 + k] = static_cast<char>((value >> (8 * k)) & 0xFF);
}

TEST(Checkpoint, RefusesAnEarlierFormatAndContentsThatDoNotRead)
{
    const std::string good = EncodeCheckpoint(HalfWay());
    std::string error;
    std::string earlier = good;
    earlier[23] = 2; // the format, after the magic
    EXPECT_FALSE(DecodeCheckpoint(earlier, Key(), PointsOf(Key()), error));
    EXPECT_EQ(error, "is in checkpoint format 2, which this version does not read");

    // The CBOR cut short inside, the frame sealed again.
    const std::size_t body = 23 + 4 + 8 + 8 + std::string(ZELCALC_VERSION).size() + 4;
    std::string cut = good.substr(0, body + (good.size() - body - 4) / 2) + "SEAL";
    const std::uint64_t length = cut.size();
    for (std::size_t k = 0; k < 8; ++k)
        cut[27 + k] = static_cast<char>((length >> (8 * k)) & 0xFF);
    Seal(cut);
    EXPECT_FALSE(DecodeCheckpoint(cut, Key(), PointsOf(Key()), error));
    EXPECT_EQ(error, "is damaged: its contents do not read as a study's state");

    // A state whose populations are not of the points' sizes.
    std::vector<Point> points = PointsOf(Key());
    points.front().sizes.timelines = 30;
    EXPECT_FALSE(DecodeCheckpoint(good, Key(), points, error));
    EXPECT_EQ(error, "is damaged: its contents do not read as a study's state");
}

// --- forged contents, with the frame sealed again ---

// The checkpoint's CBOR after the frame's header, edited by `edit`, in a
// frame with its length and checksum made right: what another program, or
// a damage before the checksum was taken, leaves.
std::string Forged(const std::string& good, const std::function<void(Json&)>& edit)
{
    const std::size_t body = 23 + 4 + 8 + 8 + std::string(ZELCALC_VERSION).size() + 4;
    Json contents = Json::from_cbor(good.substr(body, good.size() - body - 4));
    edit(contents);
    std::string bytes = good.substr(0, body);
    Json::to_cbor(contents, bytes);
    bytes += "SEAL";
    const std::uint64_t length = bytes.size();
    for (std::size_t k = 0; k < 8; ++k)
        bytes[27 + k] = static_cast<char>((length >> (8 * k)) & 0xFF);
    Seal(bytes);
    return bytes;
}

// The first slot's run under way, with its plot samples.
Json& Running(Json& contents)
{
    return contents["state"]["slots"][0]["running"];
}
// A row held in the first slot, as one of the run's generations can leave
// it: 3 events, 1 of them ex nihilo, 1 of the 2 passages unitary, 3 passed.
Json& HeldRow(Json& contents)
{
    Json& run = Running(contents);
    Json& held = contents["state"]["slots"][0]["held"];
    held.push_back({{"generation", run["result"]["generations"]},
        {"statistics", run["result"]["statistics"]}, {"counts", {3, 1, 1, 3}}});
    return held.back();
}
// A carried timeline of the run under way, its times as they are.
Json& Carrying(Json& contents)
{
    Json& population = Running(contents)["population"];
    population["carried"][0] = 1;
    return population;
}

constexpr double Infinity = std::numeric_limits<double>::infinity();

struct ForgedField
{
    const char* name;
    void (*forge)(Json& contents);
    // After "is damaged: "; "" for a state that does not read, nullptr for
    // one within its limits.
    const char* message;
};

class AForgedCheckpoint : public ::testing::TestWithParam<ForgedField>
{
};

TEST_P(AForgedCheckpoint, IsRefusedBeforeAnythingRuns)
{
    static const std::string good = EncodeCheckpoint(HalfWay());
    const std::string forged = Forged(good, GetParam().forge);
    std::string error;
    const bool read = DecodeCheckpoint(forged, Key(), PointsOf(Key()), error).has_value();
    if (GetParam().message == nullptr) {
        EXPECT_TRUE(read) << error;
        return;
    }
    EXPECT_FALSE(read);
    const std::string message = GetParam().message;
    EXPECT_EQ(error,
        "is damaged: "
            + (message.empty() ? "its contents do not read as a study's state" : message));
}

// The fixture's runs are under way, run 0 at generation 1,024 of 3,000, on
// 25 timelines, a range of 400 and 300 ticks.
INSTANTIATE_TEST_SUITE_P(Table, AForgedCheckpoint,
    ::testing::Values(
        ForgedField {"a_held_row_within_its_limits", [](Json& c) { HeldRow(c); }, nullptr},
        ForgedField {"a_running_event_count_of_2_63_minus_1",
            [](Json& c) { Running(c)["result"]["events"] = INT64_MAX; },
            "run 0 of point 0: an event count of 9223372036854775807, not within 0 .. 25600"},
        ForgedField {"a_carried_death_time_of_2_31_minus_1",
            [](Json& c) { Carrying(c)["carried_death"][0] = INT32_MAX; },
            "run 0 of point 0: a carried death time of 2147483647, not within -307200 .. 99"},
        ForgedField {"a_carried_birth_time_of_the_lowest_32_bit_number",
            [](Json& c) { Carrying(c)["carried_birth"][0] = INT32_MIN; },
            "run 0 of point 0: a carried birth time of -2147483648, not within -307200 .. 99"},
        ForgedField {"a_carried_death_time_past_the_next_generation",
            [](Json& c) { Carrying(c)["carried_death"][0] = 100; },
            "run 0 of point 0: a carried death time of 100, not within -307200 .. 99"},
        ForgedField {"a_death_time_past_the_range",
            [](Json& c) { Running(c)["population"]["death"][0] = 400; },
            "run 0 of point 0: a death time of 400, not within -307200 .. 399"},
        ForgedField {"a_time_beyond_32_bits",
            [](Json& c) { Running(c)["population"]["birth"][0] = 4294967296; }, ""},
        ForgedField {"a_carried_mark_of_256",
            [](Json& c) { Running(c)["population"]["carried"][0] = 256; }, ""},
        ForgedField {"a_carried_mark_of_minus_1",
            [](Json& c) { Running(c)["population"]["carried"][0] = -1; }, ""},
        ForgedField {
            "a_carried_mark_of_2", [](Json& c) { Running(c)["population"]["carried"][0] = 2; }, ""},
        ForgedField {"a_held_row_event_count_of_2_31",
            [](Json& c) { HeldRow(c)["counts"][0] = 2147483648; }, ""},
        ForgedField {"a_held_row_of_more_events_than_timelines",
            [](Json& c) { HeldRow(c)["counts"][0] = 26; },
            "slot 0: a row's event count of 26, not within 0 .. 25"},
        ForgedField {"a_held_row_of_more_ex_nihilo_events_than_events",
            [](Json& c) { HeldRow(c)["counts"][1] = 4; },
            "slot 0: a row's ex nihilo count of 4, not within 0 .. 3"},
        ForgedField {"a_held_row_of_generation_0", [](Json& c) { HeldRow(c)["generation"] = 0; },
            "slot 0: a row's generation of 0, not within 1 .. 3000"},
        ForgedField {"a_negative_counter",
            [](Json& c) { Running(c)["result"]["statistics"]["vUnitaryTotal"] = -1540; },
            "run 0 of point 0: a vUnitaryTotal of -1540"},
        ForgedField {"no_set_up_attempts", [](Json& c) { Running(c)["result"]["attempts"] = 0; },
            "run 0 of point 0: a set-up attempt count of 0, not within 1024 .. 81940480"},
        ForgedField {"saturated_after_its_last_generation",
            [](Json& c) { Running(c)["result"]["saturated_at"] = 1025; },
            "run 0 of point 0: a first saturated generation of 1025, not within 0 .. 1024"},
        ForgedField {"more_events_counted_than_events",
            [](Json& c) {
                Json& run = Running(c)["result"];
                run["events"] = 100;
                run["last_event_generation"] = 1000;
                run["statistics"]["vNumEventsTotal"] = 101;
            },
            "run 0 of point 0: an events counter of 101, not within 0 .. 100"},
        ForgedField {"an_infinite_average",
            [](Json& c) { Running(c)["result"]["statistics"]["vPassedAvg"] = Infinity; },
            "run 0 of point 0: a vPassedAvg of inf"},
        ForgedField {"a_plot_sample_of_infinity",
            [](Json& c) { Running(c)["samples"][0]["statistics"]["vMergedRatioAvg"] = Infinity; },
            "run 0 of point 0: a vMergedRatioAvg of inf"},
        ForgedField {"a_plot_sample_not_a_number",
            [](Json& c) { Running(c)["samples"][0]["statistics"]["vNRpercentage"] = std::nan(""); },
            "run 0 of point 0: a vNRpercentage of nan"},
        ForgedField {"a_plot_sample_after_the_last_generation",
            [](Json& c) { Running(c)["samples"][0]["generation"] = 1025; },
            "run 0 of point 0: a plot sample's generation of 1025, not within 1 .. 1024"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
