// SPDX-License-Identifier: GPL-3.0-or-later
#include "RandomSource.h"

#include <chrono>

// Seeds the generator from the clock's count at construction and again on every Reseed, restarting
// its stream.
ClockSeededRandom::ClockSeededRandom()
{
    Reseed();
}

void ClockSeededRandom::Reseed()
{
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    engine_.seed(static_cast<std::uint64_t>(now));
}
