#pragma once

#include <cstdint>
#include <optional>

// What every run start of the window begins from. Without a seed a run takes
// its numbers from the window's own generator as it stands (clock-seeded in
// the program). With one, each run start takes a fresh seeded generator on
// that seed, so that every start replays the same run, the run that
// zelcalc-sim reports for that seed.
struct RunOrigin
{
    std::optional<std::uint64_t> seed;
};
