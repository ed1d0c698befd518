#include "Study.h"

#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <future>
#include <unistd.h>

#include "Batch.h"
#include "Chart.h"
#include "Convergence.h"
#include "Outputs.h"
#include "Plot.h"
#include "Progress.h"
#include "Report.h"
#include "Signals.h"
#include "Trace.h"

namespace {

// The faint lines behind the plot's mean: the first runs.
constexpr std::size_t RunsDrawnInPlot = 30;

// Clock seeds stay below 2^53, so that readers that hold JSON numbers as
// doubles read them exactly.
std::uint64_t SeedFromClock()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    return static_cast<std::uint64_t>(nanoseconds) & ((std::uint64_t {1} << 53) - 1);
}

bool EndsWithSvg(const std::string& path)
{
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".svg") == 0;
}

// Qt's messages are its own business here, all but the fatal ones: a fatal
// one ends the program, which then removes its temporary files first.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtFatalMsg)
        return;
    Complain("--plot: " + message.toStdString());
    TemporaryFiles::DeleteAll();
    _exit(ExitWriteFailed);
}

// Text on a PNG plot needs the GUI's fonts, and so a QGuiApplication; it
// never needs a display, whatever the environment names.
std::unique_ptr<QGuiApplication> OffscreenGuiApplication()
{
    static int argc = 1;
    static char name[] = "zelcalc-sim";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietQtMessages);
    return std::make_unique<QGuiApplication>(argc, argv);
}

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
    std::string error = bytes.empty() ? "the picture could not be made" : "";
    if (error.empty()) {
        file.Stream().Write(bytes);
        if (file.Commit(error))
            return true;
    }
    Complain(std::string(option) + ": cannot write '" + path + "': " + error);
    return false;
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
    std::future<BatchOutcome> batch = std::async(std::launch::async, [&] {
        BatchOutcome outcome {RunBatch(settings), 0.0};
        outcome.seconds
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return outcome;
    });
    ProgressBar bar(static_cast<std::int64_t>(settings.generations * settings.runs));
    while (batch.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
        bar.Show(progress.load());
    bar.Finish();
    return batch.get();
}

void TellTime(const Options& o, const BatchOutcome& outcome, const ReportContext& context)
{
    std::int64_t done = 0;
    for (const RunResult& r : outcome.results)
        done += r.generations;
    const auto threads = static_cast<unsigned>(std::min<std::uint64_t>(o.threads, o.runs));
    std::fprintf(stderr, "zelcalc-sim: %lld generations in %.3f s (%.0f generations/s, %u %s)%s\n",
        static_cast<long long>(done), outcome.seconds,
        outcome.seconds > 0 ? static_cast<double>(done) / outcome.seconds : 0.0, threads,
        threads == 1 ? "thread" : "threads",
        context.partial ? (", " + context.stoppedBy + ": partial results").c_str() : "");
}

} // namespace

void Complain(const std::string& message)
{
    std::fprintf(stderr, "zelcalc-sim: %s\n", message.c_str());
}

int RunStudy(const Options& o, const std::string& command)
{
    StopSignals::Install();
    OpenOutputs outputs;
    if (std::string error; !OpenAllOutputs(Requests(o), outputs, error)) {
        Complain(error);
        return ExitBadArguments;
    }

    ReportContext context;
    context.version = ZELCALC_VERSION;
    context.command = command;
    context.seedFromClock = !o.seed.has_value();
    context.seed = o.seed ? *o.seed : SeedFromClock();
    context.runs = o.runs;
    context.generationsPerRun = o.generations;

    int status = ExitDone;
    if (outputs.count("--chart") != 0) {
        const auto raster = DrawGenerationChart(context.seed,
            static_cast<std::int64_t>(*o.chartGeneration), o.groups, StopSignals::Requested());
        if (!raster) {
            Complain("--chart: not written: stopped before generation "
                + std::to_string(*o.chartGeneration));
        } else if (!Deliver("--chart", o.chartFile, *outputs["--chart"], ChartPngBytes(*raster))) {
            status = ExitWriteFailed;
        }
    }

    CheckedOutput standardOutput(STDOUT_FILENO);
    const auto report = Report::Make(o.format, o.perGeneration, standardOutput);
    report->Begin(context);
    std::unique_ptr<TraceWriter> trace;
    if (outputs.count("--trace") != 0)
        trace = std::make_unique<TraceWriter>(outputs["--trace"]->Stream(), NumTimelines);
    Convergence convergence(RunsDrawnInPlot);
    std::atomic<std::int64_t> progress {0};
    BatchSettings settings;
    settings.generations = o.generations;
    settings.runs = o.runs;
    settings.seed = context.seed;
    settings.threads = o.threads;
    settings.perGeneration = o.perGeneration ? report.get() : nullptr;
    settings.convergence = outputs.count("--plot") != 0 ? &convergence : nullptr;
    settings.trace = trace.get();
    settings.stop = &StopSignals::Requested();
    settings.progress = &progress;
    const BatchOutcome outcome = RunWithProgress(settings, progress);

    for (const RunResult& r : outcome.results)
        context.partial |= r.generations < static_cast<std::int64_t>(o.generations);
    context.stoppedBy = StopSignals::Name();
    if (context.stoppedBy.empty() && trace && trace->Failed())
        context.stoppedBy = "a failed write of --trace";
    else if (context.stoppedBy.empty() && standardOutput.Failed())
        context.stoppedBy = "a failed write of standard output";
    report->End(context, outcome.results);
    if (!standardOutput.Close()) {
        Complain("cannot write standard output: " + standardOutput.Error());
        status = ExitWriteFailed;
    }
    TellTime(o, outcome, context);

    if (trace) {
        if (std::string error; !outputs["--trace"]->Commit(error)) {
            Complain("--trace: cannot write '" + o.traceFile + "': " + error);
            status = ExitWriteFailed;
        }
    }
    if (outputs.count("--plot") != 0) {
        const bool svg = EndsWithSvg(o.plotFile);
        const auto app = svg ? nullptr : OffscreenGuiApplication();
        const PlotInfo info {
            context.seed, o.generations, context.partial ? "stopped by " + context.stoppedBy : ""};
        if (!Deliver("--plot", o.plotFile, *outputs["--plot"], PlotBytes(svg, info, convergence)))
            status = ExitWriteFailed;
    }
    if (status == ExitDone && StopSignals::Number() != 0)
        status = 128 + StopSignals::Number();
    return status;
}
