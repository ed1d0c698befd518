// SPDX-License-Identifier: GPL-3.0-or-later
// zelcalc-sim's studies: the model at the window's sizes keeps the numbers
// the tool gave before its sizes became options, a sweep's points equal the
// same studies run one by one, and an experiment file equals its command
// line.
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ProgramFixture.h"

namespace {

using Json = nlohmann::json;

// The last CSV row of a one-run study, after its header.
std::string LastRow(const std::string& csv)
{
    std::istringstream lines(csv);
    std::string line, last;
    while (std::getline(lines, line)) {
        if (!line.empty())
            last = line;
    }
    return last;
}

// The twelve statistics after 20,000 generations on these generator seeds,
// as the tool gave them before the model's sizes became options (its --seed
// then was the first run's generator seed), averages with 9 digits.
struct Before
{
    std::uint64_t generatorSeed;
    const char* statistics;
};

class AtTheWindowsSizes : public Program, public ::testing::WithParamInterface<Before>
{
};

TEST_P(AtTheWindowsSizes, StatisticsAreThoseOfBefore)
{
    const Result r = Run("--generations 20000 --format csv --generator-seed "
        + std::to_string(GetParam().generatorSeed));
    ASSERT_EQ(r.status, 0) << r.err;
    // run, seed, generations, events, attempts, saturated, then the twelve.
    std::istringstream fields(LastRow(r.out));
    std::vector<std::string> row;
    for (std::string field; std::getline(fields, field, ',');)
        row.push_back(field);
    ASSERT_EQ(row.size(), 18U) << LastRow(r.out);
    std::istringstream expected(GetParam().statistics);
    for (std::size_t k = 6; k < row.size(); ++k) {
        std::string want;
        std::getline(expected, want, ',');
        // Equal as single-precision values: both texts read back to one float.
        EXPECT_EQ(std::stof(row[k]), std::stof(want)) << "column " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, AtTheWindowsSizes,
    ::testing::Values(Before {2024,
                          "620968,303282,620817,2.04699588,150345,470472,3.12928271,"
                          "620817,317535,317686,1.0474937,51.1479225"},
        Before {2025,
            "621493,304048,621338,2.0435524,150688,470650,3.12334085,621338,317290,"
            "317445,1.04406214,51.0656052"},
        Before {2026,
            "620801,303466,620704,2.04538226,150071,470633,3.13606882,620704,317238,"
            "317335,1.04570198,51.1093864"}),
    [](const auto& info) { return std::to_string(info.param.generatorSeed); });

// A point's runs, as the JSON report gives them: generator seed and statistics.
std::vector<Json> RunsOf(const Json& report, std::size_t point)
{
    std::vector<Json> runs;
    for (const Json& r : report["run_results"]) {
        if (r["point"] == point)
            runs.push_back({r["seed"], r["statistics"]});
    }
    return runs;
}

TEST_F(Program, ASweepsPointsAreTheStudiesRunOneByOne)
{
    const std::string common = " --runs 3 --seed 5 --generations 200 --format json --range 1200";
    const Result sweep = Run("--timelines 20,50 --ticks 400,600" + common);
    ASSERT_EQ(sweep.status, 0) << sweep.err;
    const Json all = Json::parse(sweep.out);
    ASSERT_EQ(all["points"].size(), 4U);
    std::size_t point = 0;
    for (const char* timelines : {"20", "50"}) {
        for (const char* ticks : {"400", "600"}) {
            const Result one
                = Run(std::string("--timelines ") + timelines + " --ticks " + ticks + common);
            ASSERT_EQ(one.status, 0) << one.err;
            const Json single = Json::parse(one.out);
            EXPECT_EQ(RunsOf(all, point), RunsOf(single, 0)) << timelines << " " << ticks;
            EXPECT_EQ(all["points"][point]["ratios"], single["points"][0]["ratios"]);
            EXPECT_EQ(all["points"][point]["timelines"], std::stoi(timelines));
            ++point;
        }
    }
    // Every point on the same run seeds.
    EXPECT_EQ(RunsOf(all, 0)[1][0], RunsOf(all, 3)[1][0]);
}

// The text report ends with each run's generator seed, once for all points
// of a sweep, four to a line, saying what the window's --seed takes and
// promising a replay only where the study has the window's sizes, a sweep
// at which of its points; a replayed single run names its seed in the
// header only.
TEST_F(Program, TheTextReportNamesEachRunsSeedOnce)
{
    const std::string takes = "run = generator seed (zelcalc --seed takes a run's generator "
                              "seed, not the study's seed, and replays that run in the window";
    const std::string sizes = "50 timelines, range 900 and 600 ticks";
    const std::string cannot = "run = generator seed (zelcalc-sim --generator-seed replays a run; "
                               "the window cannot, as it runs only "
        + sizes + "):";
    const struct
    {
        const char* sizes;
        std::string heading;
    } cases[] = {
        {"", takes + "):"},
        {"--timelines 20,50 --ticks 300,600", takes + " at the points of " + sizes + "):"},
        {"--timelines 20,30", cannot},
        {"--range 800", cannot},
    };
    for (const auto& c : cases) {
        const std::string study = std::string("--runs 5 --seed 21 --generations 40 ") + c.sizes;
        const Json report = Json::parse(Run(study + " --format json").out);
        std::string expected = std::string("\n") + c.heading;
        for (const Json& r : report["run_results"]) {
            if (r["point"] != 0)
                continue;
            const int run = r["run"];
            expected += (run % 4 == 0 ? "\n" : ", ") + std::to_string(run) + " = "
                + std::to_string(r["seed"].get<std::uint64_t>());
        }
        expected += "\n";
        const Result text = Run(study);
        ASSERT_EQ(text.status, 0) << text.err;
        ASSERT_GE(text.out.size(), expected.size());
        EXPECT_EQ(text.out.substr(text.out.size() - expected.size()), expected) << text.out;
    }
    EXPECT_EQ(Run("--generator-seed 77 --generations 40").out.find("run = generator seed"),
        std::string::npos);
}

TEST_F(Program, AnExperimentFileIsItsCommandLine)
{
    std::ofstream(Dir() / "study.toml") << "# a sweep of the population's size\n"
                                           "timelines = [10, 20, 40]\n"
                                           "range = \"400\"\n"
                                           "generations = 300\n"
                                           "runs = 4\n"
                                           "seed = 11\n"
                                           "threads = 2\n";
    for (const char* format : {"text", "json", "csv"}) {
        const Result file = Run("--config " + InDir("study.toml") + " --format " + format);
        const Result line = Run(std::string("--timelines 10,20,40 --range 400 --generations 300 "
                                            "--runs 4 --seed 11 --threads 3 --format ")
            + format);
        ASSERT_EQ(file.status, 0) << file.err;
        EXPECT_EQ(file.out, line.out) << format;
    }
    // An option on the command line wins over its key.
    const Result overridden = Run("--config " + InDir("study.toml") + " --runs 2 --format json");
    EXPECT_EQ(Json::parse(overridden.out)["experiment"]["runs"], 2);
}

struct FileCase
{
    const char* name;
    const char* contents;
    const char* message;
};

class BadExperimentFile : public Program, public ::testing::WithParamInterface<FileCase>
{
};

TEST_P(BadExperimentFile, OneLineAndStatusTwo)
{
    std::ofstream(Dir() / "study.toml") << GetParam().contents;
    const Result r = Run("--config " + InDir("study.toml"));
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(r.err, "zelcalc-sim: " + WithDir(GetParam().message) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Table, BadExperimentFile,
    ::testing::Values(FileCase {"unknown_key", "runs = 3\nspeed = 9\n",
                          "--config: 'DIR/study.toml': unknown key 'speed'; did you mean seed?"},
        FileCase {"bad_value", "timelines = [10, 2]\n", "--timelines: must be at least 5: '2'"},
        FileCase {"bad_sweep", "ticks = \"600:100\"\n",
            "--ticks: a range is first:last or first:last:step, with first no greater than last "
            "and a step of 1 or more: '600:100'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Program, AnExperimentFileThatCannotBeRead)
{
    const Result r = Run("--config " + InDir("missing.toml"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("zelcalc-sim: --config: ", 0), 0U) << r.err;
    EXPECT_NE(r.err.find("missing.toml"), std::string::npos) << r.err;
}

TEST_F(Program, TheSmallestAndLargestSizesRun)
{
    for (const char* sizes : {"--timelines 5 --range 50 --ticks 50 --generations 2000",
             "--timelines 500 --range 100000 --ticks 100000 --generations 3",
             "--timelines 50 --range 100 --ticks 1000 --generations 300"}) {
        const Result r = Run(std::string(sizes) + " --runs 2 --seed 1 --format json");
        ASSERT_EQ(r.status, 0) << sizes << ": " << r.err;
        const Json report = Json::parse(r.out);
        EXPECT_GT(report["events"].get<std::int64_t>(), 0) << sizes;
        EXPECT_FALSE(report["partial"].get<bool>());
    }
}

// A run's last generation with an event is reported, and a run without
// events in its last generations is named in a warning: small populations
// die out (every timeline carried over, none left to be born), and their
// ratios then stand still. At the window's sizes no run stops having events.
TEST_F(Program, RunsThatStopHavingEventsAreNamed)
{
    const std::string study = "--timelines 5 --generations 300 --runs 6 --seed 1";
    const Result rows = Run(study + " --per-generation --format json");
    ASSERT_EQ(rows.status, 0) << rows.err;
    const Json report = Json::parse(rows.out);
    std::map<std::uint64_t, std::int64_t> lastEvent; // by run, from the rows
    for (const Json& row : report["per_generation"]) {
        if (row["generation_counts"]["events"].get<int>() > 0)
            lastEvent[row["run"]] = row["generation"];
    }
    const Result text = Run(study);
    ASSERT_EQ(text.status, 0) << text.err;
    int quiet = 0;
    for (const Json& run : report["run_results"]) {
        const std::int64_t last = lastEvent[run["run"].get<std::uint64_t>()];
        const std::string warning = "warning: run with generator seed "
            + run["seed_text"].get<std::string>() + " had no event after generation "
            + std::to_string(last) + " (its last " + std::to_string(300 - last) + ")";
        if (last < 300) {
            ++quiet;
            EXPECT_EQ(run["last_event_generation"], last);
            EXPECT_NE(text.out.find(warning), std::string::npos) << warning << "\n" << text.out;
        } else {
            EXPECT_EQ(text.out.find("seed " + run["seed_text"].get<std::string>() + " had no"),
                std::string::npos);
        }
    }
    EXPECT_GT(quiet, 0) << "no run of 5 timelines died out in 300 generations";

    const Result window = Run("--generations 2000 --runs 3 --seed 1 --format json");
    ASSERT_EQ(window.status, 0) << window.err;
    const Json windowReport = Json::parse(window.out);
    for (const Json& run : windowReport["run_results"])
        EXPECT_EQ(run["last_event_generation"], 2000);
}

} // namespace
