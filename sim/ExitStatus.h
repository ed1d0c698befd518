// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Exit statuses of zelcalc-sim.
inline constexpr int ExitDone = 0;
inline constexpr int ExitFailed = 1; // an output could not be written, or a population built
inline constexpr int ExitBadArguments = 2;
// Stopped by signal N: 128 + N.
inline int ExitStoppedBy(int signal)
{
    return 128 + signal;
}
