// SPDX-License-Identifier: GPL-3.0-or-later
// Studies in parts: shards merged, checkpoints resumed after any number of
// stops, a stopping rule, thinned per-generation rows. Every way of taking a
// study apart must give, byte for byte, the outputs of the study run at once.
#include <boost/crc.hpp>
#include <cstring>
#include <nlohmann/json.hpp>
#include <random>

#include "Checkpoint.h"
#include "ProgramFixture.h"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// --- shards and merge ---

struct ShardCase
{
    const char* name;
    const char* study;
    const char* shardOnly; // options of the shards alone
    int shards;
};

class ShardsMerged : public Program, public ::testing::WithParamInterface<ShardCase>
{
};

TEST_P(ShardsMerged, GiveTheReportOfOneInvocationByteForByte)
{
    const ShardCase& c = GetParam();
    std::string files;
    // Named last shard first: the order of the files does not matter.
    for (int k = c.shards; k >= 1; --k) {
        const std::string file = InDir("shard" + std::to_string(k) + ".json");
        const std::string shard = std::to_string(k) + "/" + std::to_string(c.shards);
        const Result r = Run(std::string(c.study) + " " + c.shardOnly
                + " --threads 2 --format json --shard " + shard,
            ">'" + file + "'");
        ASSERT_EQ(r.status, 0) << r.err;
        const Json part = Json::parse(ReadFile(file));
        EXPECT_EQ(part["shard"]["index"], k);
        EXPECT_EQ(part["shard"]["count"], c.shards);
        ASSERT_FALSE(part["run_results"].empty());
        for (const Json& run : part["run_results"])
            EXPECT_EQ(run["run"].get<int>() % c.shards, k - 1) << shard;
        files += " '" + file + "'";
    }
    for (const char* format : {"text", "json", "csv"}) {
        const Result whole = Run(std::string(c.study) + " --threads 3 --format " + format);
        const Result merged = Run("merge" + files + " --format " + format);
        ASSERT_EQ(whole.status, 0) << whole.err;
        ASSERT_EQ(merged.status, 0) << merged.err;
        EXPECT_EQ(merged.out, whole.out) << format;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ShardsMerged,
    ::testing::Values(ShardCase {"one_point", "--runs 7 --generations 400 --seed 11", "", 3},
        ShardCase {"a_sweep",
            "--runs 5 --generations 150,300 --timelines 20,50 --range 1000 --seed 4", "", 4},
        // The merged report is the summary: the rows stay in the shards.
        ShardCase {"shards_with_rows", "--runs 4 --generations 200 --seed 2",
            "--per-generation --every 10", 2},
        ShardCase {"a_shard_of_one_run", "--runs 3 --generations 100 --seed 8", "", 3}),
    [](const auto& info) { return std::string(info.param.name); });

// Result files that are not of one study, or do not make a whole one, are
// refused in one line with status 2 and nothing on standard output.
struct RefusalCase
{
    const char* name;
    const char* first; // the study written to DIR/a.json
    const char* second; // to DIR/b.json, if any
    const char* edit; // "from|to" in DIR/b.json
    const char* merge; // the command line of the merge
    const char* message; // after "zelcalc-sim: "; a final '*' matches any rest
};

class MergeRefuses : public Program, public ::testing::WithParamInterface<RefusalCase>
{
protected:
    std::string Expand(const std::string& text) const
    {
        return WithDir(Replaced(text, "VERSION", ZELCALC_VERSION));
    }
};

TEST_P(MergeRefuses, OneLineAndStatusTwo)
{
    const RefusalCase& c = GetParam();
    // A case's own --generations or --format stands instead of the common one.
    const auto study = [](const std::string& options) {
        std::string args = options + " --threads 2";
        for (const char* common : {"--generations 50", "--format json"}) {
            const std::string option = std::string(common).substr(0, std::strcspn(common, " "));
            if (options.find(option) == std::string::npos)
                args += " " + std::string(common);
        }
        return args;
    };
    ASSERT_EQ(Run(study(c.first), ">" + InDir("a.json")).status, 0);
    if (*c.second != '\0') {
        ASSERT_EQ(Run(study(c.second), ">" + InDir("b.json")).status, 0);
    }
    if (*c.edit != '\0') {
        const std::string edit = Expand(c.edit);
        const auto bar = edit.find('|');
        const std::string b = ReadFile(Dir() / "b.json");
        const auto at = b.find(edit.substr(0, bar));
        ASSERT_NE(at, std::string::npos) << edit;
        WriteFile(Dir() / "b.json", b.substr(0, at) + edit.substr(bar + 1) + b.substr(at + bar));
    }
    const Result r = Run(Expand(c.merge));
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty());
    const std::string message = "zelcalc-sim: " + Expand(c.message);
    if (message.back() == '*')
        EXPECT_EQ(r.err.rfind(message.substr(0, message.size() - 1), 0), 0U) << r.err;
    else
        EXPECT_EQ(r.err, message + "\n");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

constexpr const char* Both = "merge DIR/a.json DIR/b.json";

INSTANTIATE_TEST_SUITE_P(Table, MergeRefuses,
    ::testing::Values(
        RefusalCase {"another_seed", "--runs 4 --seed 1 --shard 1/2",
            "--runs 4 --seed 2 --shard 2/2", "", Both,
            "merge: 'DIR/b.json' is of another study than 'DIR/a.json': it was made with "
            "--seed 2, not --seed 1"},
        RefusalCase {"other_generations", "--runs 4 --seed 1 --shard 1/2",
            "--runs 4 --seed 1 --shard 2/2 --generations 60", "", Both,
            "merge: 'DIR/b.json' is of another study than 'DIR/a.json': it was made with "
            "--generations 60, not --generations 50"},
        RefusalCase {"other_sizes", "--runs 4 --seed 1 --shard 1/2",
            "--runs 4 --seed 1 --shard 2/2 --timelines 40", "", Both,
            "merge: 'DIR/b.json' is of another study than 'DIR/a.json': it was made with "
            "--timelines 40, not --timelines 50"},
        RefusalCase {"other_runs", "--runs 4 --seed 1 --shard 1/2", "--runs 6 --seed 1 --shard 2/2",
            "", Both,
            "merge: 'DIR/b.json' is of another study than 'DIR/a.json': it was made with "
            "--runs 6, not --runs 4"},
        RefusalCase {"a_run_in_two_shards", "--runs 4 --seed 1 --shard 1/2",
            "--runs 4 --seed 1 --shard 3/4", "", Both,
            "merge: run 2 is in both 'DIR/a.json' and 'DIR/b.json'"},
        RefusalCase {"the_same_file_twice", "--runs 4 --seed 1 --shard 2/2", "", "",
            "merge DIR/a.json DIR/a.json", "merge: run 1 is in both 'DIR/a.json' and 'DIR/a.json'"},
        RefusalCase {"runs_missing", "--runs 4 --seed 1 --shard 1/2", "", "", "merge DIR/a.json",
            "merge: shard 2 of 2 is missing (--allow-missing merges without them)"},
        RefusalCase {"a_run_missing_in_a_sweep", "--runs 2 --seed 1 --timelines 20,30 --shard 1/2",
            "", "", "merge DIR/a.json",
            "merge: shard 2 of 2 is missing (--allow-missing merges without them)"},
        RefusalCase {"another_version", "--runs 2 --seed 1 --shard 1/2",
            "--runs 2 --seed 1 --shard 2/2", "\"version\": \"VERSION\"|\"version\": \"0.0.1\"",
            Both,
            "merge: 'DIR/b.json' was made by zelcalc-sim 0.0.1, not by this version (VERSION)"},
        RefusalCase {"another_model", "--runs 2 --seed 1 --shard 1/2",
            "--runs 2 --seed 1 --shard 2/2", "\"model_version\": 1|\"model_version\": 2", Both,
            "merge: 'DIR/b.json' follows version 2 of the model's rules, not 1 as this version "
            "does"},
        RefusalCase {"a_run_that_is_not_the_studys", "--runs 2 --seed 1 --shard 1/2",
            "--runs 2 --seed 1 --shard 2/2", "\"run\": 1,|\"run\": 0,", Both,
            "merge: 'DIR/b.json' is damaged: it holds run 0, which is not of its shard 2/2"},
        RefusalCase {"a_text_report", "--runs 2 --seed 1 --shard 1/2",
            "--runs 2 --seed 1 --shard 2/2 --format text", "", Both,
            "merge: 'DIR/b.json' is not a zelcalc-sim JSON report (shards are merged from "
            "--format json)"},
        RefusalCase {"a_file_missing", "--runs 2 --seed 1", "", "",
            "merge DIR/a.json DIR/none.json",
            "merge: cannot read 'DIR/none.json': No such file or directory"},
        RefusalCase {"no_file", "--runs 2 --seed 1", "", "", "merge --format csv",
            "merge: needs the result files (JSON) to merge"},
        RefusalCase {"a_study_option_before", "--runs 2 --seed 1", "", "",
            "--runs 3 merge DIR/a.json",
            "merge: takes --format, --allow-missing and result files, not '--runs'"},
        RefusalCase {"an_unknown_option", "--runs 2 --seed 1", "", "",
            "merge DIR/a.json --threads 2",
            "merge: unknown option: '--threads' (see merge --help)"},
        RefusalCase {"a_bad_format", "--runs 2 --seed 1", "", "", "merge --format xml DIR/a.json",
            "--format: must be text, json or csv: 'xml'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Program, MissingRunsAllowedAreNamedAndLeftOut)
{
    const std::string study = "--runs 4 --generations 200 --seed 6 --format json";
    ASSERT_EQ(Run(study + " --shard 1/2", ">" + InDir("a.json")).status, 0);
    const Result text = Run("merge --allow-missing " + InDir("a.json"));
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(
        text.out.find("\nmissing:      runs 1, 3, left out of the merge\n"), std::string::npos)
        << text.out;
    EXPECT_EQ(text.err, "zelcalc-sim: merge: merged without runs 1, 3\n");
    const Result json = Run("merge --allow-missing --format json " + InDir("a.json"));
    const Json merged = Json::parse(json.out);
    EXPECT_EQ(merged["missing_runs"], Json::parse(R"([{"point": 0, "run": 1},
                                                      {"point": 0, "run": 3}])"));
    // The intervals and tests are those of the runs there are.
    const Json shard = Json::parse(ReadFile(Dir() / "a.json"));
    EXPECT_EQ(merged["points"], shard["points"]);
    EXPECT_EQ(merged["run_results"], shard["run_results"]);
    EXPECT_TRUE(merged["shard"].is_null());
    const Result help = Run("merge --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: zelcalc-sim merge", 0), 0U) << help.out;
}

// A folder stands for the reports in it: merged as the files are, any other
// file refused by name, and the shards that no file is named in one line.
TEST_F(Program, MergesTheReportsOfAFolder)
{
    const std::string study = "--runs 5 --generations 80 --seed 9 --format json";
    fs::create_directories(Dir() / "parts");
    std::string files;
    for (int k = 1; k <= 3; ++k) {
        const std::string file = InDir("parts/shard-" + std::to_string(k) + ".json");
        ASSERT_EQ(Run(study + " --shard " + std::to_string(k) + "/3", ">" + file).status, 0);
        files += " " + file;
    }
    const Result merged = Run("merge" + files);
    ASSERT_EQ(merged.status, 0) << merged.err;
    const Result folder = Run("merge " + InDir("parts"));
    EXPECT_EQ(folder.status, 0) << folder.err;
    EXPECT_EQ(folder.out, merged.out);

    WriteFile(Dir() / "parts" / "joblog", "Seq\tHost\n");
    const Result other = Run("merge " + InDir("parts"));
    EXPECT_EQ(other.status, 2);
    EXPECT_EQ(other.err,
        "zelcalc-sim: merge: '" + InDir("parts/joblog")
            + "' is not a zelcalc-sim JSON report (shards are merged from --format json)\n");

    fs::remove(Dir() / "parts" / "joblog");
    fs::remove(Dir() / "parts" / "shard-2.json");
    const Result missing = Run("merge " + InDir("parts"));
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err,
        "zelcalc-sim: merge: shard 2 of 3 is missing (--allow-missing merges without them)\n");
}

// --- checkpoints ---

// A study stopped by SIGTERM at random moments, sometimes killed outright
// once a checkpoint is there, and resumed each time, ends with the outputs of
// the study that ran through.
struct ResumeCase
{
    const char* name;
    const char* study;
    bool plot;
};

class StoppedAndResumed : public Program, public ::testing::WithParamInterface<ResumeCase>
{
};

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

TEST_P(StoppedAndResumed, GivesTheOutputsOfAStudyThatRanThrough)
{
    const ResumeCase& c = GetParam();
    const std::string plot = c.plot ? " --plot " + InDir("whole.svg") : "";
    const Result whole = Run(std::string(c.study) + plot);
    ASSERT_EQ(whole.status, 0) << whole.err;

    const std::string checkpoint = InDir("study.ckpt");
    std::vector<std::string> args = Words(c.study);
    if (c.plot)
        args.insert(args.end(), {"--plot", InDir("resumed.svg")});
    args.insert(args.end(), {"--checkpoint-every", "0.05"});
    std::mt19937 random(20240611);
    int stops = 0;
    std::optional<int> status;
    for (int attempt = 0; attempt < 5 && status != 0; ++attempt) {
        std::vector<std::string> invocation = args;
        if (fs::exists(checkpoint))
            invocation.insert(invocation.end(), {"--resume", checkpoint});
        else
            invocation.insert(invocation.end(), {"--checkpoint", checkpoint});
        const pid_t pid = Start(invocation);
        // The third time without warning: only the last checkpoint is left.
        const int signal = attempt == 2 && fs::exists(checkpoint) ? SIGKILL : SIGTERM;
        const auto settle
            = std::chrono::milliseconds(std::uniform_int_distribution<int>(10, 120)(random));
        ASSERT_TRUE(WaitUntilCatching(pid, SIGTERM, settle));
        kill(pid, signal);
        status = WaitForExit(pid, 300s);
        ASSERT_TRUE(status.has_value());
        if (*status != 0) {
            EXPECT_EQ(*status, 128 + signal) << ReadFile(Err());
            ++stops;
        }
    }
    EXPECT_GE(stops, 1) << "the study was never interrupted";
    const pid_t last = Start({args.begin(), args.end()});
    kill(last, SIGKILL); // a start that dies at once leaves the checkpoint as it was
    WaitForExit(last, 300s);
    std::vector<std::string> finish = args;
    finish.insert(finish.end(), {"--resume", checkpoint});
    EXPECT_EQ(WaitForExit(Start(finish), 300s), std::optional<int>(0)) << ReadFile(Err());
    EXPECT_EQ(ReadFile(Out()), whole.out);
    if (c.plot) {
        EXPECT_EQ(ReadFile(Dir() / "resumed.svg"), ReadFile(Dir() / "whole.svg"));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StoppedAndResumed,
    ::testing::Values(ResumeCase {"json",
                          "--runs 4 --generations 150000 --seed 3 --threads 2 "
                          "--format json",
                          false},
        ResumeCase {"csv_rows_and_a_plot",
            "--runs 3 --generations 60000 --seed 5 --threads 2 --format csv --per-generation "
            "--every 9",
            true},
        ResumeCase {"json_rows_of_a_sweep",
            "--runs 2 --generations 40000,70000 --timelines 30,50 --seed 7 --threads 3 "
            "--format json --per-generation --every 50",
            false},
        ResumeCase {"a_stopping_rule",
            "--runs 3 --generations 20000 --seed 2 --threads 2 --until-halfwidth 0.001 "
            "--max-runs 30 --format text",
            true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Program, CheckpointsComeAtTheIntervalAndSurviveAKill)
{
    const std::vector<std::string> study
        = {"--runs", "2", "--generations", "1000000", "--seed", "4", "--threads", "2"};
    const std::string checkpoint = InDir("c.ckpt");
    std::vector<std::string> first = study;
    first.insert(first.end(), {"--checkpoint", checkpoint, "--checkpoint-every", "0.1"});
    // A checkpoint is written while the study goes on, with no signal.
    ASSERT_TRUE(KilledOnceWritten(first, checkpoint, 30s));
    std::vector<std::string> resumed = study;
    resumed.insert(resumed.end(), {"--resume", checkpoint});
    ASSERT_EQ(WaitForExit(Start(resumed), 300s), std::optional<int>(0)) << ReadFile(Err());
    // The resumed study did only what the checkpoint had not.
    const std::string told = ReadFile(Err());
    const long long done = std::stoll(told.substr(told.find(": ") + 2));
    EXPECT_GT(done, 0);
    EXPECT_LT(done, 2000000) << told;
    std::string args;
    for (const std::string& word : study)
        args += word + " ";
    EXPECT_EQ(ReadFile(Out()), Run(args).out);
}

// Whatever the interval (here the default minute), the first checkpoint
// comes within seconds of the start, while the study runs: a checkpoint of
// this study part of the way through, which a resume takes as it takes any
// other (that such a one resumes to the outputs of the study that ran
// through, the test above shows).
TEST_F(Program, TheFirstCheckpointComesEarly)
{
    // Far more than the wait takes: the study is killed long before its end.
    constexpr std::uint64_t Generations = 100'000'000;
    const std::string checkpoint = InDir("c.ckpt");
    ASSERT_TRUE(KilledOnceWritten({"--runs", "2", "--generations", std::to_string(Generations),
                                      "--seed", "6", "--threads", "2", "--checkpoint", checkpoint},
        checkpoint, 30s))
        << "30 s is half the default interval";

    Experiment study;
    study.runs = 2;
    study.generations = {Generations};
    study.seed = 6;
    std::string error;
    const std::optional<CheckpointContents> read
        = ReadCheckpoint(checkpoint, {study}, Points(study), error);
    ASSERT_TRUE(read.has_value()) << error;
    ASSERT_EQ(read->study.current.slots.size(), 2U);
    std::int64_t done = 0;
    for (const BatchState::Slot& slot : read->study.current.slots) {
        ASSERT_TRUE(slot.running.has_value());
        done += slot.running->result.generations;
    }
    EXPECT_GT(done, 0);
    EXPECT_LT(done, 2 * static_cast<std::int64_t>(Generations));
}

// A checkpoint that is damaged, cut short, of another version or of another
// study is refused in one line with status 2, and nothing is written:
// neither the checkpoint nor the report kept beside it changes, and no file
// is added.
struct DamageCase
{
    const char* name;
    bool rows; // a per-generation study, with its report kept beside
    const char* file; // "c.ckpt" or "c.ckpt.output": the one to damage
    void (*damage)(std::string& bytes);
    const char* resume; // options changed when resuming
    const char* message; // DIR, VERSION, OTHER, SIZE, LENGTH, MODEL and NEXT filled in
};

void Keep(std::string&)
{
}
void CutInHalf(std::string& bytes)
{
    bytes.resize(bytes.size() / 2);
}
void CutInItsHeader(std::string& bytes)
{
    bytes.resize(30);
}
void ChangeAByte(std::string& bytes)
{
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x10);
}
void AddAByte(std::string& bytes)
{
    bytes += '\n';
}
void Empty(std::string& bytes)
{
    bytes.clear();
}
void MakeJson(std::string& bytes)
{
    bytes = "{\"tool\": \"zelcalc-sim\"}\n";
}

// The layout: "zelcalc-sim checkpoint\n", the format (u32), the length (u64),
// the version (u64 length and bytes), the model's version (u32), ..., and the
// CRC-32 of the bytes before it (u32), numbers little-endian.
constexpr std::size_t FormatAt = 23;
constexpr std::size_t VersionAt = FormatAt + 4 + 8 + 8;

void SetUnsigned(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        bytes[at + static_cast<std::size_t>(k)] = static_cast<char>(value >> (8 * k) & 0xFF);
}

std::uint32_t UnsignedAt(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int k = 0; k < 4; ++k)
        value |= std::uint32_t {static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)])}
            << (8 * k);
    return value;
}

