// SPDX-License-Identifier: GPL-3.0-or-later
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

#include "EngineRun.h"
#include "ProgramFixture.h"
#include "TimelineBox.h"

namespace {

// Runs the same study with one thread and with five and compares standard output byte for byte,
// then does the same for the SVG plot. Standard error is left out of the comparison, because the
// progress summary there carries a running time.
TEST_F(Program, OutputIsByteIdenticalForAnyNumberOfThreads)
{
    // The text format appears without --per-generation because the program refuses that pair with
    // status 2.
    for (const std::string format : {"--format text", "--format json", "--format csv",
             "--format csv --per-generation", "--format json --per-generation"}) {
        // The seed must be fixed: without it each of the two runs would take its own from the
        // clock, and the outputs would differ for that reason alone.
        const std::string common = "--generations 300 --runs 6 --seed 77 " + format;
        const Result one = Run(common + " --threads 1");
        // Six runs cannot be dealt out one per thread to five threads, so results that depended on
        // which thread took a run, or on which run ended first, would have a chance to show.
        const Result many = Run(common + " --threads 5");
        ASSERT_EQ(one.status, 0) << one.err;
        ASSERT_EQ(many.status, 0) << many.err;
        // Two empty outputs would also be equal, so the comparison below means something only once
        // this holds.
        EXPECT_FALSE(one.out.empty());
        // The command line each output records leaves the threads out too.
        EXPECT_EQ(one.out, many.out) << format;
    }
    // The plot does not depend on the threads either.
    ASSERT_EQ(Run("--generations 200 --runs 3 --seed 5 --threads 1 --plot '"
                  + (Dir() / "a.svg").string() + "'")
                  .status,
        0);
    // The two plots have different file names, so the comparison that follows also requires that
    // the picture does not contain its own name.
    ASSERT_EQ(Run("--generations 200 --runs 3 --seed 5 --threads 3 --plot '"
                  + (Dir() / "b.svg").string() + "'")
                  .status,
        0);
    EXPECT_EQ(ReadFile(Dir() / "a.svg"), ReadFile(Dir() / "b.svg"));
}

// Lets the program pick a seed, reads it back from the JSON report and passes it to a second run,
// which must then give the same results.
TEST_F(Program, ClockSeedIsPrintedAndRepeatsTheRun)
{
    const Result first = Run("--generations 50 --format json");
    ASSERT_EQ(first.status, 0) << first.err;
    const auto at = first.out.find("\"seed\": ");
    ASSERT_NE(at, std::string::npos);
    // Cuts out the digits between the key, which is 8 characters long with its colon and space,
    // and the next comma. For `"seed": 123,` found at 0, the comma is at 11, so 11 - 0 - 8 = 3
    // characters are taken from position 8. The key "seed_text" cannot match, since the search
    // includes the quote that closes "seed".
    const std::string seed = first.out.substr(at + 8, first.out.find(',', at) - at - 8);
    EXPECT_NE(first.out.find("\"seed_from_clock\": true"), std::string::npos);
    const Result again = Run("--generations 50 --format json --seed " + seed);
    // Only the part from "run_results" on is compared, because what precedes it may tell how the
    // seed was given, and that differs between the two runs. If the key is missing, find returns
    // npos and substr throws, so a second run without a report fails the test.
    const auto runsOf = [](const std::string& s) { return s.substr(s.find("\"run_results\"")); };
    EXPECT_EQ(runsOf(first.out), runsOf(again.out));
}

// The trace written from the engine driven tick by tick, in the trace's format.
std::string EngineTrace(std::uint64_t seed, int generations)
{
    // The seed goes straight into the generator. The matching option of the program is therefore
    // --generator-seed, not --seed, from which the seeds of the runs are derived.
    SeededRandom random(seed);
    // One run object serves all the generations. The random sequence goes on from one to the next
    // and the statistics add up, so creating it anew inside the loop would change every generation
    // after the first and the closing "stats" line.
    EngineRun run(random);
    std::string out;
    char line[512];
    for (int g = 1; g <= generations; ++g) {
        // Must come before the births and deaths are read and before the first tick, since it
        // prepares the generation; the number it returns goes into the header line.
        const std::int64_t attempts = run.SetUpGeneration();
        std::snprintf(line, sizeof line, "generation %d attempts %lld\npopulation\n", g,
            static_cast<long long>(attempts));
        out += line;
        for (int i = 0; i < NumTimelines; ++i)
            out += std::to_string(run.Engine().Birth[i]) + " "
                + std::to_string(run.Engine().Death[i]) + "\n";
        // Ticks run from 0 to TicksPerGeneration - 1 in order. The event flag and the text
        // describe the tick just evaluated, so both are read before the next EvaluateTick; a tick
        // without an event adds no line.
        for (Tick t = 0; t < TicksPerGeneration; ++t) {
            run.EvaluateTick(t);
            if (run.Engine().IsEvent) {
                std::string text;
                run.Engine().DisplayResults(t, text);
                // The engine ends its text with "\r\n" and the trace with "\n", so the last two
                // characters are checked here and swapped below: "abc\r\n" has size 5, its first 3
                // characters are kept and "\n" is added. This is an EXPECT because a fatal ASSERT
                // cannot be used in a function that returns a value.
                EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
                out += text.substr(0, text.size() - 2) + "\n";
            }
        }
        out += "groups\n";
        // Read after the last tick, so these are the group colours as they stand at the end of the
        // generation, one number to a line.
        for (const Colour c : run.Engine().GroupColor)
            out += std::to_string(c) + "\n";
    }
    const RunStatistics& s = run.Statistics();
    // Written once, after all generations. The files are compared as text, so the order of the
    // fields and the nine significant digits must stay the same as in the program's own trace; a
    // change in one place needs the same change in the other.
    std::snprintf(line, sizeof line, "stats %d %d %d %.9g %d %d %.9g %d %d %d %.9g %.9g\n",
        s.vNumEventsTotal, s.vNumPassagesTotal, s.vNumPassedTotal,
        static_cast<double>(s.vPassedAvg), s.vUnitaryTotal, s.vMergedTotal,
        static_cast<double>(s.vMergedRatioAvg), s.vOrigPopulationTotal, s.vReducedTotal,
        s.vNumExNihiloTotal, static_cast<double>(s.vExNihiloPassageAvg),
        static_cast<double>(s.vNRpercentage));
    return out + line;
}

// Checks the program's trace against EngineTrace, which drives the engine without the command
// line, the threads or the file writing in between.
TEST_F(Program, SeededTraceMatchesTheEngineDrivenDirectly)
{
    // Both seeds write to the same trace.txt, so the second pass also relies on the program
    // replacing the first file completely.
    for (const std::uint64_t seed : {3ULL, 1234567ULL}) {
        const fs::path trace = Dir() / "trace.txt";
        const Result r = Run("--generations 120 --generator-seed " + std::to_string(seed)
            + " --trace '" + trace.string() + "'");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadFile(trace), EngineTrace(seed, 120)) << "seed " << seed;
    }
}

