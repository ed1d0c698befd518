// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "Interval.h"
#include "RunStatistics.h"

// The statistics of a run after one of its generations.
struct Sample
{
    std::int64_t generation = 0;
    RunStatistics statistics;

    bool operator==(const Sample&) const = default;
};

// What the convergence plot draws: the samples of the first few runs, each
// drawn as a line of its own, and at every sampled generation the mean and
// 95 % interval of each ratio across all runs in which it is computed. Runs
// are added in any order from any thread and folded in run order, so that
// the result does not depend on the threads; a run is held only until the
// runs before it have come.
class Convergence
{
public:
    static constexpr std::size_t RatioCount = 3;
    struct Point
    {
        std::int64_t generation = 0;
        std::array<Interval, RatioCount> ratio;
    };

    // What the plot has gathered so far, to be kept and taken up again.
    struct State
    {
        std::uint64_t folded = 0;
        std::map<std::uint64_t, std::vector<Sample>> waiting;
        std::vector<std::vector<Sample>> drawn;
        std::map<std::int64_t, std::array<RunningMean::State, RatioCount>> means;

        bool operator==(const State&) const = default;
    };

    explicit Convergence(std::size_t runsDrawn) : runsDrawn_(runsDrawn) { }
    void Add(std::uint64_t run, std::vector<Sample> samples);
    State Save() const;
    void Restore(const State& state);

    // Valid once every run has been added.
    const std::vector<std::vector<Sample>>& DrawnRuns() const { return drawn_; }
    std::uint64_t Runs() const { return folded_; }
    std::vector<Point> Means() const;
    // The runs folded so far and their means, taken together; from any
    // thread while runs are being added.
    struct SoFar
    {
        std::uint64_t runs = 0;
        std::vector<Point> means;
    };
    SoFar Now() const;

private:
    void Fold(std::vector<Sample> samples);
    std::vector<Point> MeansLocked() const;

    mutable std::mutex mutex_;
    std::size_t runsDrawn_;
    std::uint64_t folded_ = 0;
    std::map<std::uint64_t, std::vector<Sample>> waiting_;
    std::vector<std::vector<Sample>> drawn_;
    std::map<std::int64_t, std::array<RunningMean, RatioCount>> means_;
};
