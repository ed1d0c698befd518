// SPDX-License-Identifier: GPL-3.0-or-later
#include "Summary.h"

#include <algorithm>

#include "Ratios.h"

// Condenses run results into one summary per point and judges from those whether a stopping rule
// has been met. Each ratio that counts as computed gives one value per run, and its interval is
// worked out over those values, so a run enters once however many generations it has. The widest
// interval of all points then decides the stopping.
std::vector<PointSummary> Summarize(std::size_t points, const std::vector<RunResult>& runs)
{
    std::vector<PointSummary> summaries(points);
    std::vector<std::vector<std::vector<double>>> values(
        points, std::vector<std::vector<double>>(std::size(Ratios)));
    for (const RunResult& r : runs) {
        PointSummary& s = summaries[r.id.point];
        s.generations += r.generations;
        s.events += r.events;
        if (r.generations == 0)
            continue;
        ++s.runs;
        for (std::size_t k = 0; k < std::size(Ratios); ++k) {
            if (IsComputed(Ratios[k], r.statistics))
                values[r.id.point][k].push_back(static_cast<double>(r.statistics.*Ratios[k].value));
        }
    }
    for (std::size_t p = 0; p < summaries.size(); ++p) {
        for (std::size_t k = 0; k < std::size(Ratios); ++k)
            summaries[p].ratios.push_back(MeanWithInterval(values[p][k], Ratios[k].theory));
    }
    return summaries;
}

std::optional<double> LargestHalfWidth(const std::vector<PointSummary>& summaries)
{
    double largest = 0.0;
    for (const PointSummary& summary : summaries) {
        for (const Interval& ratio : summary.ratios) {
            if (!ratio.hasInterval)
                return std::nullopt;
            largest = std::max(largest, ratio.halfWidth);
        }
    }
    return largest;
}

StoppingOutcome DecideStopping(const Experiment& e, const std::vector<PointSummary>& summaries,
    std::uint64_t runs, bool complete)
{
    StoppingOutcome outcome {StoppingOutcome::End::Undecided, runs, LargestHalfWidth(summaries)};
    // Runs cut short leave the rule Undecided, even if their intervals happen to be narrow enough.
    if (!complete)
        return outcome;
    // The half-width is tested first, so a study that gets there with its very last allowed run
    // ends as HalfWidth. `untilHalfWidth` must be set by the time a complete batch gets here.
    if (outcome.largestHalfWidth && *outcome.largestHalfWidth <= *e.untilHalfWidth)
        outcome.end = StoppingOutcome::End::HalfWidth;
    else if (runs >= e.maxRuns)
        outcome.end = StoppingOutcome::End::MostRuns;
    return outcome;
}
