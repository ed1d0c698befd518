// SPDX-License-Identifier: GPL-3.0-or-later
// The checkpoint of a study stopped half-way: its encoding reads back as the
// state it was made from and encodes to the same bytes again, and one of
// another study, format or content is refused saying why.
#include "Checkpoint.h"

#include <atomic>
#include <gtest/gtest.h>

#include "Checksum.h"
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

} // namespace
