/*
 * Carries out every run of every point on several threads and returns one result per run, in study
 * order whichever thread did the work. Without a per-generation sink, a worker takes one run from
 * start to finish. With one, all runs stay in memory and advance in blocks, and the calling thread
 * hands their rows on between blocks. Both ways drive a RunInProgress through Advance, then
 * Finish, then TakeSamples when convergence is wanted. Results and rows are kept by run index and
 * workspaces by worker index, so workers write to them without a lock.
 */
#include "Batch.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "Convergence.h"
#include "FastRun.h"
#include "Trace.h"

namespace {

// Calls `work(k, worker)` for k = 0 .. count - 1 on up to `threads` threads,
// each taking the next k not yet taken; `worker` (0 .. threads - 1) tells
// the threads apart. The first exception a worker throws is thrown again
// here, once all have stopped.
void ParallelFor(
    std::uint64_t count, unsigned threads, const std::function<void(std::uint64_t, unsigned)>& work)
{
    // The shared counter gives each k to exactly one worker. A slow item holds up only the thread
    // that has it.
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
            // Moves the counter to the end, so the other workers stop after the item they have in
            // hand.
            next = count;
        }
    };
    // No more threads than items. For 0 or 1 the work runs on the calling thread as worker 0, even
    // when `threads` is 0.
    const auto used = static_cast<unsigned>(std::min<std::uint64_t>(threads, count));
    if (used <= 1) {
        worker(0);
    } else {
        // The jthreads join when this block closes, so `failure` can be read below without the
        // lock.
        std::vector<std::jthread> workers;
        for (unsigned k = 0; k < used; ++k)
            workers.emplace_back(worker, k);
    }
    if (failure)
        std::rethrow_exception(failure);
}

// A thread's workspaces, one for each size of model it has met.
class Workspaces
{
public:
    // Makes the workspace on first use. A worker meets runs of different points, and in RunBlocks
    // a run can change workers from block to block, so nothing that a run needs later may be left
    // in a workspace.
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
    // Held by pointer, so that a reference given out by For stays valid when the vector grows.
    std::vector<std::pair<ModelSizes, std::unique_ptr<FastWorkspace>>> workspaces_;
};

// Run k of a study: point k / runs, run k % runs.
RunId IdOf(const BatchSettings& settings, std::uint64_t k)
{
    // With 3 seeds, k = 7 is point 2, run 1, using the second seed. There must be at least one
    // seed.
    const std::uint64_t runs = settings.seeds.size();
    return {static_cast<std::size_t>(k / runs), k % runs, settings.seeds[k % runs]};
}

// One run between its generations.
class RunInProgress
{
public:
    // Keeps references to the settings and to the point inside them, so both must outlive the run
    // and the list of points must not change meanwhile.
    RunInProgress(const BatchSettings& settings, const RunId& id)
        : settings_(settings),
          point_(settings.points[id.point]),
          fast_(point_.sizes, id.seed),
          trace_(settings.trace)
    {
        result_.id = id;
    }

    // Up to `count` more generations, fewer when the batch is asked to stop;
    // `after(statistics, counts)` follows each one.
    template <typename After>
    void Advance(std::int64_t count, FastWorkspace& workspace, After&& after)
    {
        for (std::int64_t n = 0; n < count && !Done(); ++n) {
            const GenerationCounts counts = RunGeneration(workspace);
            after(fast_.Statistics(), counts);
        }
    }

    // Asked before each generation, never within one, so a stop lets the current generation
    // finish. A point of 0 generations is done at once.
    bool Done() const { return result_.generations == Last() || Stopping(); }
    const Point& OfPoint() const { return point_; }

    RunResult Finish()
    {
        // Adds the remainder that has not been reported yet. After 2500 generations, 2048 are
        // already counted and this adds the last 452.
        ReportProgress(0, true);
        result_.statistics = fast_.Statistics();
        if (trace_ != nullptr)
            trace_->Finish(result_.statistics);
        return result_;
    }

    std::vector<Sample> TakeSamples()
    {
        // A run cut short still gets its last generation drawn.
        if (result_.generations > 0
            && (samples_.empty() || samples_.back().generation != result_.generations))
            samples_.push_back({result_.generations, fast_.Statistics()});
        // Moves the samples out, so call this once, after the last Advance.
        return std::move(samples_);
    }

private:
    std::int64_t Last() const { return static_cast<std::int64_t>(point_.generations); }

    bool Stopping() const
    {
        // Relaxed order is enough, since no other data is read on the strength of the flag. A
        // trace that can't be written ends the run just as the flag does.
        return (settings_.stop != nullptr && settings_.stop->load(std::memory_order_relaxed))
            || (trace_ != nullptr && trace_->Failed());
    }

    GenerationCounts RunGeneration(FastWorkspace& workspace)
    {
        // Generations count from 1, which leaves 0 free to mean "never" in saturatedAt.
        const std::int64_t g = result_.generations + 1;
        const std::int64_t attempts = fast_.SetUpGeneration(workspace);
        result_.attempts += attempts;
        // The population is traced after the set-up that makes it and before the events that refer
        // to it.
        if (trace_ != nullptr)
            trace_->BeginGeneration(g, attempts, fast_.Current());
        const GenerationCounts counts = fast_.EvaluateGeneration(workspace, trace_);
        result_.events += counts.events;
        if (trace_ != nullptr)
            trace_->EndGeneration(fast_.Current());
        // Counted only once evaluated, so a stopped run reports whole generations.
        result_.generations = g;
        const RunStatistics& s = fast_.Statistics();
        // Keeps the first such generation; later ones don't overwrite it.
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
        // Adds to the shared count once every 1024 generations, to spare the threads from
        // contending for it. The equality test can't be stepped over, because `generations` is
        // only ever 0 or 1.
        if (settings_.progress != nullptr && (now || unreported_ == 1024)) {
            settings_.progress->fetch_add(unreported_, std::memory_order_relaxed);
            unreported_ = 0;
        }
    }

