#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "ModelSizes.h"
#include "RunStatistics.h"

class Convergence;
class TraceWriter;

// What a run leaves for the report.
struct RunResult
{
    std::uint64_t seed = 0;
    std::int64_t generations = 0; // done; fewer than asked when stopped
    std::int64_t events = 0; // counted in 64 bits, never saturating
    std::int64_t attempts = 0;
    RunStatistics statistics;
    std::int64_t saturatedAt = 0; // first generation after which a counter stood at its limit
};

// Takes the statistics after every generation of every run: generation by
// generation, and within a generation run by run. Returns false when it can
// take no more (its output failed); the batch then stops.
class GenerationSink
{
public:
    virtual ~GenerationSink() = default;
    virtual bool Take(std::uint64_t run, std::uint64_t seed, std::int64_t generation,
        const RunStatistics& statistics)
        = 0;
};

struct BatchSettings
{
    ModelSizes sizes;
    std::uint64_t generations = 0;
    std::uint64_t runs = 1;
    std::uint64_t seed = 0;
    unsigned threads = 1;
    GenerationSink* perGeneration = nullptr;
    Convergence* convergence = nullptr; // the plot's samples
    TraceWriter* trace = nullptr; // run 0 only
    const std::atomic<bool>* stop = nullptr; // set: finish the current generation and stop
    std::atomic<std::int64_t>* progress = nullptr; // generations done, all runs together
};

// Runs are independent, and the results come back in run order, so they do
// not depend on the threads: each worker takes the next run not yet started.
// With a per-generation sink, all runs go on together, a block of
// generations at a time, so that the rows can be handed on in generation
// order as they are produced.
std::vector<RunResult> RunBatch(const BatchSettings& settings);

// Whether a plot sample is kept after generation g: every one of the first
// hundred, then about a hundred and fifty per decade, and the last one.
bool IsSampleGeneration(std::int64_t g, std::int64_t last);
