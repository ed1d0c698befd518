// SPDX-License-Identifier: GPL-3.0-or-later
#include "Convergence.h"

#include "Ratios.h"

// Run numbers must start at 0, leave no gap and come once each: the runs after a missing number
// stay in `waiting_`.
void Convergence::Add(std::uint64_t run, std::vector<Sample> samples)
{
    const std::lock_guard lock(mutex_);
    waiting_.emplace(run, std::move(samples));
    // The map is sorted by run, so its front is the only candidate. If runs 1 and 2 wait and run 0
    // comes, all three are folded and `folded_` becomes 3.
    for (auto next = waiting_.begin(); next != waiting_.end() && next->first == folded_;
         next = waiting_.begin()) {
        Fold(std::move(next->second));
        waiting_.erase(next);
        ++folded_;
    }
}

// The caller holds `mutex_`.
void Convergence::Fold(std::vector<Sample> samples)
{
    for (const Sample& sample : samples) {
        auto& means = means_[sample.generation];
        for (std::size_t k = 0; k < RatioCount; ++k) {
            // A ratio not yet computed is left out, so that its initial value does not pull the
            // mean; the ratios of one generation may thus rest on different numbers of runs.
            if (IsComputed(Ratios[k], sample.statistics))
                means[k].Add(static_cast<double>(sample.statistics.*Ratios[k].value));
        }
    }
    // Moved only after the loop above has read the samples.
    if (drawn_.size() < runsDrawn_)
        drawn_.push_back(std::move(samples));
}

Convergence::State Convergence::Save() const
{
    const std::lock_guard lock(mutex_);
    State state {folded_, waiting_, drawn_, {}};
    for (const auto& [generation, means] : means_) {
        auto& saved = state.means[generation];
        for (std::size_t k = 0; k < RatioCount; ++k)
            saved[k] = means[k].Save();
    }
    return state;
}

void Convergence::Restore(const State& state)
{
    const std::lock_guard lock(mutex_);
    folded_ = state.folded;
    waiting_ = state.waiting;
    drawn_ = state.drawn;
    means_.clear();
    for (const auto& [generation, saved] : state.means) {
        auto& means = means_[generation];
        for (std::size_t k = 0; k < RatioCount; ++k)
            means[k] = RunningMean(saved[k]);
    }
}

std::vector<Convergence::Point> Convergence::Means() const
{
    const std::lock_guard lock(mutex_);
    return MeansLocked();
}

Convergence::SoFar Convergence::Now() const
{
    const std::lock_guard lock(mutex_);
    // Calling Means() here would lock the mutex a second time and deadlock.
    return {folded_, MeansLocked()};
}

std::vector<Convergence::Point> Convergence::MeansLocked() const
{
    std::vector<Point> points;
    points.reserve(means_.size());
    for (const auto& [generation, means] : means_) {
        Point point {generation, {}};
        for (std::size_t k = 0; k < RatioCount; ++k)
            point.ratio[k] = means[k].Result();
        points.push_back(point);
    }
    return points;
}