// A change that keeps the checksum right, as another version would write it.
void SealAgain(std::string& bytes)
{
    boost::crc_32_type crc;
    crc.process_bytes(bytes.data(), bytes.size() - 4);
    SetUnsigned(bytes, bytes.size() - 4, crc.checksum());
}

std::string OtherVersion()
{
    std::string other = ZELCALC_VERSION;
    for (char& c : other) {
        if (c >= '0' && c <= '9')
            c = c == '9' ? '8' : '9';
    }
    return other;
}

// A format no version has written yet.
void AnotherFormat(std::string& bytes)
{
    SetUnsigned(bytes, FormatAt, 99);
}
void AnotherVersion(std::string& bytes)
{
    const std::string other = OtherVersion();
    bytes.replace(VersionAt, other.size(), other);
    SealAgain(bytes);
}
void AnotherModel(std::string& bytes)
{
    const std::size_t at = VersionAt + std::string(ZELCALC_VERSION).size();
    SetUnsigned(bytes, at, UnsignedAt(bytes, at) + 1);
    SealAgain(bytes);
}

// A finished run's event count set to 2^63 - 1 inside the contents, the
// frame's length and checksum made right: a checkpoint forged, or damaged
// before its checksum was taken.
void ForgeAnEventCount(std::string& bytes)
{
    const std::size_t body = VersionAt + std::string(ZELCALC_VERSION).size() + 4;
    Json contents = Json::from_cbor(bytes.substr(body, bytes.size() - body - 4));
    contents["state"]["slots"][0]["finished"]["events"] = INT64_MAX;
    bytes.resize(body);
    Json::to_cbor(contents, bytes);
    bytes += "SEAL";
    const std::uint64_t length = bytes.size();
    for (std::size_t k = 0; k < 8; ++k)
        bytes[FormatAt + 4 + k] = static_cast<char>((length >> (8 * k)) & 0xFF);
    SealAgain(bytes);
}

