// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "Types.h"

// The trace text of tick t, without a line end: "t = 36 -- ", and at an event
// "t = 35 -- Passage -- 2 passed.  They are:  20,31, -- Last Birth time reset
// to: 35", with the number that pass and their death ticks, in slot order.
std::string TickText(Tick t, bool isEvent, std::int32_t numPassed,
    std::span<const Tick> passingDeaths, Tick lastBirth);
