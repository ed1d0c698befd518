// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "Convergence.h"
#include "Experiment.h"
#include "GenerationStatistics.h"
#include "RunResult.h"
#include "RunTracer.h"
#include "StudyState.h"
#include "Summary.h"

// How a study is run, none of which changes its results.
struct StudySettings
{
    unsigned threads = 1;
    bool perGeneration = false; // hand the observer a row after every generation of every run
    std::int64_t every = 1; // ... of the generations that are multiples of this
    bool convergence = false; // keep the convergence plot's samples (of a single point)
    bool checkpoints = false; // hand the observer the study's state when it asks, and at the end
};

// Follows a study as it runs. Every function has a harmless default.
class StudyObserver
{
public:
    virtual ~StudyObserver() = default;
    // Generations done of `total` by this call; from the calling thread,
    // once at the start and then about ten times a second.
    virtual void Progress(std::int64_t done, std::int64_t total);
    // Asked after every generation of every run, on any thread: true
    // finishes the current generations and stops the study.
    virtual bool StopRequested() const;
    // Where StopRequested only reads a flag, the flag itself, which the runs
    // then read after every generation instead of calling StopRequested;
    // none by default.
    virtual const std::atomic<bool>* StopFlag() const;
    // The statistics after a generation (with StudySettings::perGeneration),
    // generation by generation and within a generation point by point and
    // run by run, from one thread at a time; false stops the study.
    virtual bool Row(const RunId& id, std::int64_t generation, const RunStatistics& statistics,
        const GenerationCounts& counts);
    // With StudySettings::checkpoints, asked with every Progress: true
    // pauses every run at the end of a generation and hands the state to
    // Checkpoint, from a thread of the study's; the state is handed over
    // once more when the runs end.
    virtual bool CheckpointDue();
    virtual void Checkpoint(const StudyState& state);
    // Follows the study's single run; none when nothing traces it.
    virtual RunTracer* Tracer();
};

// What a study gives.
struct StudyResult
{
    std::vector<RunResult> runs; // point by point, run by run, those cut short included
    std::uint64_t runsCounted = 0; // at every point: all, a shard's, or a stopping rule's so far
    std::optional<StoppingOutcome> stopping; // of a stopping rule
    bool partial = false; // a run was stopped before its last generation
    std::unique_ptr<Convergence> convergence; // with StudySettings::convergence
    std::int64_t generationsDone = 0; // by this call, all runs together
    double seconds = 0.0; // taken by this call
};

// A saved state that is not one of the experiment's, with the reason.
class StudyStateRefused : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class StudyRuns;

// A study, taken up from a saved state or from its start, run once.
class Study
{
public:
    // Throws StudyStateRefused when `resumeFrom` is not a state of `experiment`.
    Study(Experiment experiment, const StudySettings& settings, StudyObserver& observer,
        const StudyState* resumeFrom = nullptr);
    ~Study();
    Study(const Study&) = delete;
    Study& operator=(const Study&) = delete;

    // The runs at every point a report covers before the study goes on.
    std::uint64_t RunsCounted() const;
    StudyResult Run();
    // With StudySettings::convergence, the runs finished so far, in run
    // order, and their means; for the observer's Progress while Run runs.
    Convergence::SoFar ConvergenceSoFar() const;

private:
    StudyState State() const;

    class Rows;
    Experiment experiment_;
    StudySettings settings_;
    StudyObserver& observer_;
    std::unique_ptr<Rows> rows_;
    std::unique_ptr<Convergence> convergence_;
    std::atomic<bool> pause_ {false};
    std::atomic<std::int64_t> progress_ {0};
    std::unique_ptr<StudyRuns> runs_;
};

// A study in one call: Study's constructor, then Run.
StudyResult RunStudy(const Experiment& experiment, const StudySettings& settings,
    StudyObserver& observer, const StudyState* resumeFrom = nullptr);