class BadCheckpoint : public Program, public ::testing::WithParamInterface<DamageCase>
{
};

TEST_P(BadCheckpoint, IsRefusedAndLeftUntouched)
{
    const DamageCase& c = GetParam();
    const std::string study = std::string("--runs 4 --generations 300 --seed 9 --format ")
        + (c.rows ? "csv --per-generation" : "json");
    const fs::path checkpoint = Dir() / "c.ckpt";
    ASSERT_EQ(Run(study + " --checkpoint " + checkpoint.string()).status, 0);
    const fs::path damaged = Dir() / c.file;
    std::string bytes = ReadFile(damaged);
    const std::size_t length = bytes.size();
    const std::uint32_t model = UnsignedAt(bytes, VersionAt + std::string(ZELCALC_VERSION).size());
    c.damage(bytes);
    WriteFile(damaged, bytes);
    const std::vector<std::string> files = Files();
    const std::string checkpointBytes = ReadFile(checkpoint);
    const std::string savedBytes = ReadFile(Dir() / "c.ckpt.output");
    const auto written = fs::last_write_time(checkpoint);

    const Result r = Run(study + " " + WithDir(c.resume) + " --resume " + checkpoint.string());
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty());
    std::string message = WithDir(c.message);
    for (const auto& [from, to] : {std::pair<std::string, std::string> {"VERSION", ZELCALC_VERSION},
             {"OTHER", OtherVersion()}, {"SIZE", std::to_string(bytes.size())},
             {"LENGTH", std::to_string(length)}, {"NEXT", std::to_string(model + 1)},
             {"MODEL", std::to_string(model)}})
        message = Replaced(message, from, to);
    EXPECT_EQ(r.err, "zelcalc-sim: " + message + "\n");
    EXPECT_EQ(Files(), files);
    EXPECT_EQ(ReadFile(checkpoint), checkpointBytes);
    EXPECT_EQ(ReadFile(Dir() / "c.ckpt.output"), savedBytes);
    EXPECT_EQ(fs::last_write_time(checkpoint), written);
}

