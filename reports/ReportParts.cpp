// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReportParts.h"

#include <fmt/format.h>

#include "SweepValues.h"

namespace report {

// Builds the sentences and sums that the report writers put into their output, from the report's
// context and the results of its runs. The functions only read their arguments and return a new
// value, so they can be called in any order. The shard and stopping texts read optional members
// without a check, so a caller first makes sure these are set, as the text report's header does.
std::string PartialNote(const ReportContext& c)
{
    const std::string by = c.stoppedBy.empty() ? "" : " by " + c.stoppedBy;
    return "stopped" + by + " before all generations were done";
}

std::string RatioCaption(const Ratio& ratio)
{
    return std::string(ratio.label) + " (" + ratio.name + ")";
}

std::string SaturationWarnings(const std::vector<RunResult>& runs)
{
    std::string out;
    for (const RunResult& r : runs) {
        // Zero stands for a run that did not reach the limit, so it gets no warning.
        if (r.saturatedAt != 0) {
            out += fmt::format("warning: run with generator seed {} reached the 32-bit "
                               "counter limit 2147483647 after generation {}; its ratios are "
                               "distorted from there on (use more runs with fewer "
                               "generations)\n",
                r.id.seed, r.saturatedAt);
        }
    }
    return out;
}

// Runs whose last generations had no event: when every timeline is carried
// over and none is left to be born, no timeline is born again as long as the
// carried ones are put back, so such a run goes on without events and its
// ratios stand still.
std::string EventlessWarnings(const std::vector<RunResult>& runs)
{
    std::string out;
    for (const RunResult& r : runs) {
        // A run that has done no generations has nothing to warn of, and one whose last event fell
        // in its last generation is still active.
        if (r.generations == 0 || r.lastEventAt == r.generations)
            continue;
        // With 100 generations and the last event at 60 this reads "after generation 60 (its last
        // 40)"; 0 means there was no event at all.
        const std::string since = r.lastEventAt == 0
            ? "in any of its " + std::to_string(r.generations) + " generations"
            : "after generation " + std::to_string(r.lastEventAt) + " (its last "
                + std::to_string(r.generations - r.lastEventAt) + ")";
        out += fmt::format(
            "warning: run with generator seed {} had no event {}: its "
            "population may have died out (every timeline carried over, none left to be "
            "born), and its ratios stand still while it has no events\n",
            r.id.seed, since);
    }
    return out;
}

// The caller picks the counter by member pointer, such as &RunResult::events; an empty list gives
// 0.
std::int64_t Total(const std::vector<RunResult>& runs, std::int64_t RunResult::*field)
{
    std::int64_t total = 0;
    for (const RunResult& r : runs)
        total += r.*field;
    return total;
}

// "2/4, the runs r with r mod 4 = 1: 3 of the 10 runs"
std::string ShardText(const ReportContext& c)
{
    const Shard& shard = *c.shard;
    // The index counts from 1 and the remainders from 0, hence the subtraction.
    return fmt::format("{}/{}, the runs r with r mod {} = {}: {} of the {} runs", shard.index,
        shard.count, shard.count, shard.index - 1, c.runs, c.experiment.runs);
}

namespace {

std::string HalfWidthText(const std::optional<double>& halfWidth)
{
    return halfWidth ? fmt::format("{:.6g}", *halfWidth) : std::string("not yet known");
}

} // namespace

std::string StoppingText(const ReportContext& c)
{
    const StoppingOutcome& s = *c.stopping;
    const Experiment& e = c.experiment;
    // A study with a stopping outcome must also carry its wanted half-width, which is read here
    // unchecked.
    const std::string wanted = NumberText(*e.untilHalfWidth);
    switch (s.end) {
    case StoppingOutcome::End::HalfWidth:
        return fmt::format(
            "every 95% half-width at most {} after {} runs (the largest {}), in batches of {}",
            wanted, s.runs, HalfWidthText(s.largestHalfWidth), e.runs);
    case StoppingOutcome::End::MostRuns:
        return fmt::format("--max-runs {} reached before every 95% half-width was at most "
                           "{} (the largest {}), in batches of {}",
            e.maxRuns, wanted, HalfWidthText(s.largestHalfWidth), e.runs);
    case StoppingOutcome::End::Undecided:
        break;
    }
    // Reached through the break above, when neither limit had been met.
    return fmt::format("undecided after {} runs (stopped before every 95% half-width was at "
                       "most {} or --max-runs {} was reached)",
        s.runs, wanted, e.maxRuns);
}

std::string MissingText(const ReportContext& c)
{
    return MissingRunsText(c.missing, c.points.size()) + ", left out of the merge";
}

} // namespace report
