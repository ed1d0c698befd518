// zelcalc-sim: the Calculator For Ulmora model at full speed, without a window.
#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "Batch.h"
#include "Chart.h"
#include "Options.h"
#include "OutputFile.h"
#include "Plot.h"
#include "Progress.h"
#include "Report.h"
#include "Trace.h"

namespace {

constexpr int BadArguments = 2;
constexpr int WriteFailed = 1;
constexpr int Interrupted = 130;

int Fail(const std::string& message, int status)
{
    std::fprintf(stderr, "zelcalc-sim: %s\n", message.c_str());
    return status;
}

std::uint64_t SeedFromClock()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

bool EndsWithSvg(const std::string& path)
{
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".svg") == 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ParsedOptions parsed = ParseOptions(args, std::thread::hardware_concurrency());
    if (!parsed.error.empty())
        return Fail(parsed.error, BadArguments);
    const Options& o = parsed.options;
    if (o.help) {
        std::fputs(Usage().c_str(), stdout);
        return 0;
    }

    ReportContext context;
    context.seedFromClock = !o.seed.has_value();
    context.seed = o.seed ? *o.seed : SeedFromClock();
    context.generationsPerRun = o.generations;

    // Every output file is opened before any work, beside its target.
    std::unique_ptr<OutputFile> plot, chart, trace;
    const auto open = [](const std::string& option, const std::string& path,
                          std::unique_ptr<OutputFile>& file) {
        if (path.empty())
            return true;
        file = std::make_unique<OutputFile>(path);
        if (!file->IsOpen()) {
            Fail(option + ": cannot write '" + path + "': " + file->Error(), BadArguments);
            return false;
        }
        return true;
    };
    if (!open("--plot", o.plotFile, plot) || !open("--chart", o.chartFile, chart)
        || !open("--trace", o.traceFile, trace))
        return BadArguments;

    const std::atomic<bool>& stop = InstallInterruptHandler();

    if (chart) {
        chart->CloseStream();
        const ChartRaster raster = DrawGenerationChart(
            context.seed, static_cast<std::int64_t>(*o.chartGeneration), o.groups);
        if (!SaveChartPng(raster, chart->TemporaryPath()) || !chart->Commit())
            return Fail("--chart: cannot write '" + o.chartFile + "'", WriteFailed);
    }

    std::unique_ptr<TraceWriter> traceWriter;
    if (trace) {
        std::setvbuf(trace->Stream(), nullptr, _IOFBF, 1 << 20);
        traceWriter = std::make_unique<TraceWriter>(trace->Stream());
    }

    std::atomic<std::int64_t> progress {0};
    BatchSettings settings;
    settings.generations = o.generations;
    settings.runs = o.runs;
    settings.seed = context.seed;
    settings.threads = o.threads;
    settings.keepPerGeneration = o.perGeneration;
    settings.keepSamples = plot != nullptr;
    settings.trace = traceWriter.get();
    settings.stop = &stop;
    settings.progress = &progress;

    const auto started = std::chrono::steady_clock::now();
    std::vector<RunResult> results;
    {
        std::atomic<bool> finished {false};
        std::jthread worker([&] {
            results = RunBatch(settings);
            finished = true;
        });
        ProgressBar bar(static_cast<std::int64_t>(o.generations * o.runs));
        while (!finished) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            bar.Show(progress.load());
        }
        bar.Finish();
    }
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::int64_t done = 0;
    for (const RunResult& r : results)
        done += r.generations;
    context.partial = done < static_cast<std::int64_t>(o.generations * o.runs);

    std::string report;
    switch (o.format) {
    case OutputFormat::Text:
        report = TextReport(context, results);
        break;
    case OutputFormat::Json:
        report = JsonReport(context, results, o.perGeneration);
        break;
    case OutputFormat::Csv:
        report = CsvReport(results, o.perGeneration);
        break;
    }
    std::fwrite(report.data(), 1, report.size(), stdout);
    std::fflush(stdout);
    std::fprintf(stderr, "zelcalc-sim: %lld generations in %.2f s (%.0f generations/s, %u %s)%s\n",
        static_cast<long long>(done), seconds, seconds > 0 ? done / seconds : 0.0,
        std::min<unsigned>(o.threads, static_cast<unsigned>(std::min<std::uint64_t>(o.runs, 4096))),
        o.threads == 1 || o.runs == 1 ? "thread" : "threads",
        context.partial ? ", interrupted: partial results" : "");

    int status = context.partial ? Interrupted : 0;
    if (trace && !trace->Commit())
        status
            = Fail("--trace: cannot write '" + o.traceFile + "': " + trace->Error(), WriteFailed);
    if (plot) {
        plot->CloseStream();
        std::unique_ptr<QGuiApplication> app;
        if (!EndsWithSvg(o.plotFile)) {
            // Text on a PNG needs the GUI's fonts, but no display.
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            app = std::make_unique<QGuiApplication>(argc, argv);
        }
        const PlotInfo info {context.seed, o.generations};
        if (!WritePlot(plot->TemporaryPath(), EndsWithSvg(o.plotFile), info, results)
            || !plot->Commit())
            status = Fail("--plot: cannot write '" + o.plotFile + "'", WriteFailed);
    }
    return status;
}