INSTANTIATE_TEST_SUITE_P(Table, BadCheckpoint,
    ::testing::Values(DamageCase {"cut_in_half", false, "c.ckpt", CutInHalf, "",
                          "--resume: 'DIR/c.ckpt' is truncated: SIZE of its LENGTH bytes"},
        DamageCase {"cut_in_its_header", false, "c.ckpt", CutInItsHeader, "",
            "--resume: 'DIR/c.ckpt' is truncated"},
        DamageCase {"a_byte_changed", false, "c.ckpt", ChangeAByte, "",
            "--resume: 'DIR/c.ckpt' is damaged: its checksum does not match its contents"},
        DamageCase {"a_byte_added", false, "c.ckpt", AddAByte, "",
            "--resume: 'DIR/c.ckpt' is damaged: its checksum does not match its contents"},
        DamageCase {"empty", false, "c.ckpt", Empty, "",
            "--resume: 'DIR/c.ckpt' is not a zelcalc-sim checkpoint"},
        DamageCase {"a_report", false, "c.ckpt", MakeJson, "",
            "--resume: 'DIR/c.ckpt' is not a zelcalc-sim checkpoint"},
        DamageCase {"another_format", false, "c.ckpt", AnotherFormat, "",
            "--resume: 'DIR/c.ckpt' is in checkpoint format 99, which this version does not "
            "read"},
        DamageCase {"another_version", false, "c.ckpt", AnotherVersion, "",
            "--resume: 'DIR/c.ckpt' was written by zelcalc-sim OTHER, not by this version "
            "(VERSION)"},
        DamageCase {"another_model", false, "c.ckpt", AnotherModel, "",
            "--resume: 'DIR/c.ckpt' follows version NEXT of the model's rules, not MODEL as this "
            "version does"},
        DamageCase {"an_event_count_forged", false, "c.ckpt", ForgeAnEventCount, "",
            "--resume: 'DIR/c.ckpt' is damaged: run 0 of point 0: an event count of "
            "9223372036854775807, not within 0 .. 15000"},
        DamageCase {"more_runs", false, "c.ckpt", Keep, "--runs 5",
            "--resume: 'DIR/c.ckpt' is of another study: it was made with --runs 4, not --runs "
            "5"},
        DamageCase {"another_seed", false, "c.ckpt", Keep, "--seed 10",
            "--resume: 'DIR/c.ckpt' is of another study: it was made with --seed 9, not --seed "
            "10"},
        DamageCase {"rows_asked_for", false, "c.ckpt", Keep, "--per-generation",
            "--resume: 'DIR/c.ckpt' is of another study: it was made with no --per-generation, "
            "not --per-generation"},
        DamageCase {"a_plot_asked_for", false, "c.ckpt", Keep, "--plot DIR/p.svg",
            "--resume: 'DIR/c.ckpt' is of another study: it was made with no --plot, not --plot"},
        DamageCase {"a_shard_asked_for", false, "c.ckpt", Keep, "--shard 1/2",
            "--resume: 'DIR/c.ckpt' is of another study: it was made with no --shard, not "
            "--shard 1/2"},
        DamageCase {"other_rows", true, "c.ckpt", Keep, "--every 2",
            "--resume: 'DIR/c.ckpt' is of another study: it was made with no --every, not "
            "--every 2"},
        DamageCase {"the_report_so_far_changed", true, "c.ckpt.output", ChangeAByte, "",
            "--resume: 'DIR/c.ckpt.output' does not hold the LENGTH bytes of the report so far "
            "that the checkpoint goes with"},
        DamageCase {"the_report_so_far_cut", true, "c.ckpt.output", CutInHalf, "",
            "--resume: 'DIR/c.ckpt.output' does not hold the LENGTH bytes of the report so far "
            "that the checkpoint goes with"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Program, ResumingWithoutTheCheckpointOrItsReport)
{
    const std::string study = "--runs 2 --generations 100 --seed 9 --format csv --per-generation";
    const Result none = Run(study + " --resume " + InDir("none.ckpt"));
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err,
        "zelcalc-sim: --resume: cannot read '" + InDir("none.ckpt")
            + "': No such file or directory\n");
    ASSERT_EQ(Run(study + " --checkpoint " + InDir("c.ckpt")).status, 0);
    fs::remove(Dir() / "c.ckpt.output");
    const Result lost = Run(study + " --resume " + InDir("c.ckpt"));
    EXPECT_EQ(lost.status, 2);
    EXPECT_EQ(lost.err,
        "zelcalc-sim: --resume: cannot read '" + InDir("c.ckpt.output")
            + "', which holds the report so far: No such file or directory\n");
    EXPECT_TRUE(lost.out.empty());
    EXPECT_EQ(Files(), std::vector<std::string> {"c.ckpt"});
}

// A checkpoint is read back: where it, or the report kept beside it, would
// go into a device or a FIFO (here through a symbolic link), the study is
// refused before it runs.
TEST_F(Program, ACheckpointIntoADeviceIsRefused)
{
    const std::string study = "--runs 2 --generations 100 --seed 9 --format csv --per-generation";
    for (const char* link : {"c.ckpt", "c.ckpt.output"}) {
        fs::remove_all(Dir());
        fs::create_directories(Dir());
        fs::create_symlink("/dev/null", Dir() / link);
        const Result r = Run(study + " --checkpoint " + InDir("c.ckpt"));
        EXPECT_EQ(r.status, 2) << link;
        EXPECT_EQ(r.err,
            "zelcalc-sim: --checkpoint: cannot write '" + InDir(link)
                + "': not a regular file, and what is written there is read back\n");
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(Files(), std::vector<std::string> {link});
    }
}

// A report kept beside a checkpoint that could not be written goes with
// it: here the file size limit stops the kept report growing (as a full
// disk would) before the first checkpoint, which is never written.
TEST_F(Program, TheKeptReportIsRemovedWhenItsCheckpointCannotBeWritten)
{
    const Result r
        = Run("--runs 2 --generations 2000 --seed 9 --format csv --per-generation --checkpoint "
                + InDir("c.ckpt"),
            ">/dev/null", "trap '' XFSZ; ulimit -f 16;");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
        "zelcalc-sim: --checkpoint: cannot write '" + InDir("c.ckpt.output")
            + "': File too large\n");
    EXPECT_EQ(Files(), std::vector<std::string> {});
}

