// SPDX-License-Identifier: GPL-3.0-or-later
// zelcalc-sim's outputs under faults: failing writes, outputs that are not
// regular files, one file asked for twice, signals, no display. None of them
// may pass for success, lose an output without saying so, or destroy or
// leave behind a file.
#include <algorithm>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <regex>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "ProgramFixture.h"

namespace {

using namespace std::chrono_literals;

bool IsRoot()
{
    return geteuid() == 0;
}

// A failed write of standard output is one line and status 1, whatever the
// format and however the output fails.
struct StandardOutputCase
{
    const char* name;
    const char* args;
    const char* redirect;
    const char* reason;
};

class StandardOutputFails : public Program, public ::testing::WithParamInterface<StandardOutputCase>
{
};

TEST_P(StandardOutputFails, OneLineAndStatusOne)
{
    const StandardOutputCase& c = GetParam();
    const Result r = Run(std::string("--seed 3 --generations 400 ") + c.args, c.redirect);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(
        r.err.find(std::string("zelcalc-sim: cannot write standard output: ") + c.reason + "\n"),
        std::string::npos)
        << r.err;
    EXPECT_TRUE(Files().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, StandardOutputFails,
    ::testing::Values(StandardOutputCase {"text_full", "", ">/dev/full", "No space left on device"},
        StandardOutputCase {"csv_full", "--format csv", ">/dev/full", "No space left on device"},
        StandardOutputCase {"json_rows_full", "--format json --per-generation", ">/dev/full",
            "No space left on device"},
        StandardOutputCase {"closed", "--format json", ">&-", "Bad file descriptor"},
        StandardOutputCase {"help_closed", "--help", ">&-", "Bad file descriptor"},
        StandardOutputCase {"version_full", "--version", ">/dev/full", "No space left on device"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Program, ASymbolicLinkIsFollowedAndStays)
{
    ASSERT_EQ(Run("--seed 3 --generations 30 --trace " + InDir("plain.txt")).status, 0);
    const std::string expected = ReadFile(Dir() / "plain.txt");
    // Through a link to an existing file and through a link to a missing one.
    std::ofstream(Dir() / "old.txt") << "old contents\n";
    fs::create_symlink("old.txt", Dir() / "link");
    fs::create_symlink("new.txt", Dir() / "dangling");
    for (const char* link : {"link", "dangling"}) {
        const Result r = Run("--seed 3 --generations 30 --trace " + InDir(link));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::is_symlink(Dir() / link)) << link;
        EXPECT_EQ(ReadFile(Dir() / link), expected) << link;
    }
    EXPECT_EQ(Files(),
        (std::vector<std::string> {"dangling", "link", "new.txt", "old.txt", "plain.txt"}));
}

TEST_F(Program, AReplacedFileKeepsItsMode)
{
    // Root may replace a file that nobody may write; anybody else is refused.
    const fs::path file = Dir() / "kept.txt";
    for (const mode_t mode : {0640U, 0604U, 0444U}) {
        std::ofstream(file) << "old\n";
        chmod(file.c_str(), mode);
        const Result r = Run("--seed 3 --generations 5 --trace " + file.string());
        struct stat status
        {
        };
        ASSERT_EQ(stat(file.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode) << std::oct << mode;
        if (mode == 0444U && !IsRoot()) {
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(r.err,
                "zelcalc-sim: --trace: cannot write '" + file.string() + "': Permission denied\n");
            EXPECT_EQ(ReadFile(file), "old\n");
        } else {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(ReadFile(file).rfind("generation 1 attempts", 0), 0U);
        }
    }
}

// What arrives through a FIFO until its writer closes it, or until `limit`:
// the FIFO is opened without waiting for a writer, so that nothing blocks
// when none ever comes.
std::string ReadFifo(const fs::path& fifo, std::chrono::seconds limit)
{
    const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    std::string received;
    bool writerSeen = false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready {fd, POLLIN, 0};
        poll(&ready, 1, 100);
        char buffer[65536];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            writerSeen = true;
            received.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 && writerSeen) {
            break;
        }
    }
    close(fd);
    return received;
}

TEST_F(Program, AFifoIsWrittenStraightInto)
{
    const fs::path fifo = Dir() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = ReadFifo(fifo, 30s); });
    const Result r = Run("--seed 3 --generations 30 --trace " + fifo.string());
    reader.join();
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(Run("--seed 3 --generations 30 --trace " + InDir("plain.txt")).status, 0);
    EXPECT_EQ(received, ReadFile(Dir() / "plain.txt"));
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// Copies of /dev/null and /dev/full made in the test's folder, never the
// system's own: written into, and still devices afterwards.
TEST_F(Program, ACharacterDeviceIsWrittenIntoNeverReplaced)
{
    if (!IsRoot())
        GTEST_SKIP() << "making device nodes with mknod needs root";
    const fs::path null = Dir() / "null";
    const fs::path full = Dir() / "full";
    ASSERT_EQ(mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);

    const Result toNull = Run("--seed 3 --generations 30 --format json --trace " + null.string()
        + " --plot " + InDir("p.svg"));
    EXPECT_EQ(toNull.status, 0) << toNull.err;
    const Result toFull = Run("--seed 3 --generations 30 --trace " + full.string());
    EXPECT_EQ(toFull.status, 1);
    EXPECT_NE(toFull.err.find("zelcalc-sim: --trace: cannot write '" + full.string()
                  + "': No space left on device\n"),
        std::string::npos)
        << toFull.err;
    // Two outputs into one device lose nothing.
    fs::create_symlink("null", Dir() / "null.svg");
    const Result twice = Run(
        "--seed 3 --generations 30 --trace " + null.string() + " --plot " + InDir("null.svg"));
    EXPECT_EQ(twice.status, 0) << twice.err;
    for (const fs::path& node : {null, full})
        EXPECT_TRUE(fs::is_character_file(node)) << node;
    EXPECT_EQ(Files(), (std::vector<std::string> {"full", "null", "null.svg", "p.svg"}));
}

// One file named by two outputs, or by an output and standard output: one of
// them would be lost. Refused before the run, naming both.
struct SameFileCase
{
    const char* name;
    const char* args;
    const char* redirect;
    const char* message;
};

class SameFileTwice : public Program, public ::testing::WithParamInterface<SameFileCase>
{
};

TEST_P(SameFileTwice, RefusedBeforeTheRunNamingBoth)
{
    std::ofstream(Dir() / "a.svg") << "keep\n";
    fs::create_symlink("a.svg", Dir() / "link.svg");
    const Result r = Run(std::string("--seed 3 --generations 30 ") + WithDir(GetParam().args),
        WithDir(GetParam().redirect));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "zelcalc-sim: " + WithDir(GetParam().message) + "\n");
    EXPECT_EQ(ReadFile(Dir() / "a.svg"), "keep\n");
}