// The window's chart surface, driven through the same generation.
QImage WindowChart(std::uint64_t seed, int generation, bool groups, bool grab)
{
    SeededRandom random(seed);
    TimelineBox box;
    // The frame takes its width from each side, so twice that is added to leave a contents area of
    // exactly the raster's size. With a frame of 1 the widget is 2 pixels wider and higher than
    // the raster.
    box.resize(
        ChartRaster::Width + 2 * box.frameWidth(), ChartRaster::Height + 2 * box.frameWidth());
    // Unlike in EngineTrace, the run is given the box, and the engine's drawing calls below end up
    // in its raster.
    EngineRun run(random, box);
    for (int g = 1; g <= generation; ++g) {
        run.SetUpGeneration();
        // Earlier generations go through all ticks 0 to 599, while the one to be drawn stops after
        // 598. For generation 7, the first six evaluate 600 ticks each and the seventh 599.
        const Tick last = g == generation ? 598 : 599;
        for (Tick t = 0; t <= last; ++t) {
            // The tick is evaluated first and drawn second, because UpdateTimeline works on the
            // state that EvaluateTick has left for the same t.
            run.EvaluateTick(t);
            run.Engine().UpdateTimeline(t);
        }
    }
    // Drawn on top of the finished timelines, with the same tick at which the last generation
    // stopped.
    if (groups)
        run.Engine().DisplayNoeticGroups(598);
    if (grab) // the pixels the widget paints inside its frame
        return box.grab(box.contentsRect()).toImage().convertToFormat(QImage::Format_RGB32);
    // This QImage only wraps the raster's memory, which belongs to the local box. The copy gives
    // the returned image pixels of its own; without it, they would be gone once the function
    // returns.
    return QImage(reinterpret_cast<const uchar*>(box.Raster().Pixels()), ChartRaster::Width,
        ChartRaster::Height, QImage::Format_RGB32)
        .copy();
}

