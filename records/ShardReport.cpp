// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShardReport.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>

#include "ErrorText.h"
#include "ExperimentRecord.h"
#include "GenuineRun.h"
#include "Ratios.h"
#include "Rules.h"
#include "RunRecord.h"
#include "Summary.h"

namespace {

using Refused = MergeRefused;

// Why a report's experiment cannot be a study's; empty when it can.
std::string Implausible(const Experiment& e)
{
    // The product is cut to MostRuns + 1 after each factor, so it cannot grow until it wraps, yet
    // still fails the test below. Were the limit 1000, lists of 50 and 50 values would give 2500,
    // kept as 1001.
    std::uint64_t points = 1;
    for (const auto* values : {&e.timelines, &e.range, &e.ticks, &e.generations})
        points = std::min<std::uint64_t>(points * values->size(), MostRuns + 1);
    // A stopping rule may take the study up to maxRuns, so the larger of the two is what must fit.
    // Without a rule maxRuns is 0 and has no effect.
    const std::uint64_t runs = std::max(e.runs, e.maxRuns);
    if (e.runs == 0 || points * std::min(runs, MostRuns + 1) > MostRuns)
        return "its experiment has no runs or more than " + std::to_string(MostRuns);
    // Points are listed only after the limit above has held, so a damaged report cannot ask for an
    // enormous list.
    for (const Point& point : Points(e)) {
        if (std::string problem = SizesProblem(point.sizes); !problem.empty())
            return "its experiment: " + problem;
        if (point.generations == 0 || point.generations > MostGenerations)
            return "its experiment's generations are out of range";
    }
    return {};
}

// As the merge names a run: its point only in a sweep.
std::string RunName(const RunId& id, std::size_t points)
{
    return "run " + std::to_string(id.run)
        + (points > 1 ? " at point " + std::to_string(id.point) : "");
}

// A stored average: a single-precision value exactly, or null.
bool IsAverage(const Json& value)
{
    // Null passes here whatever the counters say; CheckRunRecord decides afterwards whether it
    // belongs.
    if (value.is_null())
        return true;
    if (!value.is_number())
        return false;
    const double number = value.get<double>();
    // The size is tested first because converting a double beyond the float range is undefined.
    // Then the value must survive the trip through float: 0.5 does, the double 0.1 does not.
    return std::abs(number) <= std::numeric_limits<float>::max()
        && static_cast<double>(static_cast<float>(number)) == number;
}

bool IsCounter(const Json& value)
{
    // An unsigned value is compared as unsigned, so one from 2^63 up is seen as too large and not
    // as negative.
    return value.is_number_integer()
        && (value.is_number_unsigned()
                ? value.get<std::uint64_t>() <= std::numeric_limits<std::int32_t>::max()
                : value.get<std::int64_t>() >= 0
                    && value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max());
}

// The number under `name`, when `name`_text is its text.
void CheckSeedText(const Json& object, const char* name)
{
    const std::uint64_t seed = CountOf(object, name);
    const Json& text = MemberOf(object, (std::string(name) + "_text").c_str());
    // The text must be the plain decimal form: for 7, "7" passes and "07" does not. A seed above
    // 2^53 that was rounded on the way, 9007199254740993 to 9007199254740992, no longer matches
    // its text.
    if (!text.is_string() || text.get<std::string>() != std::to_string(seed))
        throw RecordDamaged(std::string("'") + name + "_text' is not the text of '" + name + "'");
}

// What a run's stored record must be beyond what reads: its seed's text,
// its saturation said twice alike, its counters from 0 to the largest
// 32-bit value, each average single-precision exactly and null exactly while
// its guard has not let it be computed.
void CheckRunRecord(const Json& run)
{
    CheckSeedText(run, "seed");
    // RunResult keeps only the generation, so a contradiction with the flag has to be caught on
    // the stored record, before it is converted.
    if (FlagOf(run, "saturated") != Given(run, "saturated_at"))
        throw RecordDamaged("'saturated' and 'saturated_at' do not agree");
    const Json& statistics = ObjectOf(run, "statistics");
    // Two passes are needed: whether an average is computed depends on the counters, so every
    // field must first be known to be of its kind before the statistics are read and the guards
    // asked.
    for (const StatisticField& field : StatisticFields) {
        const Json& value = MemberOf(statistics, field.name);
        if (!(field.count != nullptr ? IsCounter(value) : IsAverage(value)))
            throw RecordDamaged(std::string("'") + field.name + "' is missing or not "
                + (field.count != nullptr ? "a count from 0 to 2147483647"
                                          : "a single-precision value"));
    }
    const RunStatistics s = statistics.get<RunStatistics>();
    for (const StatisticField& field : StatisticFields) {
        // Null and computed must be opposites. Equal means a fault either way: null though the
        // counts allow a value, or a value though they do not. Fields without a guard are not held
        // to this.
        if (field.guard != nullptr && statistics.at(field.name).is_null() == IsComputed(field, s))
            throw RecordDamaged(std::string("'") + field.name
                + (IsComputed(field, s) ? "' is null, but its counts let it be computed"
                                        : "' is given, but its counts never let it be computed"));
    }
}

Json Nullable(bool present, double value)
{
    return present ? Json(value) : Json(nullptr);
}

// A point of the summary as the runs make it.
Json PointOf(const Point& point, const PointSummary& summary)
{
    // Must give the same members and values as the report's own writer, since CheckSummary
    // compares the whole object: a member added to one and not the other makes each report look
    // damaged.
    Json json = Json::object();
    for (const char* name : {"timelines", "range", "ticks", "generations"})
        json[name] = ValueAt(point, name);
    json["runs"] = summary.runs;
    json["generations_simulated"] = summary.generations;
    json["events"] = summary.events;
    Json ratios = Json::object();
    for (std::size_t k = 0; k < std::size(Ratios); ++k) {
        const Interval& i = summary.ratios[k];
        // The mean needs only one run, while the interval and the test each have their own
        // condition, so a ratio may have a mean and still be null in the others.
        ratios[Ratios[k].name] = {{"theory", Ratios[k].theory}, {"runs", i.count},
            {"mean", Nullable(i.count > 0, i.mean)}, {"ci95_low", Nullable(i.hasInterval, i.low)},
            {"ci95_high", Nullable(i.hasInterval, i.high)}, {"t", Nullable(i.hasTest, i.t)},
            {"p_value", Nullable(i.hasTest, i.pValue)}};
    }
    json["ratios"] = ratios;
    return json;
}

// The summary's totals and points, as the runs make them.
void CheckSummary(const Json& report, const StudyPart& part)
{
    // Works the totals and the points out afresh from the run results and compares them with what
    // is written, so a report whose runs or summary were changed alone is refused.
    std::int64_t generations = 0;
    std::int64_t events = 0;
    for (const RunResult& r : part.results) {
        // Signed overflow is undefined in C++, and the stored counts may be near the 64-bit limit,
        // so the sums are made with checked additions.
        if (__builtin_add_overflow(generations, r.generations, &generations)
            || __builtin_add_overflow(events, r.events, &events))
            throw RecordDamaged("its runs' totals are beyond counting");
    }
    if (WholeOf(report, "generations") != generations || WholeOf(report, "events") != events)
        throw RecordDamaged("its 'generations' or 'events' are not the totals of its runs");
    const std::vector<Point> points = Points(part.experiment);
    const Json& written = ArrayOf(report, "points");
    // The sizes must agree before written[p] is used below, and a differing number gets a message
    // of its own.
    if (written.size() != points.size())
        throw RecordDamaged("it has " + std::to_string(written.size()) + " points, not the "
            + std::to_string(points.size()) + " of its experiment");
    // CheckRuns has gone before, so each result's point is known to be one of the study's.
    const std::vector<PointSummary> summaries = Summarize(points.size(), part.results);
    // The comparison is exact, with no tolerance: it relies on Summarize giving the same doubles
    // for the same runs and on the JSON text keeping them in full.
    for (std::size_t p = 0; p < points.size(); ++p) {
        // Compared as values, whatever the order of their members.
        if (nlohmann::json(PointOf(points[p], summaries[p])) != nlohmann::json(written[p]))
            throw RecordDamaged(
                "its point " + std::to_string(p) + " is not the one of its experiment and runs");
    }
}

// Whether it is partial, and the runs it holds, names missing or lacks.
void CheckRuns(const Json& report, const StudyPart& part)
{
    const std::vector<Point> points = Points(part.experiment);
    bool unfinished = false;
    std::set<std::pair<std::size_t, std::uint64_t>> held;
    for (const RunResult& r : part.results) {
        // Must come before points[r.id.point] below, which does not check its index.
        if (r.id.point >= points.size())
            throw RecordDamaged(
                "it holds " + RunName(r.id, points.size()) + ", which the study does not have");
        // Runs are dealt out in turn, from run 0: shard 2/3 holds the runs whose remainder by 3 is
        // 1, that is 1, 4, 7 and so on.
        if (const auto& shard = part.experiment.shard;
            shard && r.id.run % shard->count != shard->index - 1)
            throw RecordDamaged("it holds run " + std::to_string(r.id.run)
                + ", which is not of its shard " + std::to_string(shard->index) + "/"
                + std::to_string(shard->count));
        const auto generations = static_cast<std::int64_t>(points[r.id.point].generations);
        if (const std::string problem = WhyNotGenuine(r, generations); !problem.empty())
            throw RecordDamaged(RunName(r.id, points.size()) + ": " + problem);
        // One run short of its point's generations is enough to make the report partial.
        unfinished |= r.generations < generations;
        // emplace says whether the pair was new, so the set finds a duplicate and also serves the
        // lookups further down.
        if (!held.emplace(r.id.point, r.id.run).second)
            throw RecordDamaged("it holds " + RunName(r.id, points.size()) + " twice");
    }
    const bool partial = FlagOf(report, "partial");
    // Partial has to be true exactly when a run is unfinished or there are no runs at all; the
    // flag is wrong in either direction otherwise.
    if (partial != (unfinished || part.results.empty()))
        throw RecordDamaged(partial ? "'partial' is true, but every run in it is finished"
                                    : "'partial' is false, but a run in it is unfinished");
    if (!partial && Given(report, "stopped_by"))
        throw RecordDamaged("'stopped_by' is given, but it is not partial");
    std::set<std::pair<std::size_t, std::uint64_t>> named;
    for (const Json& id : ArrayOf(report, "missing_runs")) {
        // A run is either held or named missing, never both, and named only once. The counts below
        // depend on this.
        if (!named.emplace(CountOf(id, "point"), CountOf(id, "run")).second
            || held.count({CountOf(id, "point"), CountOf(id, "run")}) != 0)
            throw RecordDamaged("'missing_runs' names a run twice or one it holds");
    }
    // A partial report may lack runs without naming them, so the check for completeness does not
    // apply to it.
    if (partial)
        return;
    // Complete, it holds every run of its share but those it names missing.
    const Shard shard = part.experiment.shard.value_or(Shard {});
    for (std::size_t p = 0; p < points.size(); ++p) {
        // The same dealing as above, walked forwards: shard 2/3 of 8 runs starts at run 1 and
        // steps by 3, giving 1, 4 and 7.
        for (std::uint64_t run = shard.index - 1; run < part.runs; run += shard.count) {
            // The sum cannot be 2, as a run both held and named was refused above, so anything but
            // 1 means the run is in neither set.
            if (held.count({p, run}) + named.count({p, run}) != 1)
                throw RecordDamaged(
                    "it is complete, but lacks " + RunName({p, run, 0}, points.size()));
        }
    }
    // Each expected run has been found by now, so a differing total means there are others
    // besides. With 2 points and shard 2/3 of 8 runs, 6 are expected.
    if (held.size() + named.size() != points.size() * RunsOfShard(shard, part.runs))
        throw RecordDamaged("'missing_runs' names runs that are not of it");
}

// The report's header, experiment and run results.
void ReadReport(const Json& report, ShardReport& part)
{
    // The versions are settled before anything else is read, since another version may store or
    // compute things differently. These refusals are whole sentences naming the file; a
    // RecordDamaged gets the file's name and "is damaged" from ReadShardReport.
    const Json& version = MemberOf(report, "version");
    if (!version.is_string())
        throw RecordDamaged("'version' is not a version");
    const std::string& path = part.study.name;
    if (version.get<std::string>() != ZELCALC_VERSION)
        throw Refused(Quoted(path) + " was made by zelcalc-sim " + version.get<std::string>()
            + ", not by this version (" + ZELCALC_VERSION + ")");
    if (const std::uint64_t model = CountOf(report, "model_version"); model != ModelVersion)
        throw Refused(Quoted(path) + " follows version " + std::to_string(model)
            + " of the model's rules, not " + std::to_string(ModelVersion)
            + " as this version does");
    Experiment& e = part.study.experiment;
    // from_json skips the texts of the seeds, so they are checked here; the generator's only when
    // it is given, as a null has no text beside it.
    e = ObjectOf(report, "experiment").get<Experiment>();
    CheckSeedText(ObjectOf(report, "experiment"), "seed");
    if (e.generatorSeed)
        CheckSeedText(ObjectOf(report, "experiment"), "generator_seed");
    // The shard stands beside the experiment in the report, not inside it, and has to be put in
    // place before CheckRuns asks which runs belong.
    if (Given(report, "shard"))
        e.shard = ObjectOf(report, "shard").get<Shard>();
    // Has to pass before the runs are read, because what follows lists the experiment's points
    // freely.
    if (std::string problem = Implausible(e); !problem.empty())
        throw RecordDamaged(problem);
    part.study.runs = e.runs;
    if (e.shard && CountOf(ObjectOf(report, "shard"), "runs") != RunsOfShard(*e.shard, e.runs))
        throw RecordDamaged("its shard's 'runs' are not those of its shard");
    // With a stopping rule the number of runs is the one under 'stopping', held to maxRuns: 5000
    // there with a max_runs of 1000 counts as 1000. It replaces e.runs, so the shard's share above
    // is compared first.
    if (e.untilHalfWidth)
        part.study.runs = std::min(CountOf(ObjectOf(report, "stopping"), "runs"), e.maxRuns);
    for (const Json& entry : ArrayOf(report, "run_results")) {
        // The result is added before it is filled. If its record is refused, the exception ends
        // the whole read and the half-filled part is never returned.
        RunResult& r = part.study.results.emplace_back();
        try {
            CheckRunRecord(entry);
            r = entry.get<RunResult>();
        } catch (const RecordDamaged& damaged) {
            // The entry is the very thing found damaged, so its run and point are used only if
            // both are there and unsigned. The contains tests come first because [] on a constant
            // object must not be given a missing key.
            const std::string which = entry.is_object() && entry.contains("run")
                    && entry["run"].is_number_unsigned() && entry.contains("point")
                    && entry["point"].is_number_unsigned()
                ? RunName({entry["point"].get<std::size_t>(), entry["run"].get<std::uint64_t>(), 0},
                    Points(e).size())
                : "a run";
            throw RecordDamaged(which + ": " + damaged.what());
        }
    }
    // The runs go first: the summary is worked out from results whose points and numbers have been
    // accepted.
    CheckRuns(report, part.study);
    CheckSummary(report, part.study);
}

} // namespace

