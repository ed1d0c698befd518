#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Experiment.h"
#include "GenerationStatistics.h"
#include "RunStatistics.h"

class Convergence;
class TraceWriter;

// One run of one point of a study.
struct RunId
{
    std::size_t point = 0;
    std::uint64_t run = 0;
    std::uint64_t seed = 0; // its generator seed
};

// What a run leaves for the report.
struct RunResult
{
    RunId id;
    std::int64_t generations = 0; // done; fewer than asked when stopped
    std::int64_t events = 0; // counted in 64 bits, never saturating
    std::int64_t attempts = 0;
    RunStatistics statistics;
    std::int64_t saturatedAt = 0; // first generation after which a counter stood at its limit
};

// Takes the statistics after every generation of every run: generation by
// generation, and within a generation point by point and run by run. Returns
// false when it can take no more (its output failed); the batch then stops.
class GenerationSink
{
public:
    virtual ~GenerationSink() = default;
    virtual bool Take(const RunId& id, std::int64_t generation, const RunStatistics& statistics,
        const GenerationCounts& counts)
        = 0;
};

struct BatchSettings
{
    std::vector<Point> points;
    std::vector<std::uint64_t> seeds; // of the runs, the same at every point
    unsigned threads = 1;
    GenerationSink* perGeneration = nullptr;
    Convergence* convergence = nullptr; // the plot's samples, of a single point
    TraceWriter* trace = nullptr; // of a single run
    const std::atomic<bool>* stop = nullptr; // set: finish the current generation and stop
    std::atomic<std::int64_t>* progress = nullptr; // generations done, all runs together
};

// The generations all runs of all points ask for together.
std::int64_t TotalGenerations(const BatchSettings& settings);

// Runs are independent, and the results come back in order (point by point,
// run by run), so they do not depend on the threads: each worker takes the
// next run not yet started. With a per-generation sink, all runs go on
// together, a block of generations at a time, so that the rows can be handed
// on in generation order as they are produced.
std::vector<RunResult> RunBatch(const BatchSettings& settings);

// Whether a plot sample is kept after generation g: every one of the first
// hundred, then about a hundred and fifty per decade, and the last one.
bool IsSampleGeneration(std::int64_t g, std::int64_t last);
