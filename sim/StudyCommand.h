// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "ExitStatus.h"
#include "Options.h"
#include "Report.h"

// Runs what the options ask for: the outputs opened first, then the chart,
// the runs with their progress, the report on standard output, the trace and
// the plot. Without `seedGiven` the seed is taken from the clock. Returns the
// exit status; failures have been told on standard error.
int RunStudyCommand(Options options, bool seedGiven);
// What every report of a study states about it: the version, the command
// line that makes it, the experiment, its points and the shard.
ReportContext MakeContext(const Options& o);

// "zelcalc-sim: <message>" on standard error.
void Complain(const std::string& message);
