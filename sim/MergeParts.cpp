// SPDX-License-Identifier: GPL-3.0-or-later
#include "MergeParts.h"

#include <algorithm>
#include <fstream>

#include "ErrorText.h"
#include "ExperimentRecord.h"
#include "Options.h"
#include "Report.h"
#include "Rules.h"
#include "RunRecord.h"

namespace {

using Refused = MergeRefused;

// Why a report's experiment cannot be a study's; empty when it can.
std::string Implausible(const Experiment& e)
{
    std::uint64_t points = 1;
    for (const auto* values : {&e.timelines, &e.range, &e.ticks, &e.generations})
        points = std::min<std::uint64_t>(points * values->size(), MostRuns + 1);
    const std::uint64_t runs = std::max(e.runs, e.maxRuns);
    if (e.runs == 0 || points * std::min(runs, MostRuns + 1) > MostRuns)
        return "its experiment has no runs or more than " + std::to_string(MostRuns);
    for (const Point& point : Points(e)) {
        if (std::string problem = SizesProblem(point.sizes); !problem.empty())
            return "its experiment: " + problem;
        if (point.generations == 0 || point.generations > MostGenerations)
            return "its experiment's generations are out of range";
    }
    return {};
}

// The report's header, experiment and run results; throws RecordDamaged.
void ReadReport(const Json& report, StudyPart& part)
{
    const Json& version = MemberOf(report, "version");
    if (!version.is_string())
        throw RecordDamaged("'version' is not a version");
    const std::string& path = part.name;
    if (version.get<std::string>() != ZELCALC_VERSION)
        throw Refused(Quoted(path) + " was made by zelcalc-sim " + version.get<std::string>()
            + ", not by this version (" + ZELCALC_VERSION + ")");
    if (const std::uint64_t model = CountOf(report, "model_version"); model != ModelVersion)
        throw Refused(Quoted(path) + " follows version " + std::to_string(model)
            + " of the model's rules, not " + std::to_string(ModelVersion)
            + " as this version does");
    Experiment& e = part.experiment;
    e = ObjectOf(report, "experiment").get<Experiment>();
    if (Given(report, "shard"))
        e.shard = ObjectOf(report, "shard").get<Shard>();
    if (std::string problem = Implausible(e); !problem.empty())
        throw RecordDamaged(problem);
    part.runs = e.runs;
    if (e.untilHalfWidth)
        part.runs = std::min(CountOf(ObjectOf(report, "stopping"), "runs"), e.maxRuns);
    for (const Json& entry : ArrayOf(report, "run_results"))
        part.results.push_back(entry.get<RunResult>());
}

} // namespace

StudyPart ReadStudyPart(const std::string& path, bool* rows)
{
    StudyPart part;
    part.name = path;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Refused("cannot read " + Quoted(path) + ": " + SystemError());
    // Per-generation rows can be many; they are skipped as they are read.
    const auto skipRows = [rows](int depth, Json::parse_event_t event, Json& parsed) {
        if (depth == 1 && event == Json::parse_event_t::key && parsed == "per_generation") {
            if (rows != nullptr)
                *rows = true;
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
    try {
        ReadReport(report, part);
    } catch (const RecordDamaged& damaged) {
        throw Refused(Quoted(path) + " is damaged: " + damaged.what());
    }
    return part;
}

MergedStudy MergeStudyParts(const std::vector<std::string>& files, bool allowMissing, bool& rows)
{
    StudyMerge study;
    rows = false;
    for (const std::string& path : files) {
        bool partRows = false;
        study.Add(ReadStudyPart(path, &partRows));
        rows |= partRows;
    }
    MergedStudy merged = study.Merge();
    const std::vector<RunId>& missing = merged.missing;
    if (!missing.empty() && !allowMissing) {
        const bool one = std::all_of(missing.begin(), missing.end(),
            [&](const RunId& id) { return id.run == missing.front().run; });
        throw Refused(MissingRunsText(missing, Points(merged.experiment).size())
            + (one ? " is" : " are")
            + " missing or unfinished (--allow-missing merges without them)");
    }
    return merged;
}
