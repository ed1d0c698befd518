// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "StudyMerge.h"

// A part of a study as its JSON report (a shard's, or a whole study's) gives
// it to the merge.
struct ShardReport
{
    StudyPart study; // named by its file
    bool rows = false; // the report holds per-generation rows, which are skipped
};

// Reads the JSON report at `path`, and nothing else. Throws MergeRefused, in
// one line naming the file (and the run and the field where one is at
// fault), when it cannot be read, is not a zelcalc-sim JSON report, comes
// from another version of the tool or the model, or its parts contradict
// each other: the seeds and their text, the points and the summary of the
// runs, whether it is partial and what its runs say.
ShardReport ReadShardReport(const std::string& path);
