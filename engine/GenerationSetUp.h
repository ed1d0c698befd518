// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

class RandomSource;
class ZELcalculations;

// Builds a generation's population: reseed, then up to 20 attempts of
// Create50TimeLines and RemoveDuplicates, starting over with a new seed when
// all 20 fail; then DefineColors. `unique` and `tryCount` follow the attempts
// as the window shows them. Returns the number of attempts over all rounds.
std::int64_t SetUpGeneration(ZELcalculations& calc, RandomSource& random, bool& vGotCarryOver,
    bool& unique, std::int32_t& tryCount);