// --- the stopping rule ---

// The largest 95 % half-width of the ratios in a JSON report.
double LargestHalfWidth(const Json& report)
{
    double largest = 0.0;
    for (const Json& point : report["points"]) {
        for (const auto& [name, ratio] : point["ratios"].items())
            largest = std::max(largest,
                (ratio["ci95_high"].get<double>() - ratio["ci95_low"].get<double>()) / 2.0);
    }
    return largest;
}

TEST_F(Program, TheStoppingRuleAddsBatchesUntilTheHalfWidthIsReached)
{
    const std::string study = "--generations 1000 --seed 12 --timelines 40,50 --format json";
    const std::string rule = study + " --runs 3 --until-halfwidth 0.06 --max-runs 60";
    const Result one = Run(rule + " --threads 1");
    const Result many = Run(rule + " --threads 7");
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(many.out, one.out);
    const Json report = Json::parse(one.out);
    const int runs = report["stopping"]["runs"];
    EXPECT_EQ(report["stopping"]["ended_by"], "halfwidth");
    EXPECT_EQ(runs % 3, 0);
    ASSERT_GT(runs, 3) << "the first batch is enough: the test shows nothing";
    EXPECT_EQ(report["run_results"].size(), 2U * runs);
    // The same runs as a study of that many runs, and one batch fewer would
    // not have done.
    const Json fixed = Json::parse(Run(study + " --runs " + std::to_string(runs)).out);
    EXPECT_EQ(report["run_results"], fixed["run_results"]);
    EXPECT_EQ(report["points"], fixed["points"]);
    EXPECT_LE(LargestHalfWidth(fixed), 0.06);
    EXPECT_NEAR(
        report["stopping"]["largest_halfwidth"].get<double>(), LargestHalfWidth(fixed), 1e-12);
    const Json fewer = Json::parse(Run(study + " --runs " + std::to_string(runs - 3)).out);
    EXPECT_GT(LargestHalfWidth(fewer), 0.06);
}