ShardReport ReadShardReport(const std::string& path)
{
    ShardReport part;
    // Set before reading, because ReadReport takes the file's name for its messages from here.
    part.study.name = path;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Refused("cannot read " + Quoted(path) + ": " + SystemError());
    // Per-generation rows can be many; they are skipped as they are read.
    const auto skipRows = [&part](int depth, Json::parse_event_t event, Json& parsed) {
        // Depth 1 is a key of the outermost object, so a member of the same name deeper down is
        // kept. Returning false drops the key with its value, and `rows` is the only trace left of
        // it.
        if (depth == 1 && event == Json::parse_event_t::key && parsed == "per_generation") {
            part.rows = true;
            return false;
        }
        return true;
    };
    Json report;
    try {
        report = Json::parse(in, skipRows);
    } catch (const Json::exception&) {
        throw Refused(Quoted(path)
            + " is not a zelcalc-sim JSON report (shards are merged from "
              "--format json)");
    }
    // Checked before ReadReport, so that JSON from elsewhere is said not to be a report instead of
    // being called damaged. An outermost value that is not an object ends up in the same refusal.
    const auto tool = report.is_object() ? report.find("tool") : report.end();
    if (tool == report.end() || *tool != "zelcalc-sim")
        throw Refused(Quoted(path) + " is not a zelcalc-sim JSON report");
    try {
        ReadReport(report, part);
    } catch (const RecordDamaged& damaged) {
        throw Refused(Quoted(path) + " is damaged: " + damaged.what());
    } catch (const Json::exception&) {
        throw Refused(Quoted(path) + " is damaged: a member is not of its kind");
    }
    return part;
}
