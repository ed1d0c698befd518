// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The calculator's command line: --seed SEED, --generation G, --convergence,
// --help and --version. Parsed before the window system starts, so that help, version
// and mistakes are answered without a display.
struct CommandLine
{
    // The run seed: every run start replays the run of the seeded generator
    // from this seed. Without it, runs are seeded from the clock.
    std::optional<std::uint64_t> seed;
    // The generation, counted from 1, at which every run start begins the
    // seed's run; only with a seed.
    std::int64_t generation = 1;
    // Opens the convergence view beside the window at start.
    bool convergence = false;
};

struct ParsedCommandLine
{
    CommandLine options;
    // Set when the program is to end at once with `exitStatus`: after the
    // help or the version (on standard output) or a mistake (one line on
    // standard error).
    bool exitNow = false;
    int exitStatus = 0;
    std::string standardOutput;
    std::string standardError;
};

// Parses argv (argv[0] is the program's name).
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv);

// The latest generation a run may begin at. The generations before it keep
// the fast model busy for some twenty minutes already.
inline constexpr std::int64_t LatestGeneration = 1'000'000'000;

// Exit status for an unknown option or a bad value.
inline constexpr int UsageErrorStatus = 2;
