#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "RunStatistics.h"

class TraceWriter;

// The three ratios of a run after one generation, for the plot.
struct RatioSample
{
    std::int64_t generation = 0;
    float mergedRatio = 0.0F; // vMergedRatioAvg, theory 3
    float exNihiloRatio = 0.0F; // vExNihiloPassageAvg, theory 1
    float reductionPercent = 0.0F; // vNRpercentage, theory 50
};

struct RunResult
{
    std::uint64_t seed = 0;
    std::int64_t generations = 0; // done; fewer than asked when interrupted
    std::int64_t events = 0; // counted in 64 bits, never saturating
    std::int64_t attempts = 0;
    RunStatistics statistics;
    std::int64_t saturatedAt = 0; // first generation after which a counter stood at its limit
    std::vector<RunStatistics> perGeneration;
    std::vector<RatioSample> samples;
};

struct BatchSettings
{
    std::uint64_t generations = 0;
    std::uint64_t runs = 1;
    std::uint64_t seed = 0;
    unsigned threads = 1;
    bool keepPerGeneration = false;
    bool keepSamples = false;
    TraceWriter* trace = nullptr; // run 0 only
    const std::atomic<bool>* stop = nullptr; // set: finish the current generation and stop
    std::atomic<std::int64_t>* progress = nullptr; // generations done, all runs together
};

// Runs are independent: each worker takes the next run not yet started, and
// the results come back in run order, so they do not depend on the threads.
std::vector<RunResult> RunBatch(const BatchSettings& settings);

// Whether a plot sample is kept after generation g: every one of the first
// hundred, then about a hundred and fifty per decade, and the last one.
bool IsSampleGeneration(std::int64_t g, std::int64_t last);