INSTANTIATE_TEST_SUITE_P(Table, SameFileTwice,
    ::testing::Values(
        SameFileCase {"plot_and_chart", "--plot DIR/x.png --chart DIR/x.png --generation 2", "",
            "--plot and --chart: both write 'DIR/x.png'"},
        SameFileCase {"trace_and_plot", "--trace DIR/y.svg --plot DIR/y.svg", "",
            "--plot and --trace: both write 'DIR/y.svg'"},
        SameFileCase {"through_a_link", "--plot DIR/a.svg --trace DIR/link.svg", "",
            "--plot and --trace: both write 'DIR/link.svg'"},
        SameFileCase {"a_new_file_by_two_paths", "--trace DIR/./n.svg --plot DIR/n.svg", "",
            "--plot and --trace: both write 'DIR/./n.svg'"},
        SameFileCase {"trace_and_standard_output", "--format json --trace DIR/z.json",
            ">DIR/z.json", "--trace: 'DIR/z.json' is also where standard output goes"},
        SameFileCase {"plot_and_standard_output_through_a_link", "--plot DIR/link.svg",
            ">>DIR/a.svg", "--plot: 'DIR/link.svg' is also where standard output goes"}),
    [](const auto& info) { return std::string(info.param.name); });

// An output that cannot be written is found before the first generation: a
// run of a trillion generations ends at once.
struct UnwritableCase
{
    const char* name;
    const char* args;
    const char* message;
};

