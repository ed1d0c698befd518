// The zelcalc-sim program itself, run as a user runs it.
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "HeadlessRun.h"
#include "TimelineBox.h"

namespace fs = std::filesystem;

namespace {

struct Result
{
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh folder for one test's files.
class Program : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path()
            / ("zelcalc-sim-test-" + std::to_string(::getpid()) + "-"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    Result Run(const std::string& args)
    {
        const fs::path err = dir_ / "stderr.txt";
        const std::string command
            = std::string("'") + ZELCALC_SIM + "' " + args + " 2>'" + err.string() + "'";
        Result result;
        FILE* pipe = popen(command.c_str(), "r");
        char buffer[65536];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            result.out.append(buffer, n);
        const int raw = pclose(pipe);
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        result.err = ReadFile(err);
        fs::remove(err);
        return result;
    }

    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path dir_;
};

TEST_F(Program, OutputIsByteIdenticalForAnyNumberOfThreads)
{
    for (const std::string format : {"--format text", "--format json", "--format csv",
             "--format csv --per-generation", "--format json --per-generation"}) {
        const std::string common = "--generations 300 --runs 6 --seed 77 " + format;
        const Result one = Run(common + " --threads 1");
        const Result many = Run(common + " --threads 5");
        ASSERT_EQ(one.status, 0) << one.err;
        ASSERT_EQ(many.status, 0) << many.err;
        EXPECT_FALSE(one.out.empty());
        EXPECT_EQ(one.out, many.out) << format;
    }
    // The plot does not depend on the threads either.
    ASSERT_EQ(Run("--generations 200 --runs 3 --seed 5 --threads 1 --plot '"
                  + (dir_ / "a.svg").string() + "'")
                  .status,
        0);
    ASSERT_EQ(Run("--generations 200 --runs 3 --seed 5 --threads 3 --plot '"
                  + (dir_ / "b.svg").string() + "'")
                  .status,
        0);
    EXPECT_EQ(ReadFile(dir_ / "a.svg"), ReadFile(dir_ / "b.svg"));
}

TEST_F(Program, ClockSeedIsPrintedAndRepeatsTheRun)
{
    const Result first = Run("--generations 50 --format json");
    ASSERT_EQ(first.status, 0) << first.err;
    const auto at = first.out.find("\"seed\": ");
    ASSERT_NE(at, std::string::npos);
    const std::string seed = first.out.substr(at + 8, first.out.find(',', at) - at - 8);
    EXPECT_NE(first.out.find("\"seed_from_clock\": true"), std::string::npos);
    const Result again = Run("--generations 50 --format json --seed " + seed);
    const auto runsOf = [](const std::string& s) { return s.substr(s.find("\"run_results\"")); };
    EXPECT_EQ(runsOf(first.out), runsOf(again.out));
}

// The trace written from the engine driven tick by tick, in the trace's format.
std::string EngineTrace(std::uint64_t seed, int generations)
{
    SeededRandom random(seed);
    HeadlessRun run(random);
    std::string out;
    char line[512];
    for (int g = 1; g <= generations; ++g) {
        const std::int64_t attempts = run.SetUp();
        std::snprintf(line, sizeof line, "generation %d attempts %lld\npopulation\n", g,
            static_cast<long long>(attempts));
        out += line;
        for (int i = 0; i < NumTimelines; ++i)
            out += std::to_string(run.Engine().Birth[i]) + " "
                + std::to_string(run.Engine().Death[i]) + "\n";
        for (Tick t = 0; t < TicksPerGeneration; ++t) {
            run.EvaluateTick(t);
            if (run.Engine().IsEvent) {
                std::string text;
                run.Engine().DisplayResults(t, text);
                EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
                out += text.substr(0, text.size() - 2) + "\n";
            }
        }
        out += "groups\n";
        for (const Colour c : run.Engine().GroupColor)
            out += std::to_string(c) + "\n";
    }
    const RunStatistics& s = run.Statistics();
    std::snprintf(line, sizeof line, "stats %d %d %d %.9g %d %d %.9g %d %d %d %.9g %.9g\n",
        s.vNumEventsTotal, s.vNumPassagesTotal, s.vNumPassedTotal,
        static_cast<double>(s.vPassedAvg), s.vUnitaryTotal, s.vMergedTotal,
        static_cast<double>(s.vMergedRatioAvg), s.vOrigPopulationTotal, s.vReducedTotal,
        s.vNumExNihiloTotal, static_cast<double>(s.vExNihiloPassageAvg),
        static_cast<double>(s.vNRpercentage));
    return out + line;
}

TEST_F(Program, SeededTraceMatchesTheEngineDrivenDirectly)
{
    for (const std::uint64_t seed : {3ULL, 1234567ULL}) {
        const fs::path trace = dir_ / "trace.txt";
        const Result r = Run("--generations 120 --seed " + std::to_string(seed) + " --trace '"
            + trace.string() + "'");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadFile(trace), EngineTrace(seed, 120)) << "seed " << seed;
    }
}

// The window's chart surface, driven through the same generation.
QImage WindowChart(std::uint64_t seed, int generation, bool groups, bool grab)
{
    SeededRandom random(seed);
    TimelineBox box;
    box.resize(
        ChartRaster::Width + 2 * box.frameWidth(), ChartRaster::Height + 2 * box.frameWidth());
    HeadlessRun run(random, box);
    for (int g = 1; g <= generation; ++g) {
        run.SetUp();
        const Tick last = g == generation ? 598 : 599;
        for (Tick t = 0; t <= last; ++t) {
            run.EvaluateTick(t);
            run.Engine().UpdateTimeline(t);
        }
    }
    if (groups)
        run.Engine().DisplayNoeticGroups(598);
    if (grab) // the pixels the widget paints inside its frame
        return box.grab(box.contentsRect()).toImage().convertToFormat(QImage::Format_RGB32);
    return QImage(reinterpret_cast<const uchar*>(box.Raster().Pixels()), ChartRaster::Width,
        ChartRaster::Height, QImage::Format_RGB32)
        .copy();
}

TEST_F(Program, ChartEqualsTheWindowsChartPixelForPixel)
{
    int argc = 1;
    char name[] = "sim_program_tests";
    char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (const bool groups : {false, true}) {
        const fs::path png = dir_ / "chart.png";
        const Result r = Run("--generations 9 --seed 21 --chart '" + png.string()
            + "' --generation 7" + (groups ? " --groups" : ""));
        ASSERT_EQ(r.status, 0) << r.err;
        const QImage written
            = QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(written.size(), QSize(ChartRaster::Width, ChartRaster::Height));
        EXPECT_EQ(written, WindowChart(21, 7, groups, false)) << "groups " << groups;
        const QImage painted = WindowChart(21, 7, groups, true);
        if (painted.size() == written.size()) {
            EXPECT_EQ(written, painted) << "groups " << groups;
        }
        // Something was drawn: passage lines and dots.
        EXPECT_NE(written, WindowChart(21, 6, groups, false));
    }
}

// Every bad argument: its one-line message, status 2, no file left behind.
struct BadCase
{
    const char* name;
    const char* args;
    const char* message;
};

class BadArguments : public Program, public ::testing::WithParamInterface<BadCase>
{
};

TEST_P(BadArguments, OneLineNamingTheArgumentAndStatusTwo)
{
    const auto inDir = [this](std::string text) {
        for (std::size_t at; (at = text.find("DIR")) != std::string::npos;)
            text.replace(at, 3, dir_.string());
        return text;
    };
    // A plot is asked for too: it must not be left half-written either.
    const Result r = Run("--plot '" + (dir_ / "plot.svg").string() + "' " + inDir(GetParam().args));
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(r.err, "zelcalc-sim: " + inDir(GetParam().message) + "\n");
    EXPECT_TRUE(Files().empty()) << "left behind: " << Files().front();
}

INSTANTIATE_TEST_SUITE_P(Table, BadArguments,
    ::testing::Values(BadCase {"unknown_option", "--fast", "unknown option: '--fast' (see --help)"},
        BadCase {"negative_generations", "--generations -5",
            "--generations: must not be negative: '-5'"},
        BadCase {"non_numeric_runs", "--runs many", "--runs: not a whole number: 'many'"},
        BadCase {"zero_runs", "--runs 0", "--runs: must be at least 1: '0'"},
        BadCase {"zero_threads", "--threads 0", "--threads: must be at least 1: '0'"},
        BadCase {"non_numeric_seed", "--seed 12x", "--seed: not a whole number: '12x'"},
        BadCase {"missing_value", "--generations", "--generations: missing value"},
        BadCase {"bad_format", "--format xml", "--format: must be text, json or csv: 'xml'"},
        BadCase {"chart_without_seed", "--chart DIR/c.png --generation 1",
            "--chart: needs --seed S (the generation must be reproducible)"},
        BadCase {"chart_without_generation", "--seed 1 --chart DIR/c.png",
            "--chart: needs --generation G"},
        BadCase {"chart_with_runs", "--seed 1 --runs 2 --chart DIR/c.png --generation 1",
            "--chart: needs a single run (--runs 1)"},
        BadCase {"chart_not_png", "--seed 1 --chart DIR/c.jpg --generation 1",
            "--chart: the file must end in .png: 'DIR/c.jpg'"},
        BadCase {"generation_beyond", "--generations 5 --seed 1 --chart DIR/c.png --generation 6",
            "--generation: beyond --generations 5: '6'"},
        BadCase {"groups_alone", "--groups", "--groups: only with --chart"},
        BadCase {"trace_with_runs", "--runs 2 --trace DIR/t.txt",
            "--trace: needs a single run (--runs 1)"},
        BadCase {"per_generation_text", "--per-generation",
            "--per-generation: needs --format json or --format csv"},
        BadCase {"unwritable_trace", "--generations 5 --trace DIR/missing/t.txt",
            "--trace: cannot write 'DIR/missing/t.txt': No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Program, HelpPrintsUsage)
{
    const Result r = Run("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("usage: zelcalc-sim", 0), 0U);
}

} // namespace