TEST_F(Program, TheStoppingRuleEndsAtTheMostRunsAndSaysSo)
{
    // A last batch of 2 runs brings the runs to the most asked for.
    const std::string rule
        = "--generations 300 --seed 12 --runs 4 --until-halfwidth 0.0001 --max-runs 10";
    const Result one = Run(rule + " --threads 1");
    const Result many = Run(rule + " --threads 6");
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(many.out, one.out);
    EXPECT_NE(one.out.find("runs:         10 x 300 generations\n"
                           "stopping:     --max-runs 10 reached before every 95% half-width was "
                           "at most 0.0001"),
        std::string::npos)
        << one.out;
    const Json report = Json::parse(Run(rule + " --format json").out);
    EXPECT_EQ(report["stopping"]["ended_by"], "max_runs");
    EXPECT_EQ(report["run_results"].size(), 10U);
}

// --- thinned rows ---

// The lines of a per-generation report: the CSV rows, or the JSON rows.
std::vector<std::string> Rows(const std::string& report)
{
    std::vector<std::string> rows;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("\"generation\": ") != std::string::npos
            || line.find("{\"point\":") != std::string::npos || line.rfind("20,", 0) == 0
            || line.rfind("50,", 0) == 0)
            rows.push_back(line.back() == ',' ? line.substr(0, line.size() - 1) : line);
    }
    return rows;
}

