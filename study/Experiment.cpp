// SPDX-License-Identifier: GPL-3.0-or-later
#include "Experiment.h"

#include <stdexcept>

namespace {

// SplitMix64's finaliser: a bijection of 64-bit words that scatters nearby
// inputs far apart.
std::uint64_t Mix(std::uint64_t z)
{
    // Every step can be undone modulo 2^64, the multiplications because their factors are odd; an
    // even factor would let different inputs collide.
    z += 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

} // namespace

const std::array<SweptParameter, 4> SweepableParameters = {{
    {"timelines", &Experiment::timelines,
        [](const Point& p) { return static_cast<std::uint64_t>(p.sizes.timelines); }},
    {"range", &Experiment::range,
        [](const Point& p) { return static_cast<std::uint64_t>(p.sizes.freshTimes); }},
    {"ticks", &Experiment::ticks,
        [](const Point& p) { return static_cast<std::uint64_t>(p.sizes.ticksPerGeneration); }},
    {"generations", &Experiment::generations, [](const Point& p) { return p.generations; }},
}};

std::vector<std::string> SweptParameters(const Experiment& e)
{
    std::vector<std::string> swept;
    for (const SweptParameter& p : SweepableParameters) {
        // A list of one value is a fixed size, not a sweep.
        if ((e.*p.values).size() > 1)
            swept.emplace_back(p.name);
    }
    return swept;
}

// The number of points is the product of the lists' lengths, so one empty list gives none.
// Timelines 50,100 with ticks 600,700 give 50/600, 50/700, 100/600, 100/700.
std::vector<Point> Points(const Experiment& e)
{
    std::vector<Point> points;
    for (const std::uint64_t timelines : e.timelines) {
        for (const std::uint64_t range : e.range) {
            for (const std::uint64_t ticks : e.ticks) {
                for (const std::uint64_t generations : e.generations) {
                    const ModelSizes sizes {static_cast<int>(timelines), static_cast<Tick>(range),
                        static_cast<Tick>(ticks)};
                    points.push_back({sizes, generations});
                }
            }
        }
    }
    return points;
}

std::uint64_t ValueAt(const Point& point, const std::string& parameter)
{
    for (const SweptParameter& p : SweepableParameters) {
        if (parameter == p.name)
            return p.at(point);
    }
    throw std::invalid_argument("no swept parameter is named " + parameter);
}

std::uint64_t RunSeed(const Experiment& e, std::uint64_t run)
{
    // The seed is mixed before the run is added; with a plain sum, seed 1 run 2 and seed 2 run 1
    // would both start from 3. A given generator seed ignores the run number.
    return e.generatorSeed ? *e.generatorSeed : Mix(Mix(e.seed) + run);
}

std::uint64_t RunsOfShard(const Shard& shard, std::uint64_t runs)
{
    const std::uint64_t first = shard.index - 1;
    // Of 10 runs in 3 shards, shard 1 holds (10 - 0 - 1) / 3 + 1 = 4 and shards 2 and 3 hold 3
    // each. The comparison comes first because the unsigned subtraction would wrap for a shard
    // beyond the last run.
    return first < runs ? (runs - first - 1) / shard.count + 1 : 0;
}

std::string SizesProblem(const ModelSizes& sizes)
{
    const auto timelines = static_cast<std::uint64_t>(sizes.timelines);
    const auto range = static_cast<std::uint64_t>(sizes.freshTimes);
    // Exactly twice is enough: 50 timelines pass with a range of 100 and fail with 99.
    if (range < 2 * timelines) {
        return "--range: " + std::to_string(range) + " fresh times cannot give "
            + std::to_string(timelines) + " timelines " + std::to_string(2 * timelines)
            + " distinct times (--timelines " + std::to_string(timelines) + " needs --range "
            + std::to_string(2 * timelines) + " or more)";
    }
    return {};
}
