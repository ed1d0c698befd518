#include "Batch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

#include "FastGeneration.h"
#include "Trace.h"

namespace {

constexpr std::int32_t Limit = std::numeric_limits<std::int32_t>::max();

bool AnySaturated(const RunStatistics& s)
{
    return s.vNumEventsTotal == Limit || s.vNumPassagesTotal == Limit || s.vNumPassedTotal == Limit
        || s.vUnitaryTotal == Limit || s.vMergedTotal == Limit || s.vOrigPopulationTotal == Limit
        || s.vReducedTotal == Limit || s.vNumExNihiloTotal == Limit;
}

RunResult RunOne(const BatchSettings& settings, std::uint64_t run)
{
    RunResult result;
    result.seed = settings.seed + run;
    FastRun fast(result.seed);
    TraceWriter* trace = run == 0 ? settings.trace : nullptr;
    const auto generations = static_cast<std::int64_t>(settings.generations);
    if (settings.keepPerGeneration)
        result.perGeneration.reserve(static_cast<std::size_t>(generations));
    GenerationDetail detail;
    std::int64_t unreported = 0;
    for (std::int64_t g = 1; g <= generations; ++g) {
        if (settings.stop != nullptr && settings.stop->load(std::memory_order_relaxed))
            break;
        const std::int64_t attempts = fast.SetUp();
        result.attempts += attempts;
        if (trace != nullptr) {
            trace->BeginGeneration(g, attempts, fast.State());
            detail.eventLines.clear();
            result.events += fast.Evaluate(&detail);
            trace->EndGeneration(detail);
        } else {
            result.events += fast.Evaluate();
        }
        result.generations = g;
        const RunStatistics& s = fast.Statistics();
        if (result.saturatedAt == 0 && AnySaturated(s))
            result.saturatedAt = g;
        if (settings.keepPerGeneration)
            result.perGeneration.push_back(s);
        if (settings.keepSamples && IsSampleGeneration(g, generations))
            result.samples.push_back(
                {g, s.vMergedRatioAvg, s.vExNihiloPassageAvg, s.vNRpercentage});
        if (settings.progress != nullptr && ++unreported == 1024) {
            settings.progress->fetch_add(unreported, std::memory_order_relaxed);
            unreported = 0;
        }
    }
    if (settings.progress != nullptr)
        settings.progress->fetch_add(unreported, std::memory_order_relaxed);
    // A run cut short still gets its last sample.
    if (settings.keepSamples && result.generations > 0
        && (result.samples.empty() || result.samples.back().generation != result.generations)) {
        const RunStatistics& s = fast.Statistics();
        result.samples.push_back(
            {result.generations, s.vMergedRatioAvg, s.vExNihiloPassageAvg, s.vNRpercentage});
    }
    result.statistics = fast.Statistics();
    if (trace != nullptr)
        trace->Finish(result.statistics);
    return result;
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
    std::vector<RunResult> results(settings.runs);
    std::atomic<std::uint64_t> next {0};
    const auto work = [&] {
        for (std::uint64_t run = next++; run < settings.runs; run = next++)
            results[run] = RunOne(settings, run);
    };
    const unsigned threads
        = static_cast<unsigned>(std::min<std::uint64_t>(settings.threads, settings.runs));
    if (threads <= 1) {
        work();
    } else {
        std::vector<std::jthread> workers;
        for (unsigned k = 0; k < threads; ++k)
            workers.emplace_back(work);
    }
    return results;
}
