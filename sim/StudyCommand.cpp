// SPDX-License-Identifier: GPL-3.0-or-later
#include "StudyCommand.h"

#include <chrono>
#include <cstdio>
#include <unistd.h>

#include "Checkpoint.h"
#include "Convergence.h"
#include "FastRun.h"
#include "GenerationChart.h"
#include "Outputs.h"
#include "PlotLoader.h"
#include "Progress.h"
#include "Ratios.h"
#include "Report.h"
#include "SavedOutput.h"
#include "Signals.h"
#include "Study.h"
#include "SweepValues.h"
#include "Trace.h"

namespace {

// Clock seeds stay below 2^53, so that readers that hold JSON numbers as
// doubles read them exactly.
std::uint64_t SeedFromClock()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    return static_cast<std::uint64_t>(nanoseconds) & ((std::uint64_t {1} << 53) - 1);
}

void PlotFailedFatally(const char* message)
{
    Complain(std::string("--plot: ") + message);
    TemporaryFiles::DeleteAll();
}

// What a checkpoint of the study must match: the experiment and the outputs
// that shape what it saves, the report's format as the options name it.
CheckpointKey CheckpointKeyOf(const Options& o)
{
    CheckpointKey key {o.experiment, "", o.perGeneration, o.every, !o.plotFile.empty()};
    for (const auto& [name, value] : ReportOptions(o)) {
        if (name == "--format")
            key.format = value;
    }
    return key;
}

