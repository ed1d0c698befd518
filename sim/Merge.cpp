// SPDX-License-Identifier: GPL-3.0-or-later
#include "Merge.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "Report.h"
#include "Rules.h"
#include "StudyCommand.h"

namespace {

using Json = nlohmann::json;

// Why the files cannot be merged, in one line.
class Refused : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

// One result file, as much of it as a merge needs.
struct Part
{
    std::string path;
    std::string version;
    Options options; // of the whole study, in JSON
    std::uint64_t runs = 0; // at every point in the whole study
    std::vector<RunResult> results;
    bool rows = false; // it holds per-generation rows
};

// A member of a report object, refused when missing or of another kind.
const Json& Member(const Json& object, const char* name, Json::value_t kind, const Part& part)
{
    const auto found = object.find(name);
    const bool number = kind == Json::value_t::number_unsigned;
    if (found == object.end()
        || (number ? !found->is_number_unsigned() && !found->is_number_integer()
                   : found->type() != kind))
        throw Refused(Quoted(part.path) + " is not a zelcalc-sim JSON report: '" + name
            + "' is missing or not " + (number ? "a whole number" : "as a report has it"));
    return *found;
}

std::uint64_t Count(const Json& object, const char* name, const Part& part)
{
    const Json& value = Member(object, name, Json::value_t::number_unsigned, part);
    if (!value.is_number_unsigned() && value.get<std::int64_t>() < 0)
        throw Refused(Quoted(part.path) + " is damaged: '" + name + "' is negative");
    return value.get<std::uint64_t>();
}

// The options of the whole study from the command line a part records.
Options StudyOptions(const std::string& command, const Part& part)
{
    std::vector<std::string> args;
    std::istringstream words(command);
    for (std::string word; words >> word;)
        args.push_back(word);
    if (args.empty() || args.front() != "zelcalc-sim")
        throw Refused(Quoted(part.path) + " is not a zelcalc-sim JSON report: its command is '"
            + command + "'");
    args.erase(args.begin());
    CommandLine line = ParseCommandLine(args, 1);
    if (!line.error.empty() || line.request != Request::Run)
        throw Refused(Quoted(part.path) + " is damaged: its command does not read: " + line.error);
    Options& o = line.options;
    o.experiment.shard.reset();
    o.perGeneration = false;
    o.every = 1;
    o.format = OutputFormat::Json;
    return o;
}

RunStatistics StatisticsOf(const Json& object, const Part& part)
{
    RunStatistics s;
    for (const StatisticField& field : StatisticFields) {
        const auto found = object.find(field.name);
        const bool fits = found != object.end()
            && (field.count != nullptr ? found->is_number_integer()
                                       : found->is_number() || found->is_null());
        if (!fits)
            throw Refused(Quoted(part.path) + " is damaged: a run's '" + field.name
                + "' is missing or not a number");
        if (field.count != nullptr)
            s.*field.count = found->get<std::int32_t>();
        else if (found->is_number())
            s.*field.average = static_cast<float>(found->get<double>());
    }
    return s;
}

RunResult ResultOf(const Json& entry, const Part& part, const std::vector<Point>& points)
{
    const Experiment& e = part.options.experiment;
    RunResult r;
    r.id.point = Count(entry, "point", part);
    r.id.run = Count(entry, "run", part);
    r.id.seed = Count(entry, "seed", part);
    const auto number
        = [&](const char* name) { return static_cast<std::int64_t>(Count(entry, name, part)); };
    r.generations = number("generations");
    r.events = number("events");
    r.attempts = number("attempts");
    const auto saturated = entry.find("saturated_at");
    if (saturated != entry.end() && !saturated->is_null())
        r.saturatedAt = number("saturated_at");
    const auto lastEvent = entry.find("last_event_generation");
    if (lastEvent != entry.end() && !lastEvent->is_null())
        r.lastEventAt = number("last_event_generation");
    r.statistics = StatisticsOf(Member(entry, "statistics", Json::value_t::object, part), part);
    if (r.id.point >= points.size() || r.id.run >= part.runs)
        throw Refused(Quoted(part.path) + " is damaged: it holds run " + std::to_string(r.id.run)
            + " at point " + std::to_string(r.id.point) + ", which the study does not have");
    if (r.id.seed != RunSeed(e, r.id.run))
        throw Refused(Quoted(part.path) + ": run " + std::to_string(r.id.run) + " has the seed "
            + std::to_string(r.id.seed) + ", not the study's "
            + std::to_string(RunSeed(e, r.id.run)));
    if (r.generations > static_cast<std::int64_t>(points[r.id.point].generations))
        throw Refused(Quoted(part.path) + " is damaged: run " + std::to_string(r.id.run)
            + " has more generations than the study asks for");
    return r;
}

Part ReadPart(const std::string& path)
{
    Part part;
    part.path = path;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Refused("cannot read " + Quoted(path) + ": " + std::strerror(errno));
    // Per-generation rows can be many; they are skipped as they are read.
    const auto skipRows = [&part](int depth, Json::parse_event_t event, Json& parsed) {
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
    if (!report.is_object() || report.value("tool", "") != "zelcalc-sim")
        throw Refused(Quoted(path) + " is not a zelcalc-sim JSON report");
    part.version = Member(report, "version", Json::value_t::string, part).get<std::string>();
    if (part.version != ZELCALC_VERSION)
        throw Refused(Quoted(path) + " was made by zelcalc-sim " + part.version
            + ", not by this version (" + ZELCALC_VERSION + ")");
    if (const std::uint64_t model = Count(report, "model_version", part); model != ModelVersion)
        throw Refused(Quoted(path) + " follows version " + std::to_string(model)
            + " of the model's rules, not " + std::to_string(ModelVersion)
            + " as this version does");
    part.options = StudyOptions(
        Member(report, "command", Json::value_t::string, part).get<std::string>(), part);
    Experiment& e = part.options.experiment;
    e.seedFromClock = Member(Member(report, "experiment", Json::value_t::object, part),
        "seed_from_clock", Json::value_t::boolean, part)
                          .get<bool>();
    part.runs = e.runs;
    if (e.untilHalfWidth) {
        const Json& stopping = Member(report, "stopping", Json::value_t::object, part);
        part.runs = std::min(Count(stopping, "runs", part), e.maxRuns);
    }
    const std::vector<Point> points = Points(e);
    for (const Json& entry : Member(report, "run_results", Json::value_t::array, part)) {
        if (!entry.is_object())
            throw Refused(Quoted(path) + " is damaged: a run result is not an object");
        part.results.push_back(ResultOf(entry, part, points));
    }
    return part;
}

// The parts must be of one study: the same options, and the same seed's
// origin (which the text report names).
void CheckOneStudy(const Part& first, const Part& part)
{
    const std::string difference
        = FirstDifference(ReportOptions(part.options), ReportOptions(first.options));
    if (!difference.empty() || part.runs != first.runs
        || part.options.experiment.seedFromClock != first.options.experiment.seedFromClock)
        throw Refused(Quoted(part.path) + " is of another study than " + Quoted(first.path)
            + (difference.empty() ? "" : ": it was made with " + difference));
}

std::string RunName(const RunId& id, std::size_t points)
{
    return "run " + std::to_string(id.run)
        + (points > 1 ? " at point " + std::to_string(id.point) : "");
}

// The runs of all parts that have all their generations, point by point and
// within a point in the order of their numbers; a run in two parts is refused.
std::vector<RunResult> FinishedRuns(
    const std::vector<Part>& parts, const std::vector<Point>& points)
{
    std::vector<RunResult> results;
    std::map<std::pair<std::size_t, std::uint64_t>, const Part*> taken;
    for (const Part& part : parts) {
        for (const RunResult& r : part.results) {
            const auto [at, fresh] = taken.emplace(std::pair(r.id.point, r.id.run), &part);
            if (!fresh)
                throw Refused(RunName(r.id, points.size()) + " is in both "
                    + Quoted(at->second->path) + " and " + Quoted(part.path));
            if (r.generations == static_cast<std::int64_t>(points[r.id.point].generations))
                results.push_back(r);
        }
    }
    SortByPointAndRun(results);
    return results;
}

// The runs of a study of `points` points and `runs` runs that `results`
// (sorted as FinishedRuns sorts them) lack.
std::vector<RunId> MissingRuns(
    const std::vector<RunResult>& results, std::size_t points, std::uint64_t runs)
{
    std::vector<RunId> missing;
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

} // namespace

int RunMerge(const MergeOptions& merge)
{
    std::vector<Part> parts;
    std::vector<RunResult> results;
    std::vector<RunId> missing;
    try {
        for (const std::string& path : merge.files) {
            parts.push_back(ReadPart(path));
            CheckOneStudy(parts.front(), parts.back());
        }
        const std::vector<Point> points = Points(parts.front().options.experiment);
        results = FinishedRuns(parts, points);
        missing = MissingRuns(results, points.size(), parts.front().runs);
        if (!missing.empty() && !merge.allowMissing) {
            const bool one = std::all_of(missing.begin(), missing.end(),
                [&](const RunId& id) { return id.run == missing.front().run; });
            throw Refused(MissingRunsText(missing, points.size()) + (one ? " is" : " are")
                + " missing or unfinished (--allow-missing merges without them)");
        }
    } catch (const Refused& refused) {
        Complain(std::string("merge: ") + refused.what());
        return ExitBadArguments;
    }

    // The report of the whole study, as if it had run at once.
    Options o = parts.front().options;
    o.format = merge.format;
    o.experiment.shard.reset();
    ReportContext context = MakeContext(o);
    context.runs = parts.front().runs;
    context.missing = missing;
    if (o.experiment.untilHalfWidth)
        context.stopping = DecideStopping(
            o.experiment, Summarize(context.points.size(), results), context.runs, missing.empty());
    if (std::any_of(parts.begin(), parts.end(), [](const Part& part) { return part.rows; }))
        Complain("merge: the per-generation rows stay in the files; the merged report is their "
                 "summary");
    if (!missing.empty())
        Complain("merge: merged without " + MissingRunsText(missing, context.points.size()));

    CheckedOutput out(STDOUT_FILENO);
    const auto report = Report::Make(o.format, false, out);
    report->Begin(context);
    report->End(context, results);
    if (!out.Close()) {
        Complain("cannot write standard output: " + out.Error());
        return ExitFailed;
    }
    return ExitDone;
}
