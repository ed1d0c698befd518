// SPDX-License-Identifier: GPL-3.0-or-later
#include "Merge.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "Report.h"
#include "Rules.h"
#include "StudyCommand.h"
#include "StudyMerge.h"

namespace {

using Json = nlohmann::json;

using Refused = MergeRefused;

std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

// One result file, as much of it as a merge needs.
struct Part
{
    std::string path;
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

RunResult ResultOf(const Json& entry, const Part& part)
{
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
    const std::string version
        = Member(report, "version", Json::value_t::string, part).get<std::string>();
    if (version != ZELCALC_VERSION)
        throw Refused(Quoted(path) + " was made by zelcalc-sim " + version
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
    for (const Json& entry : Member(report, "run_results", Json::value_t::array, part)) {
        if (!entry.is_object())
            throw Refused(Quoted(path) + " is damaged: a run result is not an object");
        part.results.push_back(ResultOf(entry, part));
    }
    return part;
}

StudyPart StudyPartOf(const Part& part)
{
    return {part.path, part.options.experiment, part.runs, part.results};
}

} // namespace

int RunMerge(const MergeOptions& merge)
{
    std::vector<Part> parts;
    MergedStudy merged;
    try {
        StudyMerge study;
        for (const std::string& path : merge.files) {
            parts.push_back(ReadPart(path));
            study.Add(StudyPartOf(parts.back()));
        }
        merged = study.Merge();
        const std::vector<RunId>& missing = merged.missing;
        if (!missing.empty() && !merge.allowMissing) {
            const bool one = std::all_of(missing.begin(), missing.end(),
                [&](const RunId& id) { return id.run == missing.front().run; });
            throw Refused(MissingRunsText(missing, Points(merged.experiment).size())
                + (one ? " is" : " are")
                + " missing or unfinished (--allow-missing merges without them)");
        }
    } catch (const Refused& refused) {
        Complain(std::string("merge: ") + refused.what());
        return ExitBadArguments;
    }

    // The report of the whole study, as if it had run at once.
    Options o = parts.front().options;
    o.format = merge.format;
    o.experiment = merged.experiment;
    ReportContext context = MakeContext(o);
    context.runs = merged.runs;
    context.missing = merged.missing;
    context.stopping = merged.stopping;
    if (std::any_of(parts.begin(), parts.end(), [](const Part& part) { return part.rows; }))
        Complain("merge: the per-generation rows stay in the files; the merged report is their "
                 "summary");
    if (!merged.missing.empty())
        Complain("merge: merged without " + MissingRunsText(merged.missing, context.points.size()));

    CheckedOutput out(STDOUT_FILENO);
    const auto report = Report::Make(o.format, false, out);
    report->Begin(context);
    report->End(context, merged.results);
    if (!out.Close()) {
        Complain("cannot write standard output: " + out.Error());
        return ExitFailed;
    }
    return ExitDone;
}
