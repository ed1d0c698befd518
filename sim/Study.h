#pragma once

#include <string>

#include "Options.h"

// Exit statuses of zelcalc-sim.
inline constexpr int ExitDone = 0;
inline constexpr int ExitWriteFailed = 1;
inline constexpr int ExitBadArguments = 2;
// Stopped by signal N: 128 + N.

// Runs what the options ask for: the outputs opened first, then the chart,
// the runs with their progress, the report on standard output, the trace and
// the plot. `command` is the whole command line, for the outputs to record.
// Returns the exit status; failures have been told on standard error.
int RunStudy(const Options& options, const std::string& command);

// "zelcalc-sim: <message>" on standard error.
void Complain(const std::string& message);
