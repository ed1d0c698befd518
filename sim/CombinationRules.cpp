// SPDX-License-Identifier: GPL-3.0-or-later
#include "CombinationRules.h"

#include <algorithm>

#include "OptionTable.h"

namespace {

using In = const GivenLine&;

// Names the swept parameters as options, such as "--range, --ticks"; empty without a sweep.
std::string SweptText(const Experiment& e)
{
    std::string text;
    for (const std::string& name : SweptParameters(e))
        text += (text.empty() ? "--" : ", --") + name;
    return text;
}

// The points of the sweep, counted without making their list, which could be
// too long to make; MostRuns + 1 stands for any more.
std::uint64_t PointCount(const Experiment& e)
{
    // A sweep of 3 values by one of 4 goes 1, 3, 12, and a parameter with a single value leaves
    // the product as it is.
    std::uint64_t points = 1;
    for (const OptionRow& row : StudyOptionRows()) {
        // Capped after every factor, not once at the end, so that the product can't grow until it
        // overflows.
        if (row.values != nullptr)
            points = std::min(points * (e.*row.values).size(), MostRuns + 1);
    }
    return points;
}

// The first problem among the points, each judged by the overload for one point's sizes. It makes
// the full list of points, so its rule must stay below the two that limit their number.
std::string SizesProblem(const Experiment& e)
{
    for (const Point& point : Points(e)) {
        if (std::string problem = SizesProblem(point.sizes); !problem.empty())
            return problem;
    }
    return {};
}

// What the trace and the chart need: one run of the window's own model.
std::string OneWindowRunProblem(const Experiment& e)
{
    // Must come first: the sizes test below looks at the front point alone, which speaks for the
    // study only without a sweep.
    if (!SweptParameters(e).empty())
        return "not with a sweep (" + SweptText(e) + ")";
    if (!Points(e).front().sizes.IsReference())
        return "only at the window's sizes (--timelines 50 --range 900 --ticks 600)";
    if (e.runs != 1)
        return "needs a single run (--runs 1)";
    return {};
}

bool DerivedSeeds(In in)
{
    // seedGiven is set by --seed and by --generator-seed alike, so the second is ruled out here to
    // leave --seed, from which the run seeds are derived.
    return in.line.seedGiven && !in.experiment().generatorSeed;
}

bool Checkpoints(In in)
{
    // Either option will do, because a resumed study goes on writing checkpoints to its file.
    return !in.options().checkpointFile.empty() || !in.options().resumeFile.empty();
}

std::string Runs(std::uint64_t runs)
{
    // Ends a message with the setting behind its number, as in " (--runs 5)".
    return " (--runs " + std::to_string(runs) + ")";
}

// The rules in the order they are checked: the count of points comes before
// anything that makes their list. A declarative table: one entry a rule.
const CombinationRule Rules[] = {
    // The two seeds clash among the values: after the counts, before the rest.
    {[](In in) { return in.Given("--seed") && in.Given("--generator-seed"); },
        [](In) -> std::string { return "--generator-seed: not with --seed"; },
        FindStudyOption("--format")->readOrder},
    {[](In in) { return PointCount(in.experiment()) > MostRuns; },
        [](In in) {
            return SweptText(in.experiment()) + ": a sweep of more than " + std::to_string(MostRuns)
                + " points";
        }},
    {[](In in) { return PointCount(in.experiment()) * in.experiment().runs > MostRuns; },
        [](In in) {
            // The rule above has already refused a count beyond MostRuns, so the number of points
            // shown here is the real one and not the cap.
            return "--runs: " + std::to_string(in.experiment().runs) + " runs at each of "
                + std::to_string(PointCount(in.experiment())) + " points are more than "
                + std::to_string(MostRuns) + " runs";
        }},
    {[](In in) { return !SizesProblem(in.experiment()).empty(); },
        [](In in) { return SizesProblem(in.experiment()); }},
    {[](In in) { return in.experiment().generatorSeed && in.experiment().runs != 1; },
        [](In) -> std::string { return "--generator-seed: names one run (--runs 1)"; }},
    {[](In in) { return in.options().perGeneration && in.options().format == OutputFormat::Text; },
        [](In) -> std::string { return "--per-generation: needs --format json or --format csv"; }},
    {[](In in) { return !in.options().chartFile.empty() && !in.options().chartGeneration; },
        [](In) -> std::string { return "--chart: needs --generation G"; }},
    {[](In in) { return !in.options().chartFile.empty() && !in.line.seedGiven; },
        [](In) -> std::string {
            // Without a given seed, the generation drawn could not be found again. Either seed
            // option satisfies the rule.
            return "--chart: needs --seed S or --generator-seed G (the generation must be "
                   "reproducible)";
        }},
    {[](In in) {
         return !in.options().chartFile.empty() && !OneWindowRunProblem(in.experiment()).empty();
     },
        [](In in) { return "--chart: " + OneWindowRunProblem(in.experiment()); }},
    {[](In in) { return in.options().chartGeneration && in.options().chartFile.empty(); },
        [](In) -> std::string { return "--generation: only with --chart"; }},
    {[](In in) {
         // The rules above leave only a line with --chart and no sweep, so the front value is the
         // only one. With --generations 1000, generation 1000 passes and 1001 is refused.
         return in.options().chartGeneration
             && *in.options().chartGeneration > in.experiment().generations.front();
     },
        [](In in) {
            return "--generation: beyond --generations "
                + std::to_string(in.experiment().generations.front()) + ": '"
                + std::to_string(*in.options().chartGeneration) + "'";
        }},
    {[](In in) { return in.options().groups && in.options().chartFile.empty(); },
        [](In) -> std::string { return "--groups: only with --chart"; }},
    {[](In in) {
         return !in.options().traceFile.empty() && !OneWindowRunProblem(in.experiment()).empty();
     },
        [](In in) { return "--trace: " + OneWindowRunProblem(in.experiment()); }},
    {[](In in) {
         // One swept parameter, or none, is accepted.
         return !in.options().plotFile.empty() && SweptParameters(in.experiment()).size() > 1;
     },
        [](In in) {
            return "--plot: draws a sweep of one parameter, not of " + SweptText(in.experiment());
        }},
    {[](In in) { return in.experiment().shard && in.experiment().generatorSeed; },
        [](In) -> std::string { return "--shard: not with --generator-seed (a single run)"; }},
    {[](In in) { return in.experiment().shard && !DerivedSeeds(in); },
        [](In) -> std::string {
            // A generator seed was refused by the rule before, so what fails here is a line
            // without --seed.
            return "--shard: needs --seed S (every shard must derive the same run seeds)";
        }},
    {[](In in) { return in.experiment().shard && in.experiment().untilHalfWidth; },
        [](In) -> std::string {
            return "--shard: not with --until-halfwidth (the rule needs every run)";
        }},
    {[](In in) {
         const Experiment& e = in.experiment();
         // A shard without runs is an error instead of an empty result. With 3 runs the message
         // ends "holds none of the 3 runs (--runs 3)".
         return e.shard && RunsOfShard(*e.shard, e.runs) == 0;
     },
        [](In in) {
            const Experiment& e = in.experiment();
            return "--shard: " + std::to_string(e.shard->index) + "/"
                + std::to_string(e.shard->count) + " holds none of the " + std::to_string(e.runs)
                + " runs" + Runs(e.runs);
        }},
    {[](In in) { return in.Given("--every") && !in.options().perGeneration; },
        [](In) -> std::string { return "--every: only with --per-generation"; }},
    {[](In in) { return in.experiment().untilHalfWidth && in.experiment().generatorSeed; },
        [](In) -> std::string {
            return "--until-halfwidth: not with --generator-seed (a single run)";
        }},
    {[](In in) { return in.experiment().untilHalfWidth && in.experiment().maxRuns == 0; },
        [](In) -> std::string {
            // A maxRuns of 0 counts as not given. This rule stands before the next one, which
            // would otherwise report 0 as too few.
            return "--until-halfwidth: needs --max-runs M, the most runs to do";
        }},
    {[](In in) {
         const Experiment& e = in.experiment();
         // With a half-width to reach, `runs` is the size of a batch, and the limit must leave
         // room for one. With --runs 10, --max-runs 10 passes and 9 is refused.
         return e.untilHalfWidth && e.maxRuns < e.runs;
     },
        [](In in) {
            const Experiment& e = in.experiment();
            return "--max-runs: fewer than the " + std::to_string(e.runs) + " runs of every batch"
                + Runs(e.runs);
        }},
    {[](In in) {
         const Experiment& e = in.experiment();
         // The earlier rule limited only points times runs. Here the most that could be done is
         // judged: 10 points with --max-runs 200 count as 2000 runs, however few each batch has.
         return e.untilHalfWidth && PointCount(e) * e.maxRuns > MostRuns;
     },
        [](In in) {
            const Experiment& e = in.experiment();
            return "--max-runs: " + std::to_string(e.maxRuns) + " runs at each of "
                + std::to_string(PointCount(e)) + " points are more than "
                + std::to_string(MostRuns) + " runs";
        }},
    {[](In in) { return !in.experiment().untilHalfWidth && in.Given("--max-runs"); },
        [](In) -> std::string { return "--max-runs: only with --until-halfwidth"; }},
    {[](In in) { return !in.options().checkpointFile.empty() && !in.line.seedGiven; },
        [](In) -> std::string {
            // The rules run before ParseWith copies the resumed file's name into checkpointFile,
            // so a line with --resume alone doesn't break this rule but has its own below.
            return "--checkpoint: needs --seed S or --generator-seed G (a resumed study must have "
                   "the same run seeds)";
        }},
    {[](In in) { return !in.options().checkpointFile.empty() && !in.options().traceFile.empty(); },
        [](In) -> std::string {
            return "--trace: not with --checkpoint (a trace is written in one go)";
        }},
    {[](In in) { return !in.options().resumeFile.empty() && !in.line.seedGiven; },
        [](In) -> std::string {
            return "--resume: needs --seed S or --generator-seed G (a resumed study must have "
                   "the same run seeds)";
        }},
    {[](In in) { return !in.options().resumeFile.empty() && !in.options().traceFile.empty(); },
        [](In) -> std::string {
            return "--trace: not with --resume (a trace is written in one go)";
        }},
    {[](In in) { return in.Given("--checkpoint-every") && !Checkpoints(in); },
        [](In) -> std::string { return "--checkpoint-every: only with --checkpoint or --resume"; }},
    {[](In in) {
         // Giving both is allowed when they name the same file. The names are compared as text, so
         // two spellings of one path count as different.
         return in.Given("--checkpoint") && in.Given("--resume")
             && in.options().checkpointFile != in.options().resumeFile;
     },
        [](In in) {
            return "--checkpoint: with --resume, the checkpoints go on in the resumed file '"
                + in.options().resumeFile + "'";
        }},
};

} // namespace

// ReadValues calls this with each option's readOrder just before reading that option, then with 0
// once all are read. A rule that looks at values, not just at the names given, must not be placed
// before those values are read.
std::string CheckCombinations(const GivenLine& line, int beforeRead)
{
    // The first broken rule wins, so the table's order decides which error is shown, and a later
    // rule may rely on the earlier ones having passed.
    for (const CombinationRule& rule : Rules) {
        // The place is compared first, so `breaks` never runs at the wrong stage. `message` is
        // called only after `breaks` returned true, which lets it use optional values that
        // `breaks` has tested.
        if (rule.beforeRead == beforeRead && rule.breaks(line))
            return rule.message(line);
    }
    return {};
}
