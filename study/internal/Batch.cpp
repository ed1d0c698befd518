// SPDX-License-Identifier: GPL-3.0-or-later
#include "Batch.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

#include "FastRun.h"

namespace {

// Calls `work(k, worker)` for k = 0 .. count - 1 on up to `threads` threads,
// each taking the next k not yet taken; `worker` (0 .. threads - 1) tells
// the threads apart. The first exception a worker throws is thrown again
// here, once all have stopped.
void ParallelFor(
    std::uint64_t count, unsigned threads, const std::function<void(std::uint64_t, unsigned)>& work)
{
    // The next index to hand out. The atomic increment gives each index to one worker only,
    // without a lock.
    std::atomic<std::uint64_t> next {0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    const auto worker = [&](unsigned id) {
        try {
            for (std::uint64_t k = next++; k < count; k = next++)
                work(k, id);
        } catch (...) {
            const std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
            // Moves the counter to the end, so that the other workers finish the item they are on
            // and take no more.
            next = count;
        }
    };
    const auto used = static_cast<unsigned>(std::min<std::uint64_t>(threads, count));
    // One worker or none runs on the calling thread as worker 0; with a count of 0 its loop ends
    // at once.
    if (used <= 1) {
        worker(0);
    } else {
        // The threads are joined when this vector goes out of scope, so `failure` can be read
        // below without the mutex.
        std::vector<std::jthread> workers;
        for (unsigned k = 0; k < used; ++k)
            workers.emplace_back(worker, k);
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Rows are held for about this many run-generations at a time.
constexpr std::uint64_t RowsPerBlock = 1 << 16;

// Above any real generation, so it serves both as a bound meaning "to the end" and as the start of
// a search for the smallest, where it means "none found".
constexpr std::int64_t NoGeneration = std::numeric_limits<std::int64_t>::max();

// Relaxed loads are enough, as the flag only asks for an end and announces no other data.
bool StopRequested(const BatchSettings& settings)
{
    return (settings.stop != nullptr && settings.stop->load(std::memory_order_relaxed))
        || (settings.stopRequested && settings.stopRequested());
}

bool Paused(const BatchSettings& settings)
{
    return settings.pause != nullptr && settings.pause->load(std::memory_order_relaxed);
}

} // namespace

// A thread's workspaces, one for each size of model it has met.
class Batch::Workspaces
{
public:
    // The workspaces sit behind pointers, so a reference returned earlier stays valid when the
    // vector grows.
    FastWorkspace& For(const ModelSizes& sizes)
    {
        for (auto& [of, workspace] : workspaces_) {
            if (of == sizes)
                return *workspace;
        }
        workspaces_.emplace_back(sizes, std::make_unique<FastWorkspace>(sizes));
        return *workspaces_.back().second;
    }

private:
    std::vector<std::pair<ModelSizes, std::unique_ptr<FastWorkspace>>> workspaces_;
};

// One run between its generations.
class RunInProgress
{
public:
    // Both references point into the settings passed in, which must outlive the run. Batch passes
    // its own copy for this reason, never its caller's.
    RunInProgress(const BatchSettings& settings, const RunId& id)
        : settings_(settings), point_(settings.points[id.point]), fast_(point_.sizes, id.seed)
    {
        result_.id = id;
    }

    RunInProgress(const BatchSettings& settings, const SavedRun& saved)
        : settings_(settings),
          point_(settings.points[saved.result.id.point]),
          fast_(point_.sizes, saved.generator, saved.population, saved.result.statistics),
          result_(saved.result),
          samples_(saved.samples)
    {
    }

    // On to generation `last` (at most the run's own last one), fewer when
    // the batch is interrupted; `after(generation, statistics, counts)`
    // follows each one.
    template <typename After>
    void Advance(std::int64_t last, FastWorkspace& workspace, After&& after)
    {
        // `last` may be NoGeneration; this brings it down to the run's own end. Interruption is
        // looked at between generations only, so a run never stops halfway through one.
        last = std::min(last, Last());
        while (result_.generations < last && !Interrupted()) {
            const GenerationCounts counts = RunGeneration(workspace);
            after(result_.generations, fast_.Statistics(), counts);
        }
    }

    bool Done() const { return result_.generations == Last(); }
    std::int64_t Generations() const { return result_.generations; }
    const Point& OfPoint() const { return point_; }

    SavedRun Save() const
    {
        SavedRun saved {result_, fast_.Generator().Save(), fast_.Current(), samples_};
        // While a run is going its current statistics live in `fast_`; the copy in `result_` is
        // brought up to date only here and in Finish.
        saved.result.statistics = fast_.Statistics();
        return saved;
    }

    RunResult Finish()
    {
        // Reports the generations that have not yet filled a whole portion of 1024.
        ReportProgress(0, true);
        result_.statistics = fast_.Statistics();
        if (settings_.trace != nullptr)
            settings_.trace->Finish(result_.statistics);
        return result_;
    }

    std::vector<Sample> TakeSamples()
    {
        // A run cut short still gets its last generation drawn.
        if (result_.generations > 0
            && (samples_.empty() || samples_.back().generation != result_.generations))
            samples_.push_back({result_.generations, fast_.Statistics()});
        // Empties `samples_`, so this is called once, at the end of the run.
        return std::move(samples_);
    }

private:
    std::int64_t Last() const { return static_cast<std::int64_t>(point_.generations); }

    bool Interrupted() const
    {
        return StopRequested(settings_) || Paused(settings_)
            || (settings_.trace != nullptr && settings_.trace->Failed());
    }

    GenerationCounts RunGeneration(FastWorkspace& workspace)
    {
        RunTracer* trace = settings_.trace;
        const std::int64_t g = result_.generations + 1;
        const std::int64_t attempts = fast_.SetUpGeneration(workspace);
        result_.attempts += attempts;
        if (trace != nullptr)
            trace->BeginGeneration(g, attempts, fast_.Current());
        const GenerationCounts counts = fast_.EvaluateGeneration(workspace, trace);
        result_.events += counts.events;
        if (counts.events > 0)
            result_.lastEventAt = g;
        if (trace != nullptr)
            trace->EndGeneration(fast_.Current());
        // Moves on only after the generation is evaluated, so the count is of complete generations
        // and a saved run resumes with the next one.
        result_.generations = g;
        const RunStatistics& s = fast_.Statistics();
        // 0 stands for "not yet", which keeps the first generation at which a counter was full.
        if (result_.saturatedAt == 0 && AnyCounterSaturated(s))
            result_.saturatedAt = g;
        if (settings_.convergence != nullptr && IsSampleGeneration(g, Last()))
            samples_.push_back({g, s});
        ReportProgress(1, false);
        return counts;
    }

    void ReportProgress(std::int64_t generations, bool now)
    {
        unreported_ += generations;
        // The shared counter is touched once in 1024 generations to spare the threads contention.
        // The test for equality works because generations are added one at a time: a run of 2500
        // reports 1024, 1024 and, from Finish, 452.
        if (settings_.progress != nullptr && (now || unreported_ == 1024)) {
            settings_.progress->fetch_add(unreported_, std::memory_order_relaxed);
            unreported_ = 0;
        }
    }

    const BatchSettings& settings_;
    const Point& point_;
    FastRun fast_;
    RunResult result_;
    std::vector<Sample> samples_;
    std::int64_t unreported_ = 0;
};

// The three lists share one index k, which counts point by point and run by run. At least one
// workspace is made, since worker 0 runs even when `threads` is 0.
Batch::Batch(const BatchSettings& settings)
    : settings_(settings),
      running_(settings.points.size() * settings.seeds.size()),
      finished_(running_.size()),
      held_(running_.size()),
      workspaces_(std::max(1U, settings.threads))
{
}

Batch::Batch(const BatchSettings& settings, const BatchState& state) : Batch(settings)
{
    for (std::size_t k = 0; k < state.slots.size() && k < running_.size(); ++k) {
        const BatchState::Slot& slot = state.slots[k];
        finished_[k] = slot.finished;
        // Built on `settings_` and not on the parameter, as the run keeps references into it.
        if (slot.running)
            running_[k] = std::make_unique<RunInProgress>(settings_, *slot.running);
        held_[k].assign(slot.held.begin(), slot.held.end());
    }
}

// Defined here, where RunInProgress is a complete type; the header only declares it, and
// unique_ptr needs the whole type to delete it.
Batch::~Batch() = default;

// With 2 points of 3 runs each, k = 4 is point 1 and i = 1: run firstRun + runStep with the second
// seed. StudyRuns::Restore repeats this calculation to check a saved state, so the two must change
// together.
RunId Batch::IdOf(std::uint64_t k) const
{
    const std::uint64_t runs = settings_.seeds.size();
    const std::uint64_t i = k % runs;
    return {static_cast<std::size_t>(k / runs), settings_.firstRun + i * settings_.runStep,
        settings_.seeds[i]};
}

// The workers may read `sinkFailed_` without a lock because HandOn, which sets it, runs only while
// no worker does.
bool Batch::Interrupted() const
{
    return StopRequested(settings_) || Paused(settings_) || sinkFailed_
        || (settings_.trace != nullptr && settings_.trace->Failed());
}

BatchEnd Batch::HowItStopped() const
{
    const bool allFinished = std::all_of(
        finished_.begin(), finished_.end(), [](const auto& result) { return result.has_value(); });
    const bool rowsLeft
        = std::any_of(held_.begin(), held_.end(), [](const auto& rows) { return !rows.empty(); });
    // Looked at before any request, so a stop that arrives after the last row has gone out still
    // counts as Done.
    if (allFinished && !rowsLeft)
        return BatchEnd::Done;
    const bool paused = Paused(settings_);
    const bool stopped = StopRequested(settings_) || sinkFailed_
        || (settings_.trace != nullptr && settings_.trace->Failed());
    // A stop or a failure outweighs a pause asked for at the same time.
    return paused && !stopped ? BatchEnd::Paused : BatchEnd::Stopped;
}

// Leaves a run alone that was restored or begun in an earlier block.
void Batch::Start(std::uint64_t k)
{
    if (!running_[k])
        running_[k] = std::make_unique<RunInProgress>(settings_, IdOf(k));
}

// The samples have to be taken before the run is released. Each k is finished by the one worker
// that holds it, so the slots need no lock.
void Batch::FinishRun(std::uint64_t k)
{
    finished_[k] = running_[k]->Finish();
    if (settings_.convergence != nullptr)
        settings_.convergence->Add(settings_.convergenceOffset + k, running_[k]->TakeSamples());
    running_[k].reset();
}

// Advances the runs `left` (by index) on the threads up to generation
// `until`, handing `after` each run's index and row after every generation,
// and finishes the runs that are done.
template <class After>
void Batch::AdvanceRuns(const std::vector<std::uint64_t>& left, std::int64_t until, After after)
{
    ParallelFor(left.size(), settings_.threads, [&](std::uint64_t i, unsigned worker) {
        const std::uint64_t k = left[i];
        // Runs passed over here stay without an object and count as having 0 generations.
        if (Interrupted())
            return;
        Start(k);
        RunInProgress& run = *running_[k];
        // One set of workspaces for each worker, so two threads never share one.
        run.Advance(until, workspaces_[worker].For(run.OfPoint().sizes),
            [&](std::int64_t g, const RunStatistics& s, const GenerationCounts& c) {
                after(k, HeldRow {g, s, c});
            });
        // A run that has only reached `until` stays in `running_` and goes on from there at the
        // next call.
        if (run.Done())
            FinishRun(k);
    });
}

BatchEnd Batch::GoIndependently()
{
    std::vector<std::uint64_t> left;
    for (std::uint64_t k = 0; k < finished_.size(); ++k) {
        if (!finished_[k])
            left.push_back(k);
    }
    AdvanceRuns(left, NoGeneration, [](std::uint64_t, const HeldRow&) {});
    return HowItStopped();
}

// Every run, a block of generations at a time, the slowest run setting the
// block, so that no run gets far ahead of the rest and the rows held stay
// few.
BatchEnd Batch::GoTogether()
{
    const std::uint64_t count = running_.size();
    // For 100 runs the block is 65536 / 100 = 655 generations. Few runs are held to 1024, and
    // above 65536 runs the quotient of 0 is raised to 1, without which no run would advance.
    const auto block
        = static_cast<std::int64_t>(std::clamp<std::uint64_t>(RowsPerBlock / count, 1, 1024));
    for (;;) {
        std::vector<std::uint64_t> left;
        std::int64_t slowest = NoGeneration;
        for (std::uint64_t k = 0; k < count; ++k) {
            if (!finished_[k]) {
                left.push_back(k);
                slowest = std::min(slowest, running_[k] ? running_[k]->Generations() : 0);
            }
        }
        // Once all runs are finished no later row can come, so the rest is handed on. After an
        // interruption the rows stay in `held_`, where Save and Finish find them.
        if (left.empty() || Interrupted()) {
            if (left.empty())
                HandOn(NoGeneration);
            return HowItStopped();
        }
        // Each call appends to the queue of its own run, so no lock is needed. A run already past
        // the bound does nothing in this round.
        AdvanceRuns(left, slowest + block, [&](std::uint64_t k, const HeldRow& row) {
            if (row.generation % settings_.every == 0)
                held_[k].push_back(row);
        });
        // The rows of the generations that every run still going has reached.
        std::int64_t reached = NoGeneration;
        // Finished runs hold nobody back: they will add no more rows, and those they have already
        // wait in `held_`.
        for (std::uint64_t k = 0; k < count; ++k) {
            if (!finished_[k])
                reached = std::min(reached, running_[k] ? running_[k]->Generations() : 0);
        }
        HandOn(reached);
    }
}

// Hands on the held rows up to generation `through`, generation by
// generation, and within a generation point by point and run by run; false
// once the sink has failed.
bool Batch::HandOn(std::int64_t through)
{
    while (!sinkFailed_) {
        std::int64_t next = NoGeneration;
        for (const auto& rows : held_) {
            if (!rows.empty())
                next = std::min(next, rows.front().generation);
        }
        if (next == NoGeneration || next > through)
            break;
        for (std::uint64_t k = 0; k < held_.size() && !sinkFailed_; ++k) {
            if (held_[k].empty() || held_[k].front().generation != next)
                continue;
            const HeldRow& row = held_[k].front();
            // `row` refers to the front of the queue, so it is removed only after the sink has had
            // it.
            sinkFailed_ = !settings_.perGeneration->Take(IdOf(k), next, row.statistics, row.counts);
            held_[k].pop_front();
        }
    }
    return !sinkFailed_;
}

BatchEnd Batch::Go()
{
    return settings_.perGeneration != nullptr ? GoTogether() : GoIndependently();
}

// The workers change runs and queues while Go is under way, so this has to wait until Go has
// returned.
BatchState Batch::Save() const
{
    BatchState state;
    state.slots.resize(running_.size());
    for (std::size_t k = 0; k < running_.size(); ++k) {
        BatchState::Slot& slot = state.slots[k];
        slot.finished = finished_[k];
        if (running_[k])
            slot.running = running_[k]->Save();
        slot.held.assign(held_[k].begin(), held_[k].end());
    }
    return state;
}

std::vector<RunResult> Batch::Finish()
{
    std::vector<RunResult> results;
    results.reserve(finished_.size());
    for (std::uint64_t k = 0; k < finished_.size(); ++k) {
        // A run never started is created and finished without simulating, giving a result of 0
        // generations, so the results keep one entry for each index.
        if (!finished_[k]) {
            Start(k);
            FinishRun(k);
        }
        results.push_back(*finished_[k]);
    }
    if (settings_.perGeneration != nullptr)
        HandOn(NoGeneration);
    return results;
}

bool IsSampleGeneration(std::int64_t g, std::int64_t last)
{
    if (g <= 100 || g == last)
        return true;
    // Keep g when it is the first generation past a step of 10^(1/150).
    const double step = std::log10(static_cast<double>(g)) * 150.0;
    const double before = std::log10(static_cast<double>(g - 1)) * 150.0;
    // Neighbours are compared by whole steps. For 101 the values are 300.6 and 300.0, the same
    // step, so it is dropped; for 102 they are 301.3 and 300.6, so it is kept.
    return std::floor(step) != std::floor(before);
}

// How Go ended is not passed on; a caller sees an interruption only in runs with fewer generations
// than their point asks for.
std::vector<RunResult> RunBatch(const BatchSettings& settings)
{
    Batch batch(settings);
    batch.Go();
    return batch.Finish();
}
