// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>

class HelpEngine;

// The program's only access to its help file "Zelcalc.HLP", which lies in the
// folder of the executable. InitHelp runs once when the window loads,
// ShowHelpContext any number of times, QuitHelp once when the window unloads.
namespace ContextIDs {

inline constexpr const char* HelpFileName = "Zelcalc.HLP";

// The help file's full path for a program folder: the folder, a "/" unless a
// copy of the folder without leading and trailing spaces already ends in one,
// and the file name. The folder itself goes into the path unchanged.
QString HelpFilePathFor(const QString& folder);

// Records the owner window (its handle cut to 32 bits) and works out the help
// file's path from the folder of the executable.
void InitHelp(std::uintptr_t window);

// Opens the help file at a numbered topic.
void ShowHelpContext(std::int32_t topic);

// Tells the help engine that the window no longer needs the help file.
void QuitHelp();

// What InitHelp stored: 0 and an empty path before it has run.
std::int32_t OwnerWindow();
QString HelpFile();

// The engine that the three procedures call; with none, they call nothing.
// Returns the engine it replaces.
HelpEngine* SetHelpEngine(HelpEngine* engine);

} // namespace ContextIDs
