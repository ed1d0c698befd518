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
            next = count;
        }
    };
    const auto used = static_cast<unsigned>(std::min<std::uint64_t>(threads, count));
    if (used <= 1) {
        worker(0);
    } else {
        std::vector<std::jthread> workers;
        for (unsigned k = 0; k < used; ++k)
            workers.emplace_back(worker, k);
    }
    if (failure)
        std::rethrow_exception(failure);
}

// One run between its generations.
class RunInProgress
{
public:
    RunInProgress(const BatchSettings& settings, std::uint64_t run)
        : settings_(settings),
          fast_(settings.sizes, settings.seed + run),
          trace_(run == 0 ? settings.trace : nullptr)
    {
        result_.seed = settings.seed + run;
    }

    // Up to `count` more generations, fewer when the batch is asked to stop;
    // `after(generation, statistics)` follows each one.
    template <typename After>
    void Advance(std::int64_t count, FastWorkspace& workspace, After&& after)
    {
        const auto last = static_cast<std::int64_t>(settings_.generations);
        for (std::int64_t n = 0; n < count && result_.generations < last; ++n) {
            if (Stopping())
                return;
            RunGeneration(workspace);
            after(result_.generations, fast_.Statistics());
        }
    }

    bool Done() const
    {
        return result_.generations == static_cast<std::int64_t>(settings_.generations)
            || Stopping();
    }

    RunResult Finish()
    {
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
        return std::move(samples_);
    }

private:
    bool Stopping() const
    {
        return (settings_.stop != nullptr && settings_.stop->load(std::memory_order_relaxed))
            || (trace_ != nullptr && trace_->Failed());
    }

    void RunGeneration(FastWorkspace& workspace)
    {
        const std::int64_t g = result_.generations + 1;
        const std::int64_t attempts = fast_.SetUpGeneration(workspace);
        result_.attempts += attempts;
        if (trace_ != nullptr)
            trace_->BeginGeneration(g, attempts, fast_.Current());
        result_.events += fast_.EvaluateGeneration(workspace, trace_).events;
        if (trace_ != nullptr)
            trace_->EndGeneration(fast_.Current());
        result_.generations = g;
        const RunStatistics& s = fast_.Statistics();
        if (result_.saturatedAt == 0 && AnyCounterSaturated(s))
            result_.saturatedAt = g;
        if (settings_.convergence != nullptr
            && IsSampleGeneration(g, static_cast<std::int64_t>(settings_.generations)))
            samples_.push_back({g, s});
        ReportProgress(1, false);
    }

    void ReportProgress(std::int64_t generations, bool now)
    {
        unreported_ += generations;
        if (settings_.progress != nullptr && (now || unreported_ == 1024)) {
            settings_.progress->fetch_add(unreported_, std::memory_order_relaxed);
            unreported_ = 0;
        }
    }

    const BatchSettings& settings_;
    FastRun fast_;
    TraceWriter* trace_;
    RunResult result_;
    std::vector<Sample> samples_;
    std::int64_t unreported_ = 0;
};

// A workspace for each thread.
std::vector<FastWorkspace> Workspaces(const BatchSettings& settings)
{
    const auto threads
        = std::max<std::uint64_t>(1, std::min<std::uint64_t>(settings.threads, settings.runs));
    std::vector<FastWorkspace> workspaces(threads, FastWorkspace(settings.sizes));
    return workspaces;
}

std::vector<RunResult> RunIndependently(const BatchSettings& settings)
{
    std::vector<RunResult> results(settings.runs);
    std::vector<FastWorkspace> workspaces = Workspaces(settings);
    ParallelFor(settings.runs, settings.threads, [&](std::uint64_t run, unsigned worker) {
        RunInProgress state(settings, run);
        state.Advance(static_cast<std::int64_t>(settings.generations), workspaces[worker],
            [](auto, const auto&) {});
        results[run] = state.Finish();
        if (settings.convergence != nullptr)
            settings.convergence->Add(run, state.TakeSamples());
    });
    return results;
}

// Rows are buffered for at most this many run-generations at a time.
constexpr std::uint64_t RowsPerBlock = 1 << 16;

std::vector<RunResult> RunTogether(const BatchSettings& settings)
{
    if (settings.runs == 0)
        return {};
    std::vector<std::unique_ptr<RunInProgress>> states(settings.runs);
    for (std::uint64_t run = 0; run < settings.runs; ++run)
        states[run] = std::make_unique<RunInProgress>(settings, run);
    const auto block = static_cast<std::int64_t>(
        std::clamp<std::uint64_t>(RowsPerBlock / settings.runs, 1, 1024));
    std::vector<std::vector<RunStatistics>> rows(settings.runs);
    std::vector<FastWorkspace> workspaces = Workspaces(settings);
    bool sinkFailed = false;
    for (std::int64_t first = 1; !sinkFailed && !states[0]->Done(); first += block) {
        ParallelFor(settings.runs, settings.threads, [&](std::uint64_t run, unsigned worker) {
            rows[run].clear();
            states[run]->Advance(block, workspaces[worker],
                [&](std::int64_t, const RunStatistics& s) { rows[run].push_back(s); });
        });
        for (std::int64_t g = first; !sinkFailed && g < first + block; ++g) {
            const auto k = static_cast<std::size_t>(g - first);
            for (std::uint64_t run = 0; !sinkFailed && run < settings.runs; ++run) {
                if (k < rows[run].size())
                    sinkFailed
                        = !settings.perGeneration->Take(run, settings.seed + run, g, rows[run][k]);
            }
        }
    }
    std::vector<RunResult> results(settings.runs);
    for (std::uint64_t run = 0; run < settings.runs; ++run) {
        results[run] = states[run]->Finish();
        if (settings.convergence != nullptr)
            settings.convergence->Add(run, states[run]->TakeSamples());
    }
    return results;
}

} // namespace

bool IsSampleGeneration(std::int64_t g, std::int64_t last)
{
    if (g <= 100 || g == last)
        return true;
    // Keep g when it is the first generation past a step of 10^(1/150).
    const double step = std::log10(static_cast<double>(g)) * 150.0;
    const double before = std::log10(static_cast<double>(g - 1)) * 150.0;
    return std::floor(step) != std::floor(before);
}

std::vector<RunResult> RunBatch(const BatchSettings& settings)
{
    return settings.perGeneration != nullptr ? RunTogether(settings) : RunIndependently(settings);
}