std::int64_t GenerationOf(const std::string& row, bool csv)
{
    if (csv) {
        std::istringstream fields(row);
        std::string field;
        for (int k = 0; k <= 5; ++k)
            std::getline(fields, field, ',');
        return std::stoll(field);
    }
    return Json::parse(row)["generation"].get<std::int64_t>();
}

TEST_F(Program, EveryKeepsTheMatchingRowsOfTheFullOutput)
{
    for (const bool csv : {true, false}) {
        const std::string study = std::string("--seed 3 --runs 2 --timelines 20,50 --generations "
                                              "61,100 --per-generation --format ")
            + (csv ? "csv" : "json");
        const Result full = Run(study);
        const Result thinned = Run(study + " --every 7");
        ASSERT_EQ(thinned.status, 0) << thinned.err;
        std::vector<std::string> expected;
        for (const std::string& row : Rows(full.out)) {
            if (GenerationOf(row, csv) % 7 == 0)
                expected.push_back(row);
        }
        EXPECT_EQ(Rows(thinned.out), expected);
        EXPECT_EQ(expected.size(), 2U * 2 * (8 + 14)) << "rows of 61 and 100 generations";
        // Everything after the rows is the same.
        const auto tail = [csv](const std::string& report) {
            return report.substr(report.rfind(csv ? "\n" : "\"partial\""));
        };
        EXPECT_EQ(tail(thinned.out), tail(full.out));
    }
}

