// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "Options.h"
#include "Report.h"

// Exit statuses of zelcalc-sim.
inline constexpr int ExitDone = 0;
inline constexpr int ExitFailed = 1; // an output could not be written, or a population built
inline constexpr int ExitBadArguments = 2;
// Stopped by signal N: 128 + N.

// Runs what the options ask for: the outputs opened first, then the chart,
// the runs with their progress, the report on standard output, the trace and
// the plot. Without `seedGiven` the seed is taken from the clock. Returns the
// exit status; failures have been told on standard error.
int RunStudy(Options options, bool seedGiven);
// What every report of a study states about it: the version, the command
// line that makes it, the experiment, its points and the shard.
ReportContext MakeContext(const Options& o);

// "zelcalc-sim: <message>" on standard error.
void Complain(const std::string& message);
