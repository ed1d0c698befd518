/*
 * Carries a study from its options to an exit status. RunStudy opens the outputs, settles the seed
 * and draws the chart; RunAndReport then runs the batch on a worker thread and delivers the
 * report, the trace and the plot in that order. The report context is built before the runs and
 * completed after them, when it is known whether they were cut short. A failed write is told and
 * raises the exit status, but the remaining outputs are still attempted.
 */
#include "Study.h"

#include <chrono>
#include <cstdio>
#include <future>
#include <unistd.h>

#include "Batch.h"
#include "Chart.h"
#include "Convergence.h"
#include "FastRun.h"
#include "OffscreenGui.h"
#include "Outputs.h"
#include "Plot.h"
#include "Progress.h"
#include "Ratios.h"
#include "Report.h"
#include "Signals.h"
#include "SweepValues.h"
#include "Trace.h"

namespace {

// The faint lines behind the convergence plot's mean: the first runs.
constexpr std::size_t RunsDrawnInPlot = 30;

// Clock seeds stay below 2^53, so that readers that hold JSON numbers as
// doubles read them exactly.
std::uint64_t SeedFromClock()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    // The mask keeps the low 53 bits, so the largest seed is 2^53 - 1. Nanoseconds since 1970 need
    // more bits than that, so the seed wraps round about every 104 days and cannot be read back as
    // a time.
    return static_cast<std::uint64_t>(nanoseconds) & ((std::uint64_t {1} << 53) - 1);
}

bool EndsWithSvg(const std::string& path)
{
    // The length is tested first, because size() - 4 would wrap round for a shorter path. The
    // comparison is case-sensitive: "plot.SVG" does not count.
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".svg") == 0;
}

// Given to OffscreenGui to call on failure; it tells the message and deletes the temporary files,
// and does not itself end the process.
void PlotFailedFatally(const char* message)
{
    Complain(std::string("--plot: ") + message);
    TemporaryFiles::DeleteAll();
}

// An empty path means the output was not asked for. The option names used here are also the keys
// by which the opened outputs are looked up later.
std::vector<OutputRequest> Requests(const Options& o)
{
    std::vector<OutputRequest> requests;
    for (const auto& [option, path] :
        {std::pair<const char*, const std::string&> {"--plot", o.plotFile},
            {"--chart", o.chartFile}, {"--trace", o.traceFile}}) {
        if (!path.empty())
            requests.push_back({option, path});
    }
    return requests;
}

// Writes `bytes` into the output and puts it in place; false, told, when
// either fails.
bool Deliver(
    const char* option, const std::string& path, OutputFile& file, const std::string& bytes)
{
    // Empty bytes are the sign that drawing failed; they are never committed as a file.
    std::string error = bytes.empty() ? "the picture could not be made" : "";
    if (error.empty()) {
        file.Stream().Write(bytes);
        if (file.Commit(error))
            return true;
    }
    Complain(std::string(option) + ": cannot write '" + path + "': " + error);
    return false;
}

// Call it once the seed is settled, since both the command line and the experiment are taken from
// the options here. `partial` and `stoppedBy` keep their defaults until the batch has ended.
ReportContext MakeContext(const Options& o)
{
    ReportContext context;
    context.version = ZELCALC_VERSION;
    context.command = ReproducingCommandLine(o);
    context.experiment = o.experiment;
    context.points = Points(o.experiment);
    context.swept = SweptParameters(o.experiment);
    return context;
}

// The chart, drawn before the runs; status 1 when it cannot be written.
int DrawChart(const Options& o, OutputFile& file)
{
    // The chart uses the seed of run 0. `chartGeneration` must be set whenever a chart is asked
    // for, as it is dereferenced unchecked.
    const auto raster = DrawGenerationChart(RunSeed(o.experiment, 0),
        static_cast<std::int64_t>(*o.chartGeneration), o.groups, StopSignals::Requested());
    if (!raster) {
        Complain("--chart: not written: stopped before generation "
            + std::to_string(*o.chartGeneration));
        // A chart given up because of a stop is no failure: with ExitDone, RunStudy can still turn
        // the status into the signal's.
        return ExitDone;
    }
    return Deliver("--chart", o.chartFile, file, ChartPngBytes(*raster)) ? ExitDone : ExitFailed;
}