// Compares the program's PNG with two views of the same generation: the raster held in memory, and
// what the widget paints on itself. The second would also reveal scaling or an offset in the
// painting.
TEST_F(Program, ChartEqualsTheWindowsChartPixelForPixel)
{
    // QApplication keeps a reference to argc and uses argv as long as it exists, so these are
    // locals declared before it and outlive it.
    int argc = 1;
    char name[] = "sim_program_tests";
    char* argv[] = {name, nullptr};
    // Must be set before the QApplication is constructed, which is when Qt chooses its platform
    // plugin; this lets the test create widgets on a machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (const bool groups : {false, true}) {
        const fs::path png = Dir() / "chart.png";
        // Generation 7 of 9 is neither the first nor the last, so a chart of whatever generation
        // the run ended with would not match.
        const Result r = Run("--generations 9 --generator-seed 21 --chart '" + png.string()
            + "' --generation 7" + (groups ? " --groups" : ""));
        ASSERT_EQ(r.status, 0) << r.err;
        // Converted to the format WindowChart returns, so that the comparisons judge pixels and
        // not storage formats. A file that could not be loaded gives a null image, which the size
        // check stops.
        const QImage written
            = QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(written.size(), QSize(ChartRaster::Width, ChartRaster::Height));
        EXPECT_EQ(written, WindowChart(21, 7, groups, false)) << "groups " << groups;
        const QImage painted = WindowChart(21, 7, groups, true);
        ASSERT_EQ(painted.size(), written.size());
        EXPECT_EQ(written, painted) << "groups " << groups;
        // Something was drawn: passage lines and dots.
        EXPECT_NE(written, WindowChart(21, 6, groups, false));
    }
}

// The pictures come from a module beside the program: a copy of the program
// without it still runs its study, and says why each picture is missing.
TEST_F(Program, PicturesWithoutTheirModuleFailAndSayWhy)
{
    // The copy gets a subfolder to itself, so no module lies beside it, and the pictures asked for
    // below go one level up.
    const fs::path alone = Dir() / "alone" / "zelcalc-sim";
    fs::create_directories(alone.parent_path());
    fs::copy_file(ZELCALC_SIM, alone);
    const fs::path err = Dir() / "stderr.txt";
    for (const std::string option : {"--plot plot.svg", "--chart chart.png --generation 3"}) {
        // Run starts the program at its built location, so the command for the copy is put
        // together here. The cd makes the relative picture names land in the test's folder, where
        // their absence is checked at the end.
        const std::string command = "cd '" + Dir().string() + "' && '" + alone.string()
            + "' --generations 20 --seed 1 " + option + " 2>'" + err.string() + "'";
        FILE* pipe = popen(command.c_str(), "r");
        std::string out;
        char buffer[4096];
        // Reads until the program closes its standard output. The pipe has to be emptied before
        // pclose, or a program with much to say could block or be cut off.
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        const int raw = pclose(pipe);
        ASSERT_TRUE(WIFEXITED(raw)) << option;
        // Status 1 stands for an output that could not be written, as opposed to 2 for bad
        // arguments: the command line is valid, and the study itself is reported on standard
        // output.
        EXPECT_EQ(WEXITSTATUS(raw), 1) << option;
        const std::string complaint = ReadFile(err);
        EXPECT_NE(complaint.find("zelcalc-plots.so"), std::string::npos) << complaint;
        EXPECT_NE(out.find("zelcalc-sim report"), std::string::npos) << option << ": " << out;
        EXPECT_FALSE(fs::exists(Dir() / "plot.svg") || fs::exists(Dir() / "chart.png")) << option;
    }
}