std::vector<OutputRequest> Requests(const Options& o)
{
    std::vector<OutputRequest> requests;
    for (const auto& [option, path] :
        {std::pair<const char*, const std::string&> {"--plot", o.plotFile},
            {"--chart", o.chartFile}, {"--trace", o.traceFile}}) {
        if (!path.empty())
            requests.push_back({option, path, true});
    }
    if (!o.checkpointFile.empty()) {
        requests.push_back({"--checkpoint", o.checkpointFile, false, true});
        if (o.perGeneration)
            requests.push_back({"--checkpoint", SavedOutputPath(o.checkpointFile), false, true});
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

// The chart, drawn before the runs; status 1 when it cannot be written.
int DrawChart(const Options& o, OutputFile& file)
{
    const auto raster = DrawGenerationChart(RunSeed(o.experiment, 0),
        static_cast<std::int64_t>(*o.chartGeneration), o.groups, StopSignals::Requested());
    if (!raster) {
        Complain("--chart: not written: stopped before generation "
            + std::to_string(*o.chartGeneration));
        return ExitDone;
    }
    std::string error;
    const PlotFunctions* plots = LoadPlots(error);
    if (plots == nullptr) {
        Complain("--chart: " + error);
        return ExitFailed;
    }
    return Deliver("--chart", o.chartFile, file, plots->chartPng(*raster)) ? ExitDone : ExitFailed;
}

// Writes the study's checkpoints, each one complete on disk before it
// replaces the one before.
class Checkpoints
{
public:
    // `saved` may be made after the checkpoints: it is what the report has
    // beside the checkpoint by the first one.
    Checkpoints(const Options& o, const Report& report, const std::unique_ptr<SavedOutput>& saved)
        : options_(o), report_(report), saved_(saved)
    {
    }

    // While the study's runs are paused, or once they have ended.
    void Write(const StudyState& state)
    {
        if (abandoned_)
            return;
        CheckpointContents contents;
        contents.key = CheckpointKeyOf(options_);
        contents.study = state;
        contents.rowsWritten = report_.RowsWritten();
        std::string error;
        if (saved_) {
            const auto mark = saved_->Sync(error);
            if (!mark) {
                Fail(error);
                return;
            }
            contents.output = *mark;
        }
        if (!WriteCheckpoint(options_.checkpointFile, contents, error)) {
            Fail("cannot write '" + options_.checkpointFile + "': " + error);
            return;
        }
        written_ = true;
    }

    bool Failed() const { return failed_; }

private:
    // The report kept beside the checkpoint goes with one: made afresh and
    // with no checkpoint written yet, it is removed, and no checkpoint
    // follows that would name it. One kept from a resumed checkpoint stays
    // with that checkpoint.
    void Fail(const std::string& error)
    {
        Complain("--checkpoint: " + error);
        failed_ = true;
        if (saved_ && !written_ && options_.resumeFile.empty()) {
            std::remove(SavedOutputPath(options_.checkpointFile).c_str());
            abandoned_ = true;
        }
    }

    const Options& options_;
    const Report& report_;
    const std::unique_ptr<SavedOutput>& saved_;
    bool failed_ = false;
    bool written_ = false;
    bool abandoned_ = false;
};

// What the study command does as the study goes on: the progress bar, the
// stop signals, the per-generation rows into the report, the trace, and a
// checkpoint whenever its interval has passed since the one before.
// The first checkpoint comes early, so that a study killed outright (out of
// memory, SIGKILL) in its first interval loses little more than its start.
class CommandObserver final : public StudyObserver
{
public:
    static constexpr std::chrono::seconds FirstCheckpointAfter {2};

    CommandObserver(Report& report, RunTracer* trace, Checkpoints* checkpoints, double interval)
        : report_(report),
          trace_(trace),
          checkpoints_(checkpoints),
          // Beyond a thousand years the interval is as good as never, and
          // still a duration the clock can hold.
          every_(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
              std::chrono::duration<double>(std::min(interval, 3e10)))),
          next_(std::chrono::steady_clock::now()
              + std::min<std::chrono::steady_clock::duration>(every_, FirstCheckpointAfter))
    {
    }

    void Progress(std::int64_t done, std::int64_t total) override
    {
        if (!bar_)
            bar_.emplace(total);
        bar_->Show(done);
    }
    bool StopRequested() const override
    {
        return StopSignals::Requested().load(std::memory_order_relaxed);
    }
    const std::atomic<bool>* StopFlag() const override { return &StopSignals::Requested(); }
    bool Row(const RunId& id, std::int64_t generation, const RunStatistics& statistics,
        const GenerationCounts& counts) override
    {
        return report_.Take(id, generation, statistics, counts);
    }
    bool CheckpointDue() override { return std::chrono::steady_clock::now() >= next_; }
    void Checkpoint(const StudyState& state) override
    {
        checkpoints_->Write(state);
        next_ = std::chrono::steady_clock::now() + every_;
    }
    RunTracer* Tracer() override { return trace_; }

    void Finish()
    {
        if (bar_)
            bar_->Finish();
    }

private:
    Report& report_;
    RunTracer* trace_;
    Checkpoints* checkpoints_;
    std::optional<ProgressBar> bar_;
    std::chrono::steady_clock::duration every_;
    std::chrono::steady_clock::time_point next_;
};

void TellTime(
    const Options& o, std::int64_t done, double seconds, std::uint64_t runs, const ReportContext& c)
{
    const auto threads = static_cast<unsigned>(
        std::max<std::uint64_t>(1, std::min<std::uint64_t>(o.threads, runs)));
    std::fprintf(stderr, "zelcalc-sim: %lld generations in %.3f s (%.0f generations/s, %u %s)%s\n",
        static_cast<long long>(done), seconds,
        seconds > 0 ? static_cast<double>(done) / seconds : 0.0, threads,
        threads == 1 ? "thread" : "threads",
        c.partial ? (", " + c.stoppedBy + ": partial results").c_str() : "");
}

std::string PlotTitle(const ReportContext& c)
{
    const Experiment& e = c.experiment;
    std::string title = e.generatorSeed ? "generator seed " + std::to_string(*e.generatorSeed)
                                        : "seed " + std::to_string(e.seed);
    title += ", " + std::to_string(c.runs) + (c.runs == 1 ? " run" : " runs") + " x "
        + ValuesText(e.generations) + " generations";
    const ModelSizes& sizes = c.points.front().sizes;
    if (!sizes.IsReference() || !c.swept.empty())
        title += ", timelines " + ValuesText(e.timelines) + ", range " + ValuesText(e.range)
            + ", ticks " + ValuesText(e.ticks);
    return title;
}

std::string PlotOf(const Options& o, const ReportContext& c, const StudyResult& result)
{
    std::string error;
    const PlotFunctions* plots = LoadPlots(error);
    if (plots == nullptr) {
        Complain("--plot: " + error);
        return {};
    }
    const bool svg = o.plotFile.ends_with(".svg");
    const PlotInfo info {PlotTitle(c), c.partial ? "stopped by " + c.stoppedBy : ""};
    if (c.swept.empty())
        return plots->convergencePlot(svg, info, *result.convergence, PlotFailedFatally);
    const std::string& parameter = c.swept.front();
    const std::vector<PointSummary> summaries = Summarize(c.points.size(), result.runs);
    std::vector<SweepPoint> points;
    for (std::size_t p = 0; p < c.points.size(); ++p) {
        SweepPoint point {static_cast<double>(ValueAt(c.points[p], parameter)), {}};
        std::copy(summaries[p].ratios.begin(), summaries[p].ratios.end(), point.ratios.begin());
        points.push_back(point);
    }
    return plots->sweepPlot(svg, info, parameter, points, PlotFailedFatally);
}

// What stopped the study short, if anything did.
std::string StoppedBy(const TraceWriter* trace, const CheckedOutput& standardOutput)
{
    if (!StopSignals::Name().empty())
        return StopSignals::Name();
    if (trace != nullptr && trace->Failed())
        return "a failed write of --trace";
    if (standardOutput.Failed())
        return "a failed write of standard output";
    return {};
}

// The report as it stood when the study was stopped, written again from
// where the checkpoint keeps it, or begun afresh; then kept up to date
// beside the checkpoint. False, told, when the saved report cannot be used.
bool BeginReport(const Options& o, const ReportContext& context, const CheckpointContents* resumed,
    Report& report, CheckedOutput& out, std::unique_ptr<SavedOutput>& saved)
{
    std::string error;
    if (saved) {
        if (!saved->ContinueAfterCopyingTo(out, error)) {
            Complain("--resume: " + error);
            return false;
        }
        report.Resume(context, resumed->rowsWritten);
    } else if (!o.checkpointFile.empty() && o.perGeneration) {
        saved = SavedOutput::Create(SavedOutputPath(o.checkpointFile), error);
        if (!saved) {
            Complain("--checkpoint: " + error);
            return false;
        }
    }
    if (saved)
        out.CopyTo([&saved](std::string_view bytes) { saved->Append(bytes); });
    if (!resumed || !saved)
        report.Begin(context);
    return true;
}

// The trace, written as the runs went on, and the plot, drawn from their
// results, put in place once the report is out.
int DeliverFiles(
    const Options& o, OpenOutputs& outputs, const ReportContext& context, const StudyResult& result)
{
    int status = ExitDone;
    if (outputs.count("--trace") != 0) {
        if (std::string error; !outputs["--trace"]->Commit(error)) {
            Complain("--trace: cannot write '" + o.traceFile + "': " + error);
            status = ExitFailed;
        }
    }
    if (outputs.count("--plot") != 0
        && !Deliver("--plot", o.plotFile, *outputs["--plot"], PlotOf(o, context, result)))
        status = ExitFailed;
    return status;
}

StudySettings SettingsOf(const Options& o, const ReportContext& context, bool plotted)
{
    StudySettings settings;
    settings.threads = o.threads;
    settings.perGeneration = o.perGeneration;
    settings.every = o.every;
    settings.convergence = plotted && context.swept.empty();
    settings.checkpoints = !o.checkpointFile.empty();
    return settings;
}

int RunAndReport(const Options& o, ReportContext& context, OpenOutputs& outputs,
    const CheckpointContents* resumed, std::unique_ptr<SavedOutput> saved)
{
    int status = ExitDone;
    CheckedOutput standardOutput(STDOUT_FILENO);
    const auto report = Report::Make(o.format, o.perGeneration, standardOutput);
    std::unique_ptr<TraceWriter> trace;
    if (outputs.count("--trace") != 0)
        trace = std::make_unique<TraceWriter>(outputs["--trace"]->Stream(), NumTimelines);
    std::unique_ptr<Checkpoints> checkpoints;
    if (!o.checkpointFile.empty())
        checkpoints = std::make_unique<Checkpoints>(o, *report, saved);
    CommandObserver observer(*report, trace.get(), checkpoints.get(), o.checkpointSeconds);
    std::unique_ptr<Study> study;
    try {
        study = std::make_unique<Study>(o.experiment,
            SettingsOf(o, context, outputs.count("--plot") != 0), observer,
            resumed ? &resumed->study : nullptr);
    } catch (const StudyStateRefused& refused) {
        Complain("--resume: '" + o.resumeFile + "' is damaged: " + refused.what());
        return ExitBadArguments;
    }
    context.runs = study->RunsCounted();
    if (!BeginReport(o, context, resumed, *report, standardOutput, saved))
        return ExitBadArguments;
    const StudyResult result = study->Run();
    observer.Finish();
    standardOutput.CopyTo({});

    context.partial = result.partial;
    context.runs = result.runsCounted;
    context.stopping = result.stopping;
    context.stoppedBy = context.partial ? StoppedBy(trace.get(), standardOutput) : "";
    report->End(context, result.runs);
    if (!standardOutput.Close()) {
        Complain("cannot write standard output: " + standardOutput.Error());
        status = ExitFailed;
    }
    // Under a stopping rule, one batch of runs at a time.
    const std::uint64_t together = context.points.size()
        * (o.experiment.untilHalfWidth ? std::min(o.experiment.runs, context.runs) : context.runs);
    TellTime(o, result.generationsDone, result.seconds, together, context);
    if (checkpoints && checkpoints->Failed())
        status = ExitFailed;
    return std::max(status, DeliverFiles(o, outputs, context, result));
}

} // namespace

