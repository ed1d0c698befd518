// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ModelSizes.h"

// One of `count` parts of a study's runs, counted from 1: shard K of N holds
// the runs r with r mod N = K - 1, at every point.
struct Shard
{
    std::uint64_t index = 1;
    std::uint64_t count = 1;

    bool operator==(const Shard&) const = default;
};

// What determines a study's results: the model's sizes and the generations
// per run, each one value or a list (a sweep), the runs at every point, and
// the seed that the runs' generator seeds derive from.
struct Experiment
{
    std::vector<std::uint64_t> timelines {NumTimelines};
    std::vector<std::uint64_t> range {FreshTimeRange};
    std::vector<std::uint64_t> ticks {TicksPerGeneration};
    std::vector<std::uint64_t> generations {1000};
    std::uint64_t runs = 1;
    std::uint64_t seed = 0;
    bool seedFromClock = false;
    // One run on exactly this generator seed, instead of seeds derived from
    // `seed`: how any run of a study is replayed.
    std::optional<std::uint64_t> generatorSeed;
    // A stopping rule: runs are added `runs` at a time, in the order of
    // their numbers, until every ratio's 95 % half-width is at most this at
    // every point, or until `maxRuns` runs are done.
    std::optional<double> untilHalfWidth;
    std::uint64_t maxRuns = 0;
    // Only these runs of the study, on the seeds they have in the whole of it.
    std::optional<Shard> shard;

    bool operator==(const Experiment&) const = default;
};

// The largest counts the tool accepts: beyond them a study could not be held
// in memory or its totals counted.
inline constexpr std::uint64_t MostGenerations = 1'000'000'000'000;
inline constexpr std::uint64_t MostRuns = 1'000'000; // over all points together

// How many of runs 0 .. runs - 1 the shard holds.
std::uint64_t RunsOfShard(const Shard& shard, std::uint64_t runs);

// The swept parameters, by the names of their options ("timelines", "range",
// "ticks", "generations"): those with more than one value.
std::vector<std::string> SweptParameters(const Experiment& e);

// One point of a study: a combination of the parameters' values.
struct Point
{
    ModelSizes sizes;
    std::uint64_t generations = 0;
};

// Every combination, the later parameters varying fastest: timelines, range,
// ticks, generations.
std::vector<Point> Points(const Experiment& e);

// A parameter's value at a point, by the name of its option.
std::uint64_t ValueAt(const Point& point, const std::string& parameter);

// The generator seed of run r: `generatorSeed` when given, else mixed from
// the seed and r, so that studies with different seeds practically never
// share a run. Every point of a study uses the same run seeds, so that points
// are compared on common random numbers.
std::uint64_t RunSeed(const Experiment& e, std::uint64_t run);

// The limits of the sizes: what the fast model supports, and the set-up can
// build (a population needs two distinct times a timeline). The reason a
// point is out of them, naming the option; empty when all is well.
inline constexpr std::uint64_t FewestTimelines = 5;
inline constexpr std::uint64_t MostTimelines = 500;
inline constexpr std::uint64_t ShortestSpan = 50; // of the range and of a generation
inline constexpr std::uint64_t LongestSpan = 100'000;
std::string SizesProblem(const ModelSizes& sizes);
