// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <limits>

#include "Types.h"

// The small rules of the model that both of its implementations follow, the
// reference engine and the fast model, written once.

// The version of the model's rules: raised whenever a rule changes what a
// run computes, so that results made under different rules are never taken
// together.
inline constexpr int ModelVersion = 1;

// A generation's set-up draws a population up to this many times before it
// starts over; RemoveDuplicates makes at most this many passes.
inline constexpr int AttemptsPerSetUpRound = 20;
inline constexpr int MostDuplicatePasses = 100;

// The nudge of a coincident time: one tick up, except at the top of the range
// of fresh times (and above it), where it moves one tick down, so that fresh
// times never leave the range.
constexpr Tick Nudge(Tick v, Tick highestFreshTime)
{
    return v < highestFreshTime ? v + 1 : v - 1;
}

// Adds `amount` (never negative) to a statistics counter, stopping at the
// largest 32-bit value instead of overflowing.
constexpr void AddSaturating(std::int32_t& counter, std::int32_t amount)
{
    constexpr std::int32_t largest = std::numeric_limits<std::int32_t>::max();
    counter = counter > largest - amount ? largest : counter + amount;
}

// A uniform draw in [0, 1) from 64 random bits: their top 53 bits.
constexpr double UnitInterval(std::uint64_t bits)
{
    return static_cast<double>(bits >> 11) * 0x1.0p-53;
}

// A quotient of two counters, divided in double precision and stored in
// single precision.
constexpr float Quotient(std::int32_t numerator, std::int32_t denominator)
{
    return static_cast<float>(static_cast<double>(numerator) / static_cast<double>(denominator));
}

// The same quotient in percent: multiplied by 100 in double precision before
// it is stored.
constexpr float Percentage(std::int32_t numerator, std::int32_t denominator)
{
    return static_cast<float>(
        static_cast<double>(numerator) / static_cast<double>(denominator) * 100.0);
}
