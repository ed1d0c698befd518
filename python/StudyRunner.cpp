// SPDX-License-Identifier: GPL-3.0-or-later
#include "StudyRunner.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <future>

#include "GenerationChart.h"
#include "Study.h"
#include "UsableCpus.h"

namespace {

// The chart's watch is asked this often while it is drawn.
constexpr auto WatchInterval = std::chrono::milliseconds(100);

// Clock seeds stay below 2^53, as zelcalc-sim's do.
std::uint64_t SeedFromClock()
{
    // Counted in nanoseconds, so two studies started shortly after each other normally get
    // different seeds.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    // The mask keeps the low 53 bits: a count of 2^53 + 5 becomes 5. Such numbers also fit a
    // double exactly.
    return static_cast<std::uint64_t>(nanoseconds) & ((std::uint64_t {1} << 53) - 1);
}

// Tells the watch the progress, stops the study once it says no, and keeps
// the rows as the study hands them on.
class WatchingObserver final : public StudyObserver
{
public:
    // Keeps references only, so the watch and the rows must outlive the observer.
    WatchingObserver(const StudyWatch& watch, std::vector<GenerationRow>& rows)
        : watch_(watch), rows_(rows)
    {
    }
    void Progress(std::int64_t done, std::int64_t total) override
    {
        // Once the watch has said no it is not asked again, and the stop cannot be taken back.
        if (!stop_.load() && !watch_(done, total))
            stop_.store(true);
    }
    // Relaxed order is enough, since the flag announces no other data.
    bool StopRequested() const override { return stop_.load(std::memory_order_relaxed); }
    bool Row(const RunId& id, std::int64_t generation, const RunStatistics& statistics,
        const GenerationCounts& counts) override
    {
        // Appends without a lock, so calls must not overlap.
        rows_.push_back({id, generation, statistics, counts});
        return true;
    }

private:
    const StudyWatch& watch_;
    std::vector<GenerationRow>& rows_;
    std::atomic<bool> stop_ {false};
};

} // namespace

std::string ReadStudyOptions(const std::vector<std::string>& arguments, Options& options)
{
    const CommandLine line = ParseCommandLine(arguments, UsableCpus());
    if (!line.error.empty())
        return line.error;
    // Written only when the arguments were read without error; otherwise the caller's options stay
    // as they were.
    options = line.options;
    if (!line.seedGiven) {
        options.experiment.seed = SeedFromClock();
        options.experiment.seedFromClock = true;
    }
    return {};
}

StudyOutcome RunRequestedStudy(const Options& options, const StudyWatch& watch)
{
    StudyOutcome outcome;
    outcome.points = Points(options.experiment);
    StudySettings settings;
    settings.threads = options.threads;
    settings.perGeneration = options.perGeneration;
    settings.every = options.every;
    // The rows go straight into the outcome while the study runs.
    WatchingObserver observer(watch, outcome.rows);
    StudyResult result = RunStudy(options.experiment, settings, observer);
    // From here on the runs are in the outcome, so the summaries must be made from there and not
    // from `result`.
    outcome.runs = std::move(result.runs);
    outcome.summaries = Summarize(outcome.points.size(), outcome.runs);
    outcome.runsPerPoint = result.runsCounted;
    outcome.stopping = result.stopping;
    outcome.partial = result.partial;
    return outcome;
}

std::optional<ChartRaster> DrawChart(
    std::uint64_t seed, std::int64_t generation, bool groups, const StudyWatch& watch)
{
    // Drawn on a thread of its own while this one asks the watch.
    std::atomic<bool> stop {false};
    // launch::async is required: a deferred task would never report ready, and the loop below
    // would not end.
    auto drawn = std::async(
        std::launch::async, [&] { return DrawGenerationChart(seed, generation, groups, stop); });
    while (drawn.wait_for(WatchInterval) != std::future_status::ready) {
        // After a stop the loop still waits for the drawing thread, which uses variables of this
        // function by reference.
        if (!stop.load() && !watch(0, 0))
            stop.store(true);
    }
    // Also rethrows an exception from the drawing thread here.
    return drawn.get();
}