// --- a study on several processes ---

// Four shards in parallel processes, one of them stopped and resumed, merge
// into the report of the study run at once.
TEST_F(Program, FourShardsInParallelOneStoppedAndResumedMergeToOneInvocation)
{
    const std::vector<std::string> study = {"--runs", "8", "--generations", "150000", "--seed",
        "13", "--format", "json", "--threads", "1"};
    std::vector<pid_t> shards;
    for (int k = 1; k <= 4; ++k) {
        std::vector<std::string> args = study;
        args.insert(args.end(),
            {"--shard", std::to_string(k) + "/4", "--checkpoint",
                InDir("s" + std::to_string(k) + ".ckpt")});
        shards.push_back(Start(args, Dir() / ("s" + std::to_string(k) + ".json")));
    }
    ASSERT_TRUE(WaitUntilCatching(shards[1], SIGTERM, 150ms));
    kill(shards[1], SIGTERM);
    for (std::size_t k = 0; k < shards.size(); ++k)
        EXPECT_EQ(WaitForExit(shards[k], 300s), std::optional<int>(k == 1 ? 143 : 0)) << k;
    const std::string files = InDir("s1.json") + " " + InDir("s2.json") + " " + InDir("s3.json")
        + " " + InDir("s4.json");
    // The stopped shard's runs are unfinished.
    const Result early = Run("merge " + files);
    EXPECT_EQ(early.status, 2);
    EXPECT_NE(early.err.find("missing or unfinished"), std::string::npos) << early.err;

    std::vector<std::string> resume = study;
    // Resumed on other threads: the threads change nothing.
    resume.insert(resume.end(), {"--shard", "2/4", "--resume", InDir("s2.ckpt"), "--threads", "3"});
    ASSERT_EQ(WaitForExit(Start(resume, Dir() / "s2.json"), 300s), std::optional<int>(0));
    std::string args;
    for (const std::string& word : study)
        args += word + " ";
    for (const char* format : {"json", "text"}) {
        const Result merged = Run("merge --format " + std::string(format) + " " + files);
        ASSERT_EQ(merged.status, 0) << merged.err;
        EXPECT_EQ(merged.out, Run(args + " --threads 4 --format " + format).out) << format;
    }
}

} // namespace
