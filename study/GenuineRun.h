// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "RunResult.h"

// Why `r` cannot be the result of a run of `generations` generations, naming
// the field, as "'vNumEventsTotal' is 7, not 'vNumPassagesTotal' 4 +
// 'vNumExNihiloTotal' 2"; empty when it keeps every rule a run keeps: its
// counts at least 0, its counters adding up as the model adds them (until
// one of them stops at its limit), each average the quotient of its counts
// as the model computes it, its events those of its counter, and its last
// event and saturation within the generations it did.
std::string WhyNotGenuine(const RunResult& r, std::int64_t generations);
