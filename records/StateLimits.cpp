// SPDX-License-Identifier: GPL-3.0-or-later
#include "StateLimits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "FastRun.h"
#include "Rules.h"

namespace {

// a × b, or the largest 64-bit value where that is larger; both 0 or more.
std::int64_t Times(std::int64_t a, std::int64_t b)
{
    return b != 0 && a > std::numeric_limits<std::int64_t>::max() / b
        ? std::numeric_limits<std::int64_t>::max()
        : a * b;
}

std::string Outside(const char* what, std::int64_t value, std::int64_t low, std::int64_t high)
{
    if (value >= low && value <= high)
        return {};
    return std::string(what) + " of " + std::to_string(value) + ", not within "
        + std::to_string(low) + " .. " + std::to_string(high);
}

// Counters of 0 or more, and averages finite and of 0 or more: quotients of
// counters.
std::string StatisticsProblem(const RunStatistics& s)
{
    for (const StatisticField& field : StatisticFields) {
        if (field.count != nullptr && s.*field.count < 0)
            return std::string("a ") + field.name + " of " + std::to_string(s.*field.count);
        if (field.average != nullptr && !(std::isfinite(s.*field.average) && s.*field.average >= 0))
            return std::string("a ") + field.name + " of " + std::to_string(s.*field.average);
    }
    return {};
}

// A result after its generations: at most one event a timeline in each, at
// least one set-up attempt in each and no more than a set-up makes before
// it gives up.
std::string ResultProblem(const RunResult& r, const ModelSizes& sizes)
{
    const std::int64_t g = r.generations;
    const std::int64_t events = r.events;
    std::string problem = Outside("an event count", events, 0, Times(g, sizes.timelines));
    if (problem.empty())
        problem = Outside("a set-up attempt count", r.attempts, g,
            Times(g, FastRun::MostSetUpAttempts(sizes) + AttemptsPerSetUpRound));
    if (problem.empty())
        problem = Outside("a first saturated generation", r.saturatedAt, 0, g);
    if (problem.empty())
        problem = Outside(
            "a last event's generation", r.lastEventAt, events > 0 ? 1 : 0, events > 0 ? g : 0);
    if (problem.empty())
        problem = Outside("an events counter", r.statistics.vNumEventsTotal, 0, events);
    return problem.empty() ? StatisticsProblem(r.statistics) : problem;
}

// The times of a run's population after its generations: each generation
// takes fresh times (0 .. the range's last) or carried ones, shifted back
// by the generation's length from the generation before, so that none lies
// further back than the generations' ticks; carried times are shifted
// already. Before the first generation the population is as a run begins.
// A run carried that far back that its 32-bit times may have wrapped round
// (one that has died out, after 2^31 ticks) can hold any time.
std::string PopulationProblem(const SavedRun& run, const ModelSizes& sizes)
{
    const Population& p = run.population;
    const std::int64_t g = run.result.generations;
    if (g == 0)
        return p == Population(sizes) ? "" : "a population set before its first generation";
    const std::int64_t length = sizes.ticksPerGeneration;
    const std::int64_t lowest = -Times(g, length);
    if (lowest < std::numeric_limits<Tick>::min())
        return {};
    const std::int64_t highest = sizes.freshTimes - 1;
    std::string problem;
    for (std::size_t i = 0; i < p.birth.size() && problem.empty(); ++i) {
        problem = Outside("a birth time", p.birth[i], lowest, highest);
        if (problem.empty())
            problem = Outside("a death time", p.death[i], lowest, highest);
        if (problem.empty())
            problem = Outside("a carried birth time", p.carriedBirth[i], lowest, highest - length);
        if (problem.empty())
            problem = Outside("a carried death time", p.carriedDeath[i], lowest, highest - length);
    }
    return problem;
}

std::string SampleProblem(const Sample& sample, std::int64_t last)
{
    const std::string problem = Outside("a plot sample's generation", sample.generation, 1, last);
    return problem.empty() ? StatisticsProblem(sample.statistics) : problem;
}

std::string SamplesProblem(const std::vector<Sample>& samples, std::int64_t last)
{
    for (const Sample& sample : samples) {
        if (std::string problem = SampleProblem(sample, last); !problem.empty())
            return problem;
    }
    return {};
}

// A generation's counts: the ex nihilo events among its events, the unitary
// passages among the others, each of which one timeline at least passes
// into, and no more events or passings than timelines.
std::string CountsProblem(const GenerationCounts& c, std::int64_t timelines)
{
    std::string problem = Outside("a row's event count", c.events, 0, timelines);
    if (problem.empty())
        problem = Outside("a row's ex nihilo count", c.exNihilo, 0, c.events);
    if (problem.empty())
        problem = Outside("a row's passed count", c.passed, c.Passages(), timelines);
    if (problem.empty())
        problem = Outside("a row's unitary count", c.unitary, 0, c.Passages());
    return problem;
}

std::string RowProblem(const HeldRow& row, const Point& point)
{
    std::string problem = Outside(
        "a row's generation", row.generation, 1, static_cast<std::int64_t>(point.generations));
    if (problem.empty())
        problem = CountsProblem(row.counts, point.sizes.timelines);
    return problem.empty() ? StatisticsProblem(row.statistics) : problem;
}

std::string Of(const RunId& id, const std::string& problem)
{
    return problem.empty() ? problem
                           : "run " + std::to_string(id.run) + " of point "
            + std::to_string(id.point) + ": " + problem;
}

// The slot at `at`, of the point at `point` (slots go point by point, each
// point with as many runs).
std::string SlotProblem(const BatchState::Slot& slot, std::size_t at, const Point& point,
    const std::vector<Point>& points)
{
    if (slot.finished) {
        const Point& point = points[slot.finished->id.point];
        if (std::string problem = Of(slot.finished->id, ResultProblem(*slot.finished, point.sizes));
            !problem.empty())
            return problem;
    }
    if (slot.running) {
        const RunResult& r = slot.running->result;
        const Point& point = points[r.id.point];
        std::string problem = ResultProblem(r, point.sizes);
        if (problem.empty())
            problem = PopulationProblem(*slot.running, point.sizes);
        if (problem.empty())
            problem = SamplesProblem(slot.running->samples, r.generations);
        if (!problem.empty())
            return Of(r.id, problem);
    }
    for (const HeldRow& row : slot.held) {
        if (std::string problem = RowProblem(row, point); !problem.empty())
            return "slot " + std::to_string(at) + ": " + problem;
    }
    return {};
}

std::string ConvergenceProblem(const Convergence::State& c, std::int64_t last)
{
    for (const auto& [run, samples] : c.waiting) {
        if (std::string problem = SamplesProblem(samples, last); !problem.empty())
            return "the plot: " + problem;
    }
    for (const auto& samples : c.drawn) {
        if (std::string problem = SamplesProblem(samples, last); !problem.empty())
            return "the plot: " + problem;
    }
    for (const auto& [generation, ratios] : c.means) {
        if (std::string problem = Outside("the plot's generation", generation, 1, last);
            !problem.empty())
            return problem;
        for (const RunningMean::State& mean : ratios) {
            if (mean.count > c.folded || !std::isfinite(mean.mean) || !std::isfinite(mean.squares)
                || mean.squares < 0)
                return "the plot: a running mean of " + std::to_string(mean.count) + " runs, "
                    + std::to_string(mean.mean) + " and " + std::to_string(mean.squares);
        }
    }
    return {};
}

} // namespace

std::string StateOutOfLimits(const StudyState& state, const std::vector<Point>& points)
{
    for (const RunResult& r : state.earlier) {
        if (std::string problem = Of(r.id, ResultProblem(r, points[r.id.point].sizes));
            !problem.empty())
            return problem;
    }
    const std::size_t slots = state.current.slots.size();
    const std::size_t perPoint
        = std::max<std::size_t>(1, slots / std::max<std::size_t>(1, points.size()));
    for (std::size_t at = 0; at < slots; ++at) {
        const Point& point = points[std::min(at / perPoint, points.size() - 1)];
        if (std::string problem = SlotProblem(state.current.slots[at], at, point, points);
            !problem.empty())
            return problem;
    }
    std::int64_t last = 0;
    for (const Point& point : points)
        last = std::max(last, static_cast<std::int64_t>(point.generations));
    return ConvergenceProblem(state.convergence, last);
}