    const BatchSettings& settings_;
    const Point& point_;
    FastRun fast_;
    TraceWriter* trace_;
    RunResult result_;
    std::vector<Sample> samples_;
    std::int64_t unreported_ = 0;
};

std::uint64_t RunCount(const BatchSettings& settings)
{
    return settings.points.size() * settings.seeds.size();
}

unsigned ThreadsFor(const BatchSettings& settings)
{
    // At least 1, because ParallelFor uses worker 0 even when there is nothing to share out, and
    // each worker id needs its own entry.
    return static_cast<unsigned>(
        std::max<std::uint64_t>(1, std::min<std::uint64_t>(settings.threads, RunCount(settings))));
}

std::vector<RunResult> RunIndependently(const BatchSettings& settings)
{
    std::vector<RunResult> results(RunCount(settings));
    std::vector<Workspaces> workspaces(ThreadsFor(settings));
    ParallelFor(RunCount(settings), settings.threads, [&](std::uint64_t k, unsigned worker) {
        RunInProgress state(settings, IdOf(settings, k));
        state.Advance(static_cast<std::int64_t>(state.OfPoint().generations),
            workspaces[worker].For(state.OfPoint().sizes), [](const auto&, const auto&) {});
        results[k] = state.Finish();
        // Called on the worker threads as runs end, in no fixed order; k says which run the
        // samples belong to.
        if (settings.convergence != nullptr)
            settings.convergence->Add(k, state.TakeSamples());
    });
    return results;
}

// Rows are buffered for at most this many run-generations at a time.
constexpr std::uint64_t RowsPerBlock = 1 << 16;

struct Row
{
    RunStatistics statistics;
    GenerationCounts counts;
};

// All runs a block of generations at a time, each block's rows handed on in
// generation order; false once the sink has failed.
bool RunBlocks(const BatchSettings& settings, std::vector<std::unique_ptr<RunInProgress>>& states)
{
    const std::uint64_t runs = states.size();
    // 10 runs would give 6553 and are held to 1024 generations; 100 runs give 655. Beyond 65536
    // runs the division gives 0, raised to 1. `runs` must not be 0.
    const auto block
        = static_cast<std::int64_t>(std::clamp<std::uint64_t>(RowsPerBlock / runs, 1, 1024));
    std::vector<std::vector<Row>> rows(runs);
    std::vector<Workspaces> workspaces(ThreadsFor(settings));
    const auto anyGoesOn = [&] {
        return std::any_of(states.begin(), states.end(), [](const auto& s) { return !s->Done(); });
    };
    // Every run still going has done exactly first - 1 generations here, so rows[k][n] belongs to
    // generation first + n.
    for (std::int64_t first = 1; anyGoesOn(); first += block) {
        ParallelFor(runs, settings.threads, [&](std::uint64_t k, unsigned worker) {
            rows[k].clear();
            states[k]->Advance(block, workspaces[worker].For(states[k]->OfPoint().sizes),
                [&](const RunStatistics& s, const GenerationCounts& c) {
                    rows[k].push_back({s, c});
                });
        });
        for (std::int64_t g = first; g < first + block; ++g) {
            const auto n = static_cast<std::size_t>(g - first);
            for (std::uint64_t k = 0; k < runs; ++k) {
                // A run that reached its end or was stopped within the block has fewer rows than
                // the others and is passed over.
                if (n < rows[k].size()
                    && !settings.perGeneration->Take(
                        IdOf(settings, k), g, rows[k][n].statistics, rows[k][n].counts))
                    return false;
            }
        }
    }
    return true;
}

std::vector<RunResult> RunTogether(const BatchSettings& settings)
{
    std::vector<std::unique_ptr<RunInProgress>> states(RunCount(settings));
    // All runs exist at once here, unlike in RunIndependently, which holds one per worker.
    for (std::uint64_t k = 0; k < states.size(); ++k)
        states[k] = std::make_unique<RunInProgress>(settings, IdOf(settings, k));
    // RunBlocks divides by the number of runs, so an empty study must not reach it.
    if (!states.empty())
        RunBlocks(settings, states);
    std::vector<RunResult> results(states.size());
    for (std::uint64_t k = 0; k < states.size(); ++k) {
        // After a sink has failed, a result may cover generations of the last block whose rows
        // were never handed on.
        results[k] = states[k]->Finish();
        if (settings.convergence != nullptr)
            settings.convergence->Add(k, states[k]->TakeSamples());
    }
    return results;
}

} // namespace

std::int64_t TotalGenerations(const BatchSettings& settings)
{
    std::int64_t total = 0;
    // Points may differ in length: 1000 and 5000 generations with 3 seeds make 18000.
    for (const Point& point : settings.points)
        total += static_cast<std::int64_t>(point.generations * settings.seeds.size());
    return total;
}

bool IsSampleGeneration(std::int64_t g, std::int64_t last)
{
    if (g <= 100 || g == last)
        return true;
    // Keep g when it is the first generation past a step of 10^(1/150).
    const double step = std::log10(static_cast<double>(g)) * 150.0;
    const double before = std::log10(static_cast<double>(g - 1)) * 150.0;
    // Generation 101 lies at 300.6 steps and 100 at 300, so it is dropped; 102 lies at 301.3 and
    // is kept, 103 at 301.9 is dropped.
    return std::floor(step) != std::floor(before);
}

std::vector<RunResult> RunBatch(const BatchSettings& settings)
{
    return settings.perGeneration != nullptr ? RunTogether(settings) : RunIndependently(settings);
}
