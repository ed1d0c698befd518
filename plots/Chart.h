// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "ChartRaster.h"

// The window's timeline chart of one generation of the run with `seed`,
// drawn by the engine itself (UpdateTimeline, and DisplayNoeticGroups for the
// group view) onto the same raster the window's chart surface shows.
// Generations before it go through the fast path, which leaves the engine
// exactly the state the tick-by-tick run would. The picture is the chart as
// it stands after tick 598: the window clears it right after drawing tick
// 599, so that is the last picture of a generation on the screen. With
// `groups`, the group view as the button repaints it at that tick.
// std::nullopt when `stop` is set before the generation is reached.
std::optional<ChartRaster> DrawGenerationChart(
    std::uint64_t seed, std::int64_t generation, bool groups, const std::atomic<bool>& stop);

// The tick at which the chart picture is taken.
inline constexpr int ChartPictureTick = 598;

// The raster as the bytes of a PNG file; empty on failure.
std::string ChartPngBytes(const ChartRaster& raster);
