// SPDX-License-Identifier: GPL-3.0-or-later
// A report as the merge reads it: a genuine one whole, and every damaged one
// refused in one line that names the file, the run and the field, whether the
// damage is in a record itself or in parts that contradict each other.
#include "ShardReport.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include "Report.h"
#include "Study.h"

namespace {

// A study of two points and four runs, as shard `index` of 2 writes it in
// JSON.
std::string ShardJson(std::uint64_t index)
{
    // With four runs split in two, shard 1 holds runs 0 and 2, at each of the two points: four
    // results out of the study's eight.
    Experiment e;
    e.timelines = {20, 30};
    e.generations = {60};
    e.runs = 4;
    e.seed = 5;
    e.shard = Shard {index, 2};
    StudyObserver quiet;
    const StudyResult result = RunStudy(e, {}, quiet);
    ReportContext c;
    c.version = ZELCALC_VERSION;
    c.command = "zelcalc-sim --format json";
    c.experiment = e;
    c.points = Points(e);
    c.swept = SweptParameters(e);
    c.runs = result.runsCounted;
    c.shard = e.shard;
    // Declared before the output, whose callback holds a reference to it, so that it outlives the
    // output.
    std::string json;
    // The report needs a descriptor to write to, but the test wants only its bytes: the null
    // device takes the writing while the callback gathers a copy.
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    CheckedOutput out(null);
    out.CopyTo([&json](std::string_view bytes) { json += bytes; });
    const auto report = Report::Make(OutputFormat::Json, false, out);
    report->Begin(c);
    report->End(c, result.runs);
    out.Close();
    close(null);
    return json;
}

class ShardReportFile : public ::testing::Test
{
protected:
    // Runs after a failed test too, and removing a file that is not there does no harm.
    void TearDown() override { std::filesystem::remove(path_); }

    // The report with the value of the `nth` member `name` (counted from 0)
    // replaced by `value`, and as much again for a second member when given,
    // in a file of its own.
    std::string Holding(const std::string& name, int nth, const std::string& value,
        const char* name2 = nullptr, int nth2 = 0, const char* value2 = nullptr)
    {
        // Static, so the study runs once for all the tests of a process. Edited takes its text by
        // value, which leaves this one unchanged for the next test.
        static const std::string genuine = ShardJson(1);
        std::string json = Edited(genuine, name, nth, value);
        // The second edit works on the text the first one left, so `nth2` counts occurrences after
        // that replacement.
        if (name2 != nullptr)
            json = Edited(json, name2, nth2, value2);
        // The stream is a temporary, closed at the end of the statement, so the whole report is in
        // the file before the path is handed to a reader.
        std::ofstream(path_) << json;
        return path_;
    }

    // Works on the text instead of parsed JSON, so a value can be put in that a JSON library would
    // not write as given, such as 9223372036854775808. An empty name gives the text back
    // unchanged.
    static std::string Edited(
        std::string json, const std::string& name, int nth, const std::string& value)
    {
        if (!name.empty()) {
            std::size_t at = 0;
            for (int k = 0; k <= nth; ++k) {
                // The opening quote and the colon keep `seed` from matching in `generator_seed` or
                // `seed_text`. Occurrences count through the whole report in the order of its
                // text, so a member written for the experiment and again for each run has several.
                // Going on from `at + 1` finds the next one.
                at = json.find("\"" + name + "\": ", k == 0 ? 0 : at + 1);
                EXPECT_NE(at, std::string::npos) << name;
            }
            // The 4 are the two quotes, the colon and the space around the name.
            const std::size_t from = at + name.size() + 4;
            // The old value ends at the first comma, newline or closing brace, so this suits
            // numbers, plain strings and lists without a comma. A longer list would be replaced
            // only up to its first comma.
            const std::size_t end = json.find_first_of(",\n}", from);
            json.replace(from, end - from, value);
        }
        return json;
    }

