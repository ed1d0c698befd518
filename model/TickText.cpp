// SPDX-License-Identifier: GPL-3.0-or-later
#include "TickText.h"

// Builds the text in order: the tick's prefix comes first, and the passage part follows only at an
// event. Every death gets a trailing comma, the last one too.
std::string TickText(Tick t, bool isEvent, std::int32_t numPassed,
    std::span<const Tick> passingDeaths, Tick lastBirth)
{
    std::string text = "t = " + std::to_string(t) + " -- ";
    if (isEvent) {
        text += "Passage -- " + std::to_string(numPassed) + " passed.  They are:  ";
        for (const Tick death : passingDeaths)
            text += std::to_string(death) + ",";
        text += " -- Last Birth time reset to: " + std::to_string(lastBirth);
    }
    return text;
}
