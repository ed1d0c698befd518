// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Experiment.h"
#include "RunResult.h"
#include "Summary.h"

// What one part of a study gave: a shard's runs, or those a stopped study
// finished.
struct StudyPart
{
    std::string name; // how a refusal names it: the file it came from
    Experiment experiment; // of the whole study
    std::uint64_t runs = 0; // at every point of the whole study: a stopping rule's so far
    std::vector<RunResult> results;
};

// Why parts cannot be taken together, in one line.
class MergeRefused : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The study that the parts make together, as if it had run at once.
struct MergedStudy
{
    Experiment experiment; // without a shard
    std::uint64_t runs = 0;
    std::vector<RunResult> results; // those with all their generations, point by point, run by run
    std::vector<RunId> missing; // the runs that no part finished
    // When every part is a shard of `shards`: those that no part is.
    std::uint64_t shards = 0;
    std::vector<std::uint64_t> missingShards;
    bool partial = false; // no run finished: nothing of the study is complete
    std::optional<StoppingOutcome> stopping; // a stopping rule, decided again over all runs
};

// Takes the parts of one study together.
class StudyMerge
{
public:
    // Throws MergeRefused when the part holds a run that is not of its
    // experiment or its shard, or that breaks a rule every run's result
    // keeps, or is of another study than the first part.
    void Add(StudyPart part);
    // Throws MergeRefused when a run is in two parts.
    MergedStudy Merge() const;

private:
    std::vector<StudyPart> parts_;
};
