// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "ChartRaster.h"

// The window's timeline chart of one generation of the run with `seed`,
// drawn by the engine itself (UpdateTimeline, and DisplayNoeticGroups for the
// group view) onto the same raster the window's chart surface shows.
// Generations before it go through FastForward, and the engine takes the run
// up from there as the window does. The picture is the chart as it stands
// after tick 598: the window clears it right after drawing tick 599, so that
// is the last picture of a generation on the screen. With `groups`, the group
// view as the button repaints it at that tick. std::nullopt when `stop` is set
// before the generation is reached.
std::optional<ChartRaster> DrawGenerationChart(
    std::uint64_t seed, std::int64_t generation, bool groups, const std::atomic<bool>& stop);

// The tick at which the chart picture is taken.
inline constexpr int ChartPictureTick = 598;