    // The process id keeps test programs running at the same time from writing over each other's
    // file.
    std::string path_ = (std::filesystem::temp_directory_path()
        / ("zelcalc-shard-report-test-" + std::to_string(getpid()) + ".json"))
                            .string();
};

TEST_F(ShardReportFile, ReadsAGenuineReportAsItsStudyRan)
{
    // The empty name asks for no edit.
    const ShardReport part = ReadShardReport(Holding("", 0, ""));
    EXPECT_EQ(part.study.name, path_);
    EXPECT_EQ(part.study.runs, 4U);
    ASSERT_EQ(part.study.results.size(), 4U); // runs 0 and 2 at both points
    // The runs of a point stand together: run 2 follows run 0 before the next point begins.
    // Ordered by run first, this would be run 0 again.
    EXPECT_EQ(part.study.results[1].id.run, 2U);
    EXPECT_FALSE(part.rows);
}

// What the report's command line says is never acted on: the merge reads
// the file it is given and nothing that the file names.
TEST_F(ShardReportFile, NeverOpensAFileItsCommandNames)
{
    // Reading /dev/zero never comes to an end, so a reader that followed the command would hang or
    // run out of memory instead of passing.
    const ShardReport part
        = ReadShardReport(Holding("command", 0, R"("zelcalc-sim --config /dev/zero")"));
    EXPECT_EQ(part.study.results.size(), 4U);
}

// The values go into the file as they stand, so a JSON string brings its own quotes: 1 makes
// `tool` a number, while "zelcalc" in quotes makes it another string.
struct Damage
{
    const char* name;
    const char* member; // the value of its nth occurrence replaced
    int nth;
    const char* value;
    const char* message; // after "'FILE' "
    // For damage that one edit cannot show alone. A run cut to 59 of its 60 generations also gets
    // its last event set to 59, so that an event after the run's end cannot be the reason for the
    // refusal.
    const char* member2 = nullptr; // and a second member's, when given
    int nth2 = 0;
    const char* value2 = nullptr;
};

// Takes the parameter through WithParamInterface because the fixture is already a Test;
// TestWithParam would bring in a second Test base.
class ShardReportRefuses : public ShardReportFile, public ::testing::WithParamInterface<Damage>
{
};

TEST_P(ShardReportRefuses, InOneLineNamingTheFile)
{
    const Damage& d = GetParam();
    // Built outside the try block, so that only the reading can give the expected refusal.
    const std::string path = Holding(d.member, d.nth, d.value, d.member2, d.nth2, d.value2);
    try {
        ReadShardReport(path);
        FAIL() << "read";
    } catch (const MergeRefused& refused) {
        // Compares the whole message, so a report refused for another reason than the one its row
        // names fails the test.
        EXPECT_EQ(std::string(refused.what()), "'" + path + "' " + d.message);
    }
}

// The numbers lie just past what is allowed: 2147483648 is one more than the largest 32-bit count,
// 9223372036854775808 one more than the largest signed 64-bit number, and 1.1 is within a float's
// range but not exactly any float's value. The later rows leave each value plausible by itself and
// contradict another part: run 1 is a run of the study, but shard 1 of 2 holds only 0 and 2. A
// change to the order or number of members in the report can shift the occurrences counted here.
INSTANTIATE_TEST_SUITE_P(Table, ShardReportRefuses,
    ::testing::Values(
        Damage {"a_tool_of_another_kind", "tool", 0, "1", "is not a zelcalc-sim JSON report"},
        Damage {"another_tool", "tool", 0, R"("zelcalc")", "is not a zelcalc-sim JSON report"},
        Damage {"a_last_event_beyond_64_bits", "last_event_generation", 0, "9223372036854775808",
            "is damaged: run 0 at point 0: 'last_event_generation' is too large"},
        Damage {"a_count_beyond_32_bits", "vUnitaryTotal", 1, "2147483648",
            "is damaged: run 2 at point 0: 'vUnitaryTotal' is missing or not a count from 0 to "
            "2147483647"},
        Damage {"a_negative_count", "vUnitaryTotal", 0, "-1540",
            "is damaged: run 0 at point 0: 'vUnitaryTotal' is missing or not a count from 0 to "
            "2147483647"},
        Damage {"an_average_beyond_single_precision", "vPassedAvg", 0, "1e300",
            "is damaged: run 0 at point 0: 'vPassedAvg' is missing or not a single-precision "
            "value"},
        Damage {"an_average_not_single_precision", "vPassedAvg", 0, "1.1",
            "is damaged: run 0 at point 0: 'vPassedAvg' is missing or not a single-precision "
            "value"},
        Damage {"an_average_null_where_computed", "vNRpercentage", 2, "null",
            "is damaged: run 0 at point 0: 'vNRpercentage' is null, but its counts let it be "
            "computed"},
        Damage {"saturated_without_where", "saturated", 0, "true",
            "is damaged: run 0 at point 0: 'saturated' and 'saturated_at' do not agree"},
        Damage {"a_seed_not_its_text", "seed_text", 0, R"("6")",
            "is damaged: 'seed_text' is not the text of 'seed'"},
        Damage {"a_runs_seed_not_its_text", "seed_text", 1, R"("1")",
            "is damaged: run 0 at point 0: 'seed_text' is not the text of 'seed'"},
        Damage {"partial_with_every_run_finished", "partial", 0, "true",
            "is damaged: 'partial' is true, but every run in it is finished"},
        Damage {"an_unfinished_run_not_partial", "generations", 4, "59",
            "is damaged: 'partial' is false, but a run in it is unfinished",
            "last_event_generation", 0, "59"},
        Damage {"stopped_but_not_partial", "stopped_by", 0, R"("SIGTERM")",
            "is damaged: 'stopped_by' is given, but it is not partial"},
        Damage {"more_runs_in_its_experiment", "runs", 0, "6",
            "is damaged: its shard's 'runs' are not those of its shard"},
        Damage {"a_shards_runs_edited", "runs", 1, "3",
            "is damaged: its shard's 'runs' are not those of its shard"},
        Damage {"a_point_of_another_sweep", "timelines", 2, "40",
            "is damaged: its point 1 is not the one of its experiment and runs"},
        Damage {"a_mean_edited", "mean", 0, "2.5",
            "is damaged: its point 0 is not the one of its experiment and runs"},
        Damage {"a_total_edited", "events", 0, "1",
            "is damaged: its 'generations' or 'events' are not the totals of its runs"},
        Damage {"a_missing_run_it_holds", "missing_runs", 0, R"([{"point": 0, "run": 0}])",
            "is damaged: 'missing_runs' names a run twice or one it holds"},
        Damage {"a_run_of_another_shard", "run", 1, "1",
            "is damaged: it holds run 1, which is not of its shard 1/2"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
