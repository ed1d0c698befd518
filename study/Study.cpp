// SPDX-License-Identifier: GPL-3.0-or-later
#include "Study.h"

#include <chrono>
#include <future>
#include <string>

#include "Batch.h"
#include "StudyRuns.h"

namespace {

// The faint lines behind the convergence plot's mean: the first runs.
constexpr std::size_t RunsDrawnInPlot = 30;

constexpr auto ProgressInterval = std::chrono::milliseconds(100);

} // namespace

void StudyObserver::Progress(std::int64_t, std::int64_t)
{
}
bool StudyObserver::StopRequested() const
{
    return false;
}
const std::atomic<bool>* StudyObserver::StopFlag() const
{
    return nullptr;
}
bool StudyObserver::Row(const RunId&, std::int64_t, const RunStatistics&, const GenerationCounts&)
{
    return true;
}
bool StudyObserver::CheckpointDue()
{
    return false;
}
void StudyObserver::Checkpoint(const StudyState&)
{
}
RunTracer* StudyObserver::Tracer()
{
    return nullptr;
}

// Hands the batch's rows to the observer.
class Study::Rows : public GenerationSink
{
public:
    explicit Rows(StudyObserver& observer) : observer_(observer) { }
    bool Take(const RunId& id, std::int64_t generation, const RunStatistics& statistics,
        const GenerationCounts& counts) override
    {
        return observer_.Row(id, generation, statistics, counts);
    }

private:
    StudyObserver& observer_;
};

Study::Study(Experiment experiment, const StudySettings& settings, StudyObserver& observer,
    const StudyState* resumeFrom)
    : experiment_(std::move(experiment)),
      settings_(settings),
      observer_(observer),
      rows_(std::make_unique<Rows>(observer))
{
    if (settings.convergence)
        convergence_ = std::make_unique<Convergence>(RunsDrawnInPlot);
    BatchSettings batch;
    batch.points = Points(experiment_);
    batch.threads = settings.threads;
    // A null sink means that no rows are asked for, so `every` matters only with perGeneration.
    batch.perGeneration = settings.perGeneration ? rows_.get() : nullptr;
    batch.every = settings.every;
    batch.convergence = convergence_.get();
    batch.trace = observer.Tracer();
    batch.stop = observer.StopFlag();
    // The callback is set only when the observer offers no flag. It holds the observer by
    // reference, as observer_ does, so the observer must outlive the study.
    if (batch.stop == nullptr)
        batch.stopRequested = [&observer] { return observer.StopRequested(); };
    batch.pause = &pause_;
    batch.progress = &progress_;
    // The batch keeps plain pointers to rows_, convergence_, pause_ and progress_. runs_ is
    // declared after them all in the class, so it is destroyed first, while they still exist.
    runs_ = std::make_unique<StudyRuns>(experiment_, std::move(batch));
    if (resumeFrom != nullptr) {
        // The runs are restored first, so a refused state throws before the plot's samples are
        // touched.
        if (std::string error; !runs_->Restore(*resumeFrom, error))
            throw StudyStateRefused(error);
        if (convergence_)
            convergence_->Restore(resumeFrom->convergence);
    }
}

// Defined here because the unique_ptr members need the full types of Rows and StudyRuns to delete
// them, and the header only declares those.
Study::~Study() = default;

std::uint64_t Study::RunsCounted() const
{
    return runs_->Runs();
}

StudyResult Study::Run()
{
    const std::int64_t before = runs_->GenerationsDone();
    const std::int64_t total = runs_->TotalGenerations() - before;
    // The loop below subtracts `before` from this counter, so a resumed study must start it there
    // to report 0 done at first.
    progress_ = before;
    observer_.Progress(0, total);
    const auto started = std::chrono::steady_clock::now();
    // The runs on a thread of their own, paused for a checkpoint whenever
    // the observer asks for one, while this thread tells the progress.
    std::future<double> going = std::async(std::launch::async, [&] {
        for (;;) {
            const BatchEnd end = runs_->Go();
            // Runs after Go has returned, on this same thread, so the state is read between two
            // calls of Go. The final return is handed over too, whatever ended the runs.
            if (settings_.checkpoints)
                observer_.Checkpoint(State());
            if (end != BatchEnd::Paused)
                break;
            // Cleared only after the checkpoint is handed over; left set, it would still ask for a
            // pause when Go is called again.
            pause_.store(false);
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    });
    // The wait ends as soon as the runs do, so the interval limits how often progress is told
    // without delaying the end.
    while (going.wait_for(ProgressInterval) != std::future_status::ready) {
        observer_.Progress(progress_.load() - before, total);
        // While a pause is pending the observer is not asked again, so one request leads to one
        // checkpoint.
        if (settings_.checkpoints && !pause_.load() && observer_.CheckpointDue())
            pause_.store(true);
    }
    StudyResult result;
    // Waits for the thread and rethrows here whatever it threw, an exception from the observer's
    // Checkpoint included. The results are read only after this.
    result.seconds = going.get();
    result.runs = runs_->Finish();
    const std::vector<Point> points = Points(experiment_);
    // Starting below zero takes off the work done before this call: resumed at 300 with runs that
    // sum to 1000, the result is 700.
    result.generationsDone = -before;
    for (const RunResult& r : result.runs) {
        result.partial |= r.generations < static_cast<std::int64_t>(points[r.id.point].generations);
        result.generationsDone += r.generations;
    }
    result.runsCounted = runs_->Runs();
    result.stopping = runs_->Stopping();
    // This empties convergence_, so ConvergenceSoFar gives an empty result from here on.
    result.convergence = std::move(convergence_);
    return result;
}

Convergence::SoFar Study::ConvergenceSoFar() const
{
    return convergence_ ? convergence_->Now() : Convergence::SoFar {};
}

StudyState Study::State() const
{
    StudyState state = runs_->Save();
    if (convergence_)
        state.convergence = convergence_->Save();
    return state;
}

StudyResult RunStudy(const Experiment& experiment, const StudySettings& settings,
    StudyObserver& observer, const StudyState* resumeFrom)
{
    return Study(experiment, settings, observer, resumeFrom).Run();
}
