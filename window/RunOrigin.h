// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

// What every run start of the window begins from. Without a seed a run takes
// its numbers from the window's own generator as it stands (clock-seeded in
// the program). With one, each run start takes a fresh seeded generator on
// that seed, so that every start replays the same run, the run that
// zelcalc-sim reports for that seed. With a seed and a later generation,
// every run start begins that run at the given generation: the generations
// before it are run at full speed by the fast model, which hands the window
// its carried timelines, statistics and generator as they stand.
struct RunOrigin
{
    std::optional<std::uint64_t> seed;
    std::int64_t generation = 1; // counted from 1; later ones only with a seed
};
