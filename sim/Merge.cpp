// SPDX-License-Identifier: GPL-3.0-or-later
#include "Merge.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

#include "ErrorText.h"
#include "ExperimentRecord.h"
#include "Report.h"
#include "Rules.h"
#include "RunRecord.h"
#include "StudyCommand.h"
#include "StudyMerge.h"

namespace {

using Refused = MergeRefused;

// One result file, as much of it as a merge needs.
struct Part
{
    StudyPart study;
    bool rows = false; // it holds per-generation rows
};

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
void ReadReport(const Json& report, Part& part)
{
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
    e = ObjectOf(report, "experiment").get<Experiment>();
    if (Given(report, "shard"))
        e.shard = ObjectOf(report, "shard").get<Shard>();
    if (std::string problem = Implausible(e); !problem.empty())
        throw RecordDamaged(problem);
    part.study.runs = e.runs;
    if (e.untilHalfWidth)
        part.study.runs = std::min(CountOf(ObjectOf(report, "stopping"), "runs"), e.maxRuns);
    for (const Json& entry : ArrayOf(report, "run_results"))
        part.study.results.push_back(entry.get<RunResult>());
}

Part ReadPart(const std::string& path)
{
    Part part;
    part.study.name = path;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Refused("cannot read " + Quoted(path) + ": " + SystemError());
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
    try {
        ReadReport(report, part);
    } catch (const RecordDamaged& damaged) {
        throw Refused(Quoted(path) + " is damaged: " + damaged.what());
    }
    return part;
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
            study.Add(parts.back().study);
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
    Options o;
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
