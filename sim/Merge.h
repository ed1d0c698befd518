// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Options.h"

// zelcalc-sim merge: the report of a whole study from the JSON results of its
// parts (the shards), with the intervals and tests over all its runs, written
// to standard output; byte for byte the report of the study run at once.
// Only runs that have all their generations are taken: the rest of a stopped
// part counts as missing. Per-generation rows are not read. Returns the exit
// status; a refusal has been told on standard error in one line.
int RunMerge(const MergeOptions& options);