struct BatchOutcome
{
    std::vector<RunResult> results;
    double seconds = 0.0;
};

// The batch on a worker thread, the progress bar on this one.
BatchOutcome RunWithProgress(const BatchSettings& settings, std::atomic<std::int64_t>& progress)
{
    const auto started = std::chrono::steady_clock::now();
    // The lambda borrows `settings` and `started` by reference, which holds because this function
    // does not return before the worker has finished.
    std::future<BatchOutcome> batch = std::async(std::launch::async, [&] {
        BatchOutcome outcome {RunBatch(settings), 0.0};
        // Timed on the worker, so that the wait for the next poll, up to 100 ms, is not counted.
        outcome.seconds
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return outcome;
    });
    ProgressBar bar(TotalGenerations(settings));
    // The wait doubles as the redraw timer: the bar is refreshed about ten times a second, and the
    // loop ends as soon as the batch is ready.
    while (batch.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        bar.Show(progress.load());
    bar.Finish();
    // An exception thrown on the worker is rethrown here, on the calling thread, where RunStudy
    // can catch it.
    return batch.get();
}

void TellTime(const Options& o, const BatchOutcome& outcome, const ReportContext& context)
{
    std::int64_t done = 0;
    for (const RunResult& r : outcome.results)
        done += r.generations;
    const auto runs = static_cast<std::uint64_t>(outcome.results.size());
    // No more threads are told than there are runs, and at least one: 8 threads with 3 runs are
    // told as 3, and no runs as 1.
    const auto threads = static_cast<unsigned>(
        std::max<std::uint64_t>(1, std::min<std::uint64_t>(o.threads, runs)));
    std::fprintf(stderr, "zelcalc-sim: %lld generations in %.3f s (%.0f generations/s, %u %s)%s\n",
        static_cast<long long>(done), outcome.seconds,
        outcome.seconds > 0 ? static_cast<double>(done) / outcome.seconds : 0.0, threads,
        threads == 1 ? "thread" : "threads",
        context.partial ? (", " + context.stoppedBy + ": partial results").c_str() : "");
}

std::string PlotTitle(const ReportContext& c)
{
    const Experiment& e = c.experiment;
    std::string title = e.generatorSeed ? "generator seed " + std::to_string(*e.generatorSeed)
                                        : "seed " + std::to_string(e.seed);
    title += ", " + std::to_string(e.runs) + (e.runs == 1 ? " run" : " runs") + " x "
        + ValuesText(e.generations) + " generations";
    const ModelSizes& sizes = c.points.front().sizes;
    // The model sizes are named only when they differ from the reference or something is swept.
    // `points` must not be empty, as front() is read above.
    if (!sizes.IsReference() || !c.swept.empty())
        title += ", timelines " + ValuesText(e.timelines) + ", range " + ValuesText(e.range)
            + ", ticks " + ValuesText(e.ticks);
    return title;
}

std::string PlotOf(const Options& o, const ReportContext& c, const std::vector<RunResult>& runs,
    const Convergence& convergence)
{
    const bool svg = EndsWithSvg(o.plotFile);
    // Kept in a local for the whole function, so that it is still alive while either kind of plot
    // is drawn. SVG output does without it.
    const auto gui = svg ? nullptr : std::make_unique<OffscreenGui>(PlotFailedFatally);
    const PlotInfo info {PlotTitle(c), c.partial ? "stopped by " + c.stoppedBy : ""};
    if (c.swept.empty())
        return ConvergencePlotBytes(svg, info, convergence);
    // Only the first swept parameter becomes the plot's horizontal value; summaries and points are
    // matched by index.
    const std::string& parameter = c.swept.front();
    const std::vector<PointSummary> summaries = Summarize(c, runs);
    std::vector<SweepPoint> points;
    for (std::size_t p = 0; p < c.points.size(); ++p) {
        SweepPoint point {static_cast<double>(ValueAt(c.points[p], parameter)), {}};
        std::copy(summaries[p].ratios.begin(), summaries[p].ratios.end(), point.ratios.begin());
        points.push_back(point);
    }
    return SweepPlotBytes(svg, info, parameter, points);
}

// What stopped the study short, if anything did.
std::string StoppedBy(const TraceWriter* trace, const CheckedOutput& standardOutput)
{
    // The signal is asked first, so it is named even when a write has failed as well.
    if (!StopSignals::Name().empty())
        return StopSignals::Name();
    if (trace != nullptr && trace->Failed())
        return "a failed write of --trace";
    if (standardOutput.Failed())
        return "a failed write of standard output";
    return {};
}

// The runs, the report on standard output, the trace and the plot.
int RunAndReport(const Options& o, ReportContext& context, OpenOutputs& outputs)
{
    int status = ExitDone;
    CheckedOutput standardOutput(STDOUT_FILENO);
    const auto report = Report::Make(o.format, o.perGeneration, standardOutput);
    report->Begin(context);
    std::unique_ptr<TraceWriter> trace;
    if (outputs.count("--trace") != 0)
        trace = std::make_unique<TraceWriter>(outputs["--trace"]->Stream(), NumTimelines);
    Convergence convergence(RunsDrawnInPlot);
    std::atomic<std::int64_t> progress {0};
    BatchSettings settings;
    settings.points = context.points;
    // One seed for each run number; the points are listed separately and do not add seeds.
    for (std::uint64_t run = 0; run < o.experiment.runs; ++run)
        settings.seeds.push_back(RunSeed(o.experiment, run));
    settings.threads = o.threads;
    settings.perGeneration = o.perGeneration ? report.get() : nullptr;
    // Collected only for a plot without a sweep, the one case in which PlotOf reads it.
    settings.convergence
        = outputs.count("--plot") != 0 && context.swept.empty() ? &convergence : nullptr;
    settings.trace = trace.get();
    settings.stop = &StopSignals::Requested();
    settings.progress = &progress;
    const BatchOutcome outcome = RunWithProgress(settings, progress);

    // One run short of its point's generations makes the whole study partial. A signal that
    // arrives after the last generation leaves it complete, and `stoppedBy` then stays empty. This
    // must come before End, TellTime and PlotOf, which read both.
    for (const RunResult& r : outcome.results)
        context.partial
            |= r.generations < static_cast<std::int64_t>(context.points[r.id.point].generations);
    context.stoppedBy = context.partial ? StoppedBy(trace.get(), standardOutput) : "";
    report->End(context, outcome.results);
    // A failure here does not return, so the trace and the plot are still put in place.
    if (!standardOutput.Close()) {
        Complain("cannot write standard output: " + standardOutput.Error());
        status = ExitFailed;
    }
    TellTime(o, outcome, context);
    if (trace) {
        if (std::string error; !outputs["--trace"]->Commit(error)) {
            Complain("--trace: cannot write '" + o.traceFile + "': " + error);
            status = ExitFailed;
        }
    }
    if (outputs.count("--plot") != 0
        && !Deliver("--plot", o.plotFile, *outputs["--plot"],
            PlotOf(o, context, outcome.results, convergence)))
        status = ExitFailed;
    return status;
}

} // namespace

void Complain(const std::string& message)
{
    std::fprintf(stderr, "zelcalc-sim: %s\n", message.c_str());
}

int RunStudy(Options o, bool seedGiven)
{
    StopSignals::Install();
    OpenOutputs outputs;
    // Opened before any simulation, so that an unusable path ends the study before time is spent
    // on it.
    if (std::string error; !OpenAllOutputs(Requests(o), outputs, error)) {
        Complain(error);
        return ExitBadArguments;
    }
    if (!seedGiven) {
        o.experiment.seed = SeedFromClock();
        o.experiment.seedFromClock = true;
    }
    ReportContext context = MakeContext(o);
    int status = outputs.count("--chart") != 0 ? DrawChart(o, *outputs["--chart"]) : ExitDone;
    try {
        // The larger status wins, so a failed chart is not hidden by runs that went well.
        status = std::max(status, RunAndReport(o, context, outputs));
    } catch (const SetUpFailed& e) {
        Complain(e.what());
        return ExitFailed;
    }
    // A signal replaces only a successful status: SIGINT, number 2, gives 130, while a failed
    // output keeps its 1.
    if (status == ExitDone && StopSignals::Number() != 0)
        status = 128 + StopSignals::Number();
    return status;
}