int RunStudyCommand(Options o, bool seedGiven)
{
    StopSignals::Install();
    if (!seedGiven) {
        o.experiment.seed = SeedFromClock();
        o.experiment.seedFromClock = true;
    }
    ReportContext context = MakeContext(o);
    // A checkpoint and the report saved beside it are checked before
    // anything is written.
    std::optional<CheckpointContents> resumed;
    std::unique_ptr<SavedOutput> saved;
    if (!o.resumeFile.empty()) {
        std::string error;
        resumed = ReadCheckpoint(o.resumeFile, CheckpointKeyOf(o), context.points, error);
        if (resumed && o.perGeneration)
            saved = SavedOutput::Open(SavedOutputPath(o.resumeFile), resumed->output, error);
        if (!resumed || (o.perGeneration && !saved)) {
            Complain("--resume: " + error);
            return ExitBadArguments;
        }
    }
    OpenOutputs outputs;
    if (std::string error; !OpenAllOutputs(Requests(o), outputs, error)) {
        Complain(error);
        return ExitBadArguments;
    }
    int status = outputs.count("--chart") != 0 ? DrawChart(o, *outputs["--chart"]) : ExitDone;
    try {
        status = std::max(status,
            RunAndReport(o, context, outputs, resumed ? &*resumed : nullptr, std::move(saved)));
    } catch (const SetUpFailed& e) {
        Complain(e.what());
        return ExitFailed;
    }
    if (status == ExitDone && StopSignals::Number() != 0)
        status = ExitStoppedBy(StopSignals::Number());
    return status;
}
