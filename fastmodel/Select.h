// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Types.h"

// `condition ? a : b` without a branch, for conditions that are coin tosses
// (which timelines are born living, die, pass or are carried): a
// mispredicted branch costs more than computing both values.
inline Tick Select(bool condition, Tick a, Tick b)
{
    const Tick mask = -static_cast<Tick>(condition);
    return b ^ ((a ^ b) & mask);
}
