// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Batch.h"
#include "Experiment.h"
#include "StudyState.h"
#include "Summary.h"

// The runs of a study: all of them in one batch, or a shard's, or under a
// stopping rule batch after batch of --runs runs, in the order of their
// numbers, each batch complete before the rule looks at the results, so
// that they do not depend on the threads.
class StudyRuns
{
public:
    // `common` gives the points, the threads, the sinks and the flags; the
    // runs of each batch are filled in here.
    StudyRuns(const Experiment& experiment, BatchSettings common);
    ~StudyRuns();
    StudyRuns(const StudyRuns&) = delete;
    StudyRuns& operator=(const StudyRuns&) = delete;

    // Taken up where a saved study left off; false, with the reason, when
    // the state is not one of this experiment.
    bool Restore(const StudyState& state, std::string& error);
    BatchEnd Go();
    // Where the runs stand; the plot's samples are kept by the caller.
    StudyState Save() const;
    // Every run's result, point by point, run by run.
    std::vector<RunResult> Finish();

    // The runs at every point that the report covers: so far, under a rule.
    std::uint64_t Runs() const;
    // How the rule ended; valid after Finish.
    std::optional<StoppingOutcome> Stopping() const { return stopping_; }
    // All generations asked for (under a rule, at most), and those done.
    std::int64_t TotalGenerations() const;
    std::int64_t GenerationsDone() const;

private:
    bool HasRule() const { return experiment_.untilHalfWidth.has_value(); }
    BatchSettings SettingsOf(std::uint64_t batch) const;
    std::optional<StoppingOutcome> Decide(bool complete) const;

    const Experiment& experiment_;
    BatchSettings common_;
    std::uint64_t batch_ = 0;
    std::vector<RunResult> earlier_;
    std::unique_ptr<Batch> current_; // none once the rule has decided
    std::optional<StoppingOutcome> stopping_;
};
