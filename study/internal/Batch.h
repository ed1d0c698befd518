// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "Convergence.h"
#include "Experiment.h"
#include "RunResult.h"
#include "RunTracer.h"
#include "StudyState.h"

struct BatchSettings
{
    std::vector<Point> points;
    std::vector<std::uint64_t> seeds; // of the runs, the same at every point
    // Run i of the batch is run firstRun + i * runStep of the study: a shard
    // takes every N-th run, a stopping rule one batch of runs after another.
    std::uint64_t firstRun = 0;
    std::uint64_t runStep = 1;
    unsigned threads = 1;
    GenerationSink* perGeneration = nullptr;
    std::int64_t every = 1; // the sink takes the generations that are multiples of it
    Convergence* convergence = nullptr; // the plot's samples, of a single point
    std::uint64_t convergenceOffset = 0; // the plot's runs before this batch's
    RunTracer* trace = nullptr; // of a single run
    std::function<bool()> stopRequested; // true: finish the current generation and stop
    const std::atomic<bool>* stop = nullptr; // set: the same, read without a call
    const std::atomic<bool>* pause = nullptr; // set: the same, to go on afterwards
    std::atomic<std::int64_t>* progress = nullptr; // generations done, all runs together
};

enum class BatchEnd {
    Done, // every run has all its generations
    Paused, // by `pause`; Go goes on where it stopped
    Stopped, // by `stopRequested`, or by a failed output
};

class RunInProgress;

// The runs of all points. Runs are independent, and the results come back in
// order (point by point, run by run), so they do not depend on the threads:
// each worker takes the next run not yet done. With a per-generation sink,
// all runs go on together, a block of generations at a time, and the rows
// are handed on in generation order as soon as every run has produced them.
class Batch
{
public:
    explicit Batch(const BatchSettings& settings);
    // Taken up from a state that a batch of the same settings saved.
    Batch(const BatchSettings& settings, const BatchState& state);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    // Runs until every run is done, or until it is paused or stopped.
    BatchEnd Go();
    // Between two calls of Go.
    BatchState Save() const;
    // Every run's result, those cut short with the generations they did;
    // the rows still held are handed on first.
    std::vector<RunResult> Finish();

private:
    RunId IdOf(std::uint64_t k) const;
    bool Interrupted() const;
    BatchEnd HowItStopped() const;
    void Start(std::uint64_t k);
    void FinishRun(std::uint64_t k);
    template <class After>
    void AdvanceRuns(const std::vector<std::uint64_t>& left, std::int64_t until, After after);
    BatchEnd GoIndependently();
    BatchEnd GoTogether();
    bool HandOn(std::int64_t through);

    BatchSettings settings_;
    std::vector<std::unique_ptr<RunInProgress>> running_;
    std::vector<std::optional<RunResult>> finished_;
    std::vector<std::deque<HeldRow>> held_; // in generation order
    bool sinkFailed_ = false;
    class Workspaces;
    std::vector<Workspaces> workspaces_; // one for each thread
};

// A whole batch at once.
std::vector<RunResult> RunBatch(const BatchSettings& settings);

// Whether a plot sample is kept after generation g: every one of the first
// hundred, then about a hundred and fifty per decade, and the last one.
bool IsSampleGeneration(std::int64_t g, std::int64_t last);