// Every bad argument: its one-line message, status 2, no file left behind.
struct BadCase
{
    // Becomes part of the test's name, so it must be unique in the table and consist of letters,
    // digits and underscores.
    const char* name;
    // "DIR" in here and in the message is replaced by the test's folder. Every row also gets a
    // --plot DIR/plot.svg in front, which is why some messages speak of --plot although the row
    // does not mention it.
    const char* args;
    // Without the "zelcalc-sim: " in front and the newline at the end, which the test adds.
    const char* message;
};

class BadArguments : public Program, public ::testing::WithParamInterface<BadCase>
{
};

TEST_P(BadArguments, OneLineNamingTheArgumentAndStatusTwo)
{
    // A plot is asked for too: it must not be left half-written either.
    const Result r
        = Run("--plot '" + (Dir() / "plot.svg").string() + "' " + WithDir(GetParam().args));
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.empty());
    // The whole of standard error is compared, so a second line or a warning from a library fails
    // the row as well.
    EXPECT_EQ(r.err, "zelcalc-sim: " + WithDir(GetParam().message) + "\n");
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(Files().empty()) << "left behind: " << Files().front();
}

// Several rows sit right at a limit. 9223372036854775808 is 2^63, one more than a signed 64-bit
// number holds. With --range 150, 50 timelines need 100 distinct times and fit, but 80 need 160,
// so one point refuses the whole sweep. 99000:101000:1000 gives 99000, 100000 and 101000, and the
// message names the value that is too large. 5:500 makes 496 points, which at 10000 runs each is
// 4960000 runs, above the 1000000 allowed.
INSTANTIATE_TEST_SUITE_P(Table, BadArguments,
    ::testing::Values(BadCase {"unknown_option", "--fast", "unknown option: '--fast' (see --help)"},
        BadCase {"mistyped_option", "--sead 5",
            "unknown option: '--sead'; did you mean --seed? (see --help)"},
        BadCase {"negative_generations", "--generations -5",
            "--generations: must not be negative: '-5'"},
        BadCase {"non_numeric_runs", "--runs many", "--runs: not a whole number: 'many'"},
        BadCase {"zero_runs", "--runs 0", "--runs: must be at least 1: '0'"},
        BadCase {"zero_threads", "--threads 0", "--threads: must be at least 1: '0'"},
        BadCase {"non_numeric_seed", "--seed 12x", "--seed: not a whole number: '12x'"},
        BadCase {"missing_value", "--generations", "--generations: missing value"},
        BadCase {"bad_format", "--format xml", "--format: must be text, json or csv: 'xml'"},
        BadCase {"chart_without_seed", "--chart DIR/c.png --generation 1",
            "--chart: needs --seed S or --generator-seed G (the generation must be "
            "reproducible)"},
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
            "--trace: cannot write 'DIR/missing/t.txt': No such file or directory"},
        // Counts the tool cannot honour are refused before the run.
        BadCase {"generations_2_to_63", "--generations 9223372036854775808",
            "--generations: at most 1000000000000: '9223372036854775808'"},
        BadCase {"generations_beyond_64_bits", "--generations 99999999999999999999",
            "--generations: at most 1000000000000: '99999999999999999999'"},
        BadCase {"generations_just_beyond", "--generations 1000000000001",
            "--generations: at most 1000000000000: '1000000000001'"},
        BadCase {"runs_2_to_63", "--runs 9223372036854775808",
            "--runs: at most 1000000: '9223372036854775808'"},
        BadCase {"runs_just_beyond", "--runs 1000001", "--runs: at most 1000000: '1000001'"},
        BadCase {"threads_beyond", "--threads 4097", "--threads: at most 4096: '4097'"},
        // The model's sizes, and sweeps of them.
        BadCase {"too_few_timelines", "--timelines 4", "--timelines: must be at least 5: '4'"},
        BadCase {"too_many_timelines", "--timelines 501", "--timelines: at most 500: '501'"},
        BadCase {"range_too_short", "--range 49", "--range: must be at least 50: '49'"},
        BadCase {"generation_too_long", "--ticks 100001", "--ticks: at most 100000: '100001'"},
        BadCase {"too_many_timelines_for_the_range", "--timelines 100 --range 150",
            "--range: 150 fresh times cannot give 100 timelines 200 distinct times "
            "(--timelines 100 needs --range 200 or more)"},
        BadCase {"one_point_of_a_sweep_too_crowded", "--timelines 50,80 --range 150",
            "--range: 150 fresh times cannot give 80 timelines 160 distinct times "
            "(--timelines 80 needs --range 160 or more)"},
        BadCase {"range_backwards", "--timelines 50:10",
            "--timelines: a range is first:last or first:last:step, with first no greater "
            "than last and a step of 1 or more: '50:10'"},
        BadCase {"range_step_zero", "--ticks 100:200:0",
            "--ticks: a range is first:last or first:last:step, with first no greater than "
            "last and a step of 1 or more: '100:200:0'"},
        BadCase {"list_item_not_a_number", "--timelines 10,x,30",
            "--timelines: not a whole number: 'x'"},
        BadCase {"list_item_empty", "--timelines 10,,30", "--timelines: not a whole number: ''"},
        BadCase {"value_twice", "--timelines 10,20,10", "--timelines: 10 comes twice: '10,20,10'"},
        BadCase {"range_past_the_limit", "--ticks 99000:101000:1000",
            "--ticks: at most 100000: '101000'"},
        // Shards, stopping rules, thinned rows and checkpoints.
        BadCase {"shard_without_a_slash", "--seed 1 --shard 3",
            "--shard: K/N, shard K of N shards, 1 <= K <= N <= 1000000: '3'"},
        BadCase {"shard_beyond_the_count", "--seed 1 --shard 5/4",
            "--shard: K/N, shard K of N shards, 1 <= K <= N <= 1000000: '5/4'"},
        BadCase {"shard_zero", "--seed 1 --shard 0/4",
            "--shard: K/N, shard K of N shards, 1 <= K <= N <= 1000000: '0/4'"},
        BadCase {"shard_without_seed", "--shard 1/2",
            "--shard: needs --seed S (every shard must derive the same run seeds)"},
        BadCase {"shard_of_no_run", "--seed 1 --runs 2 --shard 3/4",
            "--shard: 3/4 holds none of the 2 runs (--runs 2)"},
        BadCase {"shard_of_a_stopping_rule",
            "--seed 1 --runs 4 --shard 1/2 --until-halfwidth 0.1 --max-runs 8",
            "--shard: not with --until-halfwidth (the rule needs every run)"},
        BadCase {
            "every_without_rows", "--every 5 --format csv", "--every: only with --per-generation"},
        BadCase {"every_zero", "--every 0 --per-generation --format csv",
            "--every: must be at least 1: '0'"},
        BadCase {"halfwidth_without_most_runs", "--until-halfwidth 0.1",
            "--until-halfwidth: needs --max-runs M, the most runs to do"},
        BadCase {"halfwidth_zero", "--until-halfwidth 0 --max-runs 4",
            "--until-halfwidth: not a number above 0: '0'"},
        BadCase {"most_runs_below_a_batch", "--runs 5 --until-halfwidth 0.1 --max-runs 3",
            "--max-runs: fewer than the 5 runs of every batch (--runs 5)"},
        BadCase {"most_runs_alone", "--max-runs 3", "--max-runs: only with --until-halfwidth"},
        BadCase {"checkpoint_without_seed", "--checkpoint DIR/c.ckpt",
            "--checkpoint: needs --seed S or --generator-seed G (a resumed study must have the "
            "same run seeds)"},
        BadCase {"checkpoint_with_trace", "--seed 1 --trace DIR/t.txt --checkpoint DIR/c.ckpt",
            "--trace: not with --checkpoint (a trace is written in one go)"},
        BadCase {"checkpoint_interval_alone", "--seed 1 --checkpoint-every 5",
            "--checkpoint-every: only with --checkpoint or --resume"},
        BadCase {"checkpoint_interval_zero",
            "--seed 1 --checkpoint DIR/c.ckpt --checkpoint-every 0",
            "--checkpoint-every: not a number above 0: '0'"},
        BadCase {"checkpoint_elsewhere_than_resumed",
            "--seed 1 --checkpoint DIR/c.ckpt --resume DIR/d.ckpt",
            "--checkpoint: with --resume, the checkpoints go on in the resumed file 'DIR/d.ckpt'"},
        BadCase {"checkpoint_unwritable", "--seed 1 --checkpoint DIR/missing/c.ckpt",
            "--checkpoint: cannot write 'DIR/missing/c.ckpt': No such file or directory"},
        BadCase {"checkpoint_on_the_plot", "--seed 1 --checkpoint DIR/plot.svg",
            "--plot and --checkpoint: both write 'DIR/plot.svg'"},
        BadCase {"too_many_runs_over_all_points", "--runs 10000 --timelines 5:500 --range 1000",
            "--runs: 10000 runs at each of 496 points are more than 1000000 runs"},
        BadCase {"a_sweep_too_large_to_list",
            "--timelines 5:500 --range 1000:10999 --ticks 50:2049",
            "--timelines, --range, --ticks: a sweep of more than 1000000 points"},
        BadCase {"trace_at_other_sizes", "--trace DIR/t.txt --timelines 40",
            "--trace: only at the window's sizes (--timelines 50 --range 900 --ticks 600)"},
        BadCase {"trace_of_a_sweep", "--trace DIR/t.txt --ticks 500,600",
            "--trace: not with a sweep (--ticks)"},
        BadCase {"chart_at_other_sizes", "--seed 1 --chart DIR/c.png --generation 1 --range 1000",
            "--chart: only at the window's sizes (--timelines 50 --range 900 --ticks 600)"},
        BadCase {"plot_of_two_swept_parameters", "--timelines 20,50 --range 900,1000",
            "--plot: draws a sweep of one parameter, not of --timelines, --range"},
        BadCase {"generator_seed_of_several_runs", "--generator-seed 5 --runs 2",
            "--generator-seed: names one run (--runs 1)"},
        BadCase {"generator_seed_and_seed", "--generator-seed 5 --seed 3",
            "--generator-seed: not with --seed"},
        BadCase {"generation_2_to_63",
            "--seed 1 --chart DIR/c.png --generation 9223372036854775808",
            "--generation: at most 1000000000000: '9223372036854775808'"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both options must succeed without a study being run. The three signal statuses looked for in the
// help are 128 plus the signal's number: 2, 15 and 1.
TEST_F(Program, HelpAndVersion)
{
    const Result help = Run("--help");
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(help.out.rfind("usage: zelcalc-sim", 0), 0U);
    // Every exit status the program uses.
    for (const char* status : {"0 done", "1 an output could not be written", "2 bad arguments",
             "130 Ctrl-C", "143 SIGTERM", "129 SIGHUP"})
        EXPECT_NE(help.out.find(status), std::string::npos) << status;

    const Result version = Run("--version");
    EXPECT_EQ(version.status, 0);
    // ZELCALC_VERSION is joined to its neighbours as a string literal at compile time, and the
    // output must be this one line and nothing more.
    EXPECT_EQ(version.out, "zelcalc-sim " ZELCALC_VERSION "\n");
}

} // namespace
