// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>

// The help engine's commands.
inline constexpr std::uint32_t HELP_CONTEXT = 1; // show the topic numbered by the data value
inline constexpr std::uint32_t HELP_QUIT = 2; // the owner no longer needs the help file

// The platform's help call: an owner window, the help file, a command and a
// data value whose meaning depends on the command. It returns at once; the
// help is shown in a window of the engine's own. The result says whether the
// request was taken; the program never looks at it.
class HelpEngine
{
public:
    virtual ~HelpEngine() = default;
    virtual bool WinHelp(
        std::int32_t owner, const QString& helpFile, std::uint32_t command, std::uintptr_t data)
        = 0;
};