class UnwritableOutput : public Program, public ::testing::WithParamInterface<UnwritableCase>
{
};

TEST_P(UnwritableOutput, FoundBeforeTheRun)
{
    fs::create_directory(Dir() / "folder");
    std::ofstream(Dir() / "file.txt") << "keep\n";
    // Found only after the run, this would take hours.
    const Result r
        = Run("--seed 3 --generations 1000000000000 " + WithDir(GetParam().args), "", "timeout 30");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "zelcalc-sim: " + WithDir(GetParam().message) + "\n");
    EXPECT_EQ(Files(), (std::vector<std::string> {"file.txt", "folder"}));
    EXPECT_EQ(ReadFile(Dir() / "file.txt"), "keep\n");
}

INSTANTIATE_TEST_SUITE_P(Table, UnwritableOutput,
    ::testing::Values(UnwritableCase {"trace_is_a_folder", "--trace DIR/folder",
                          "--trace: cannot write 'DIR/folder': Is a directory"},
        UnwritableCase {"plot_in_a_missing_folder", "--plot DIR/missing/p.png",
            "--plot: cannot write 'DIR/missing/p.png': No such file or directory"},
        UnwritableCase {"chart_in_a_missing_folder", "--chart DIR/missing/c.png --generation 1",
            "--chart: cannot write 'DIR/missing/c.png': No such file or directory"},
        UnwritableCase {"plot_named_like_a_folder", "--plot DIR/folder/.svg/p.svg",
            "--plot: cannot write 'DIR/folder/.svg/p.svg': No such file or directory"},
        UnwritableCase {"inside_a_file", "--trace DIR/file.txt/t.txt",
            "--trace: cannot write 'DIR/file.txt/t.txt': Not a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

// SIGINT, SIGTERM and SIGHUP stop the run after a generation: every output is
// complete and says it is partial, no temporary file is left, and the exit
// status is 128 + the signal's number.
class StopSignal : public Program, public ::testing::WithParamInterface<int>
{
};

TEST_P(StopSignal, CompletePartialResultsAndNoTemporaryFiles)
{
    const int signal = GetParam();
    const pid_t pid = Start({"--seed", "3", "--generations", "1000000000", "--format", "json",
        "--trace", InDir("t.txt"), "--plot", InDir("p.svg")});
    ASSERT_TRUE(WaitUntilCatching(pid, signal, 300ms));
    kill(pid, signal);
    const auto status = WaitForExit(pid, 60s);
    ASSERT_TRUE(status.has_value()) << "still running after the signal";
    EXPECT_EQ(*status, 128 + signal);

    const std::string report = ReadFile(Out());
    const std::string name = signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP";
    EXPECT_NE(report.find("\"partial\": true"), std::string::npos);
    EXPECT_NE(report.find("\"stopped_by\": \"" + name + "\""), std::string::npos);
    EXPECT_EQ(report.substr(report.size() - 2), "}\n");
    const std::string trace = ReadFile(Dir() / "t.txt");
    const auto lastLine = trace.rfind('\n', trace.size() - 2);
    EXPECT_EQ(trace.compare(lastLine + 1, 6, "stats "), 0) << "the trace is complete";
    const std::string plot = ReadFile(Dir() / "p.svg");
    EXPECT_NE(plot.find("partial: stopped by " + name), std::string::npos);
    EXPECT_EQ(plot.substr(plot.size() - 7), "</svg>\n");
    EXPECT_EQ(Files(), (std::vector<std::string> {"p.svg", "t.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, StopSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP), [](const auto& info) {
        return std::string(info.param == SIGINT ? "SIGINT"
                : info.param == SIGTERM         ? "SIGTERM"
                                                : "SIGHUP");
    });

TEST_F(Program, ASecondSignalEndsABlockedRunAtOnce)
{
    // The trace goes into a FIFO whose reader never reads: the run blocks.
    const fs::path fifo = Dir() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    const pid_t pid = Start({"--seed", "3", "--generations", "1000000000", "--trace", fifo.string(),
        "--plot", InDir("p.svg")});
    ASSERT_TRUE(WaitUntilCatching(pid, SIGTERM, 300ms));
    kill(pid, SIGTERM);
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the first signal waits for the generation";
    kill(pid, SIGTERM);
    const auto status = WaitForExit(pid, 30s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 128 + SIGTERM);
    close(reader);
    EXPECT_EQ(Files(), std::vector<std::string> {"fifo"});
}

// Rows come out as they are computed, not all at the end: the first ones can
// be read while the run is still going.
TEST_F(Program, PerGenerationRowsAreWrittenAsTheyAreComputed)
{
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        execl(ZELCALC_SIM, ZELCALC_SIM, "--seed", "3", "--generations", "1000000000", "--runs", "2",
            "--format", "csv", "--per-generation", static_cast<char*>(nullptr));
        _exit(127);
    }
    Track(pid);
    close(pipeEnds[1]);
    // Only the first rows are waited for, and not for long.
    pollfd ready {pipeEnds[0], POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 20000), 1) << "no row while the run goes on";
    FILE* rows = fdopen(pipeEnds[0], "r");
    std::vector<std::string> lines;
    char line[4096];
    while (lines.size() < 2000 && std::fgets(line, sizeof line, rows) != nullptr)
        lines.emplace_back(line);
    kill(pid, SIGINT);
    while (std::fgets(line, sizeof line, rows) != nullptr)
        lines.emplace_back(line);
    std::fclose(rows);
    EXPECT_EQ(WaitForExit(pid, 60s), std::optional<int>(130));
    ASSERT_GE(lines.size(), 2000U);
    EXPECT_EQ(
        lines[0].rfind("timelines,range,ticks,run,seed,generation,saturated,vNumEventsTotal", 0),
        0U);
    // Every row complete to the last, which ends the report: the exit
    // status, not a line of the CSV, says that the rows stop early.
    const auto columns = std::count(lines[0].begin(), lines[0].end(), ',');
    for (std::size_t k = 1; k < lines.size(); ++k) {
        ASSERT_EQ(std::count(lines[k].begin(), lines[k].end(), ','), columns) << lines[k];
        ASSERT_TRUE(lines[k].ends_with('\n')) << lines[k];
    }
}

// A report that covers no generation (Ctrl-C while --chart is still on its
// way to its generation) has no ratio to show: not 0, but nothing.
struct NoGenerationCase
{
    const char* format;
    const char* expected;
};

class NoGenerations : public Program, public ::testing::WithParamInterface<NoGenerationCase>
{
};

TEST_P(NoGenerations, RatiosAreNotShownAsZero)
{
    const pid_t pid = Start({"--seed", "3", "--generations", "1000000000000", "--generation",
        "1000000000000", "--chart", InDir("c.png"), "--format", GetParam().format});
    ASSERT_TRUE(WaitUntilCatching(pid, SIGINT, 300ms));
    kill(pid, SIGINT);
    // Honoured promptly although the chart is a trillion generations away.
    EXPECT_EQ(WaitForExit(pid, 30s), std::optional<int>(130));
    const std::string report = ReadFile(Out());
    EXPECT_NE(report.find(GetParam().expected), std::string::npos) << report;
    EXPECT_EQ(report.find("0.000000"), std::string::npos) << report;
    EXPECT_NE(ReadFile(Err()).find(
                  "zelcalc-sim: --chart: not written: stopped before generation 1000000000000\n"),
        std::string::npos);
    EXPECT_TRUE(Files().empty());
}

INSTANTIATE_TEST_SUITE_P(Formats, NoGenerations,
    ::testing::Values(NoGenerationCase {"text",
                          "merged : unitary (vMergedRatioAvg)                3:1      - - -\n"},
        NoGenerationCase {"json", R"("mean": null)"},
        NoGenerationCase {"csv", ",0,0,0,false,0,0,0,,0,0,,0,0,0,,\n"}),
    [](const auto& info) { return std::string(info.param.format); });

// The PNG plot is drawn off-screen whatever display the environment names,
// and Qt says nothing about it.
TEST_F(Program, APlotNeedsNoDisplay)
{
    const Result r = Run("--seed 3 --generations 20 --plot " + InDir("p.png"), "",
        "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR QT_QPA_PLATFORM=xcb");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err.rfind("zelcalc-sim: 20 generations in ", 0), 0U) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(ReadFile(Dir() / "p.png").substr(1, 3), "PNG");
    EXPECT_EQ(Files(), std::vector<std::string> {"p.png"});
}

TEST_F(Program, PlotShowsMeanBandLegendAndShortRuns)
{
    ASSERT_EQ(Run("--seed 3 --generations 50 --runs 4 --plot " + InDir("runs.svg")).status, 0);
    const std::string runs = ReadFile(Dir() / "runs.svg");
    for (const char* part : {"mean of 4 runs", "each run (the first 4)", "95 % confidence interval",
             "theoretical value"})
        EXPECT_NE(runs.find(part), std::string::npos) << part;
    // The band, filled without a stroke: in the legend and in each panel.
    const std::regex band(R"(<g fill="#1f77b4" fill-opacity="0\.25\d*" stroke="none")");
    EXPECT_EQ(
        std::distance(std::sregex_iterator(runs.begin(), runs.end(), band), std::sregex_iterator()),
        4);
    // One generation: a point per panel, not an empty panel.
    ASSERT_EQ(Run("--seed 3 --generations 1 --plot " + InDir("one.svg")).status, 0);
    const std::string one = ReadFile(Dir() / "one.svg");
    std::size_t dots = 0;
    for (std::size_t at = 0; (at = one.find("<circle", at)) != std::string::npos; ++at)
        ++dots;
    EXPECT_EQ(dots, 3U);
}

TEST_F(Program, SeedsSurviveReadersThatHoldNumbersAsDoubles)
{
    const Result clock = Run("--generations 2 --format json");
    ASSERT_EQ(clock.status, 0);
    const auto at = clock.out.find("\"seed\": ") + 8;
    const std::uint64_t seed = std::stoull(clock.out.substr(at));
    EXPECT_LT(seed, std::uint64_t {1} << 53);
    // Every seed, the study's and each run's generator seed, also as text.
    const Result big = Run("--generations 2 --runs 2 --seed 18446744073709551557 --format json");
    int pairs = 0;
    const auto compare = [&pairs](const nlohmann::json& object) {
        if (object.contains("seed_text")) {
            EXPECT_EQ(std::to_string(object["seed"].get<std::uint64_t>()), object["seed_text"]);
            ++pairs;
        }
    };
    const nlohmann::json report = nlohmann::json::parse(big.out);
    compare(report["experiment"]);
    for (const nlohmann::json& run : report["run_results"])
        compare(run);
    EXPECT_EQ(pairs, 3);
    EXPECT_NE(big.out.find("\"seed_text\": \"18446744073709551557\""), std::string::npos);
}

TEST_F(Program, TimeReportedIsTheRunsOwn)
{
    // Not rounded up to the 0.1 s at which the progress bar is redrawn: one
    // generation takes microseconds.
    const Result r = Run("--seed 3 --generations 1");
    ASSERT_EQ(r.status, 0);
    const double seconds = std::stod(r.err.substr(r.err.find(" in ") + 4));
    EXPECT_LT(seconds, 0.1) << r.err;
}

} // namespace
