// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <string>

// SIGINT, SIGTERM and SIGHUP (Ctrl-C, `timeout`, batch schedulers, a closed
// terminal) ask the run to stop after the generation at hand, so that the
// results so far can be written, marked as partial. A second one ends the
// program at once, after deleting its temporary files. SIGPIPE is ignored:
// writing to a closed pipe then fails like any other write.
namespace StopSignals {

void Install();
// Set by the first stop signal.
const std::atomic<bool>& Requested();
// The number of the first stop signal; 0 while none has come.
int Number();
// "SIGINT", "SIGTERM" or "SIGHUP"; empty while none has come.
std::string Name();

} // namespace StopSignals

// Temporary files that exist under a name of their own, to be deleted when a
// signal ends the program before it can delete them itself. Add and Remove
// are called from the main thread only; the signal handler reads the table.
namespace TemporaryFiles {

// Returns the slot to give to Remove; -1 when the table is full.
int Add(const std::string& path);
void Remove(int slot);
// Deletes every registered file; safe inside a signal handler.
void DeleteAll();

} // namespace TemporaryFiles
