// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

// Basic vocabulary shared by the engine, the window and the batch tool.

using Tick = std::int32_t; // generation ticks 0..599; carried times may be negative
using Colour = std::int32_t; // red + 256 * green + 65536 * blue

inline constexpr Tick EMPTY = -999; // a slot that holds nothing
inline constexpr int NumTimelines = 50;
inline constexpr Tick TicksPerGeneration = 600;
inline constexpr Tick LastTick = TicksPerGeneration - 1;
inline constexpr Tick FreshTimeRange = 900; // fresh times lie in 0..899

template <typename T> using PerTimeline = std::array<T, NumTimelines>;

constexpr Colour MakeColour(int red, int green, int blue)
{
    return red + 256 * green + 65536 * blue;
}

constexpr int RedOf(Colour c)
{
    return c & 0xFF;
}
constexpr int GreenOf(Colour c)
{
    return (c >> 8) & 0xFF;
}
constexpr int BlueOf(Colour c)
{
    return (c >> 16) & 0xFF;
}

inline constexpr Colour White = MakeColour(255, 255, 255);
