// SPDX-License-Identifier: GPL-3.0-or-later
#include "StudyMerge.h"

#include <map>

#include "GenuineRun.h"
#include "StudyIdentity.h"

namespace {

std::string Quoted(const std::string& name)
{
    return "'" + name + "'";
}

// Takes a copy and drops its shard, so that shards of one study compare as equal and the caller's
// experiment keeps its own.
Experiment WholeStudy(Experiment experiment)
{
    experiment.shard.reset();
    return experiment;
}

std::string RunName(const RunId& id, std::size_t points)
{
    return "run " + std::to_string(id.run)
        + (points > 1 ? " at point " + std::to_string(id.point) : "");
}

// Every run of the part must be one the study has, on the study's seed, and
// keep the rules that every run's result keeps.
void CheckRuns(const StudyPart& part)
{
    const std::vector<Point> points = Points(part.experiment);
    for (const RunResult& r : part.results) {
        const std::string run = std::to_string(r.id.run);
        // Comes first because the checks below index `points` with this run's point.
        if (r.id.point >= points.size() || r.id.run >= part.runs)
            throw MergeRefused(Quoted(part.name) + " is damaged: it holds run " + run + " at point "
                + std::to_string(r.id.point) + ", which the study does not have");
        // Shards count from 1 and take every count-th run: shard 2/4 holds runs 1, 5, 9 and so on,
        // those whose remainder is 1.
        if (const auto& shard = part.experiment.shard;
            shard && r.id.run % shard->count != shard->index - 1)
            throw MergeRefused(Quoted(part.name) + " is damaged: it holds run " + run
                + ", which is not of its shard " + std::to_string(shard->index) + "/"
                + std::to_string(shard->count));
        // The seed is worked out again from the experiment and the run's number, so a run made
        // with another seed cannot be mixed in.
        if (const std::uint64_t seed = RunSeed(part.experiment, r.id.run); r.id.seed != seed)
            throw MergeRefused(Quoted(part.name) + ": run " + run + " has the seed "
                + std::to_string(r.id.seed) + ", not the study's " + std::to_string(seed));
        // Fewer generations are accepted, since a stopped study leaves runs cut short; Merge
        // leaves those out.
        if (r.generations > static_cast<std::int64_t>(points[r.id.point].generations))
            throw MergeRefused(Quoted(part.name) + " is damaged: run " + run
                + " has more generations than the study asks for");
        const auto generations = static_cast<std::int64_t>(points[r.id.point].generations);
        if (const std::string problem = WhyNotGenuine(r, generations); !problem.empty())
            throw MergeRefused(Quoted(part.name) + " is damaged: " + RunName(r.id, points.size())
                + ": " + problem);
    }
}

// The same experiment, the same runs so far, and the same seed's origin
// (which the text report names).
void CheckOneStudy(const StudyPart& first, const StudyPart& part)
{
    // The part's options go first, so the message reads as what the part was made with: "--runs 8,
    // not --runs 4".
    const std::string difference = FirstDifference(ExperimentOptions(WholeStudy(part.experiment)),
        ExperimentOptions(WholeStudy(first.experiment)));
    // The runs so far and the seed's origin are not among the options, so they are compared apart;
    // a refusal for them alone names no option.
    if (!difference.empty() || part.runs != first.runs
        || part.experiment.seedFromClock != first.experiment.seedFromClock)
        throw MergeRefused(Quoted(part.name) + " is of another study than " + Quoted(first.name)
            + (difference.empty() ? "" : ": it was made with " + difference));
}

// The runs of a study of `points` points and `runs` runs that `results`
// (point by point, run by run) lack.
std::vector<RunId> MissingRuns(
    const std::vector<RunResult>& results, std::size_t points, std::uint64_t runs)
{
    std::vector<RunId> missing;
    // Walks the sorted results in step with every expected pair. With runs 0 and 2 of 3 present,
    // run 1 is added as missing and `next` stays at run 2. A duplicate or unsorted entry would
    // hold `next` back and make later runs look missing.
    auto next = results.begin();
    for (std::size_t p = 0; p < points; ++p) {
        for (std::uint64_t run = 0; run < runs; ++run) {
            if (next != results.end() && next->id.point == p && next->id.run == run)
                ++next;
            else
                missing.push_back({p, run, 0});
        }
    }
    return missing;
}

// The shards of N that no part is, when every part is one of N.
std::vector<std::uint64_t> MissingShards(const std::vector<StudyPart>& parts, std::uint64_t& count)
{
    // Also hands the number of shards back to the caller; it is 0 when the first part has no
    // shard.
    count = parts.front().experiment.shard ? parts.front().experiment.shard->count : 0;
    std::vector<bool> there(count, false);
    for (const StudyPart& part : parts) {
        if (!part.experiment.shard || part.experiment.shard->count != count)
            return {};
        // Shard numbers start at 1 and the vector at 0; the loop below adds the 1 back. Parts 1/3
        // and 3/3 leave shard 2 missing.
        there[part.experiment.shard->index - 1] = true;
    }
    std::vector<std::uint64_t> missing;
    for (std::uint64_t k = 0; k < count; ++k) {
        if (!there[k])
            missing.push_back(k + 1);
    }
    return missing;
}

} // namespace

void StudyMerge::Add(StudyPart part)
{
    // Both checks come before the part is stored, so a refused part leaves the earlier ones as
    // they were.
    CheckRuns(part);
    // Comparing with the first part is enough, as every stored part has already matched it.
    if (!parts_.empty())
        CheckOneStudy(parts_.front(), part);
    parts_.push_back(std::move(part));
}

MergedStudy StudyMerge::Merge() const
{
    MergedStudy merged;
    if (parts_.empty())
        return merged;
    merged.experiment = WholeStudy(parts_.front().experiment);
    merged.runs = parts_.front().runs;
    const std::vector<Point> points = Points(merged.experiment);
    // Remembers which part brought each run, so that a refusal can name both. The pointers stay
    // valid because Merge does not change parts_.
    std::map<std::pair<std::size_t, std::uint64_t>, const StudyPart*> taken;
    for (const StudyPart& part : parts_) {
        for (const RunResult& r : part.results) {
            // Runs cut short are entered too, so a run that is unfinished in one part and complete
            // in another is refused as well.
            const auto [at, fresh] = taken.emplace(std::pair(r.id.point, r.id.run), &part);
            if (!fresh)
                throw MergeRefused(RunName(r.id, points.size()) + " is in both "
                    + Quoted(at->second->name) + " and " + Quoted(part.name));
            // A run cut short is not copied, and so turns up among the missing runs.
            if (r.generations == static_cast<std::int64_t>(points[r.id.point].generations))
                merged.results.push_back(r);
        }
    }
    // Must precede MissingRuns, which relies on this order.
    SortByPointAndRun(merged.results);
    merged.missing = MissingRuns(merged.results, points.size(), merged.runs);
    merged.missingShards = MissingShards(parts_, merged.shards);
    merged.partial = merged.results.empty();
    // The rule is decided from the merged runs, and is told whether any of them are missing.
    if (merged.experiment.untilHalfWidth)
        merged.stopping = DecideStopping(merged.experiment,
            Summarize(points.size(), merged.results), merged.runs, merged.missing.empty());
    return merged;
}
