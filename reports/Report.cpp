// SPDX-License-Identifier: GPL-3.0-or-later
#include "Report.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

#include "Ratios.h"
#include "Rules.h"
#include "SweepValues.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* NotComputed = "- - -";
constexpr const char* ParameterNames[] = {"timelines", "range", "ticks", "generations"};

std::string Format(const char* format, auto... values)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

// A single-precision statistic as the double it is exactly, in the shortest
// text that reads back as that double: a reader sees the very value the
// means and intervals are computed from.
std::string ExactText(float value)
{
    char buffer[32];
    const auto [end, error]
        = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value));
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

// A 64-bit seed, also as text: JSON readers that hold numbers as doubles
// lose the digits of seeds above 2^53.
void AddSeed(Json& object, const char* name, std::uint64_t seed)
{
    object[name] = seed;
    object[std::string(name) + "_text"] = std::to_string(seed);
}

Json JsonStatistics(const RunStatistics& s)
{
    Json object = Json::object();
    for (const StatisticField& field : StatisticFields) {
        if (field.count != nullptr)
            object[field.name] = s.*field.count;
        else if (IsComputed(field, s))
            object[field.name] = static_cast<double>(s.*field.average);
        else
            object[field.name] = nullptr;
    }
    return object;
}

// What one generation added: its events and their passings.
Json JsonOwnCounts(const GenerationCounts& c)
{
    return Json {{"events", c.events}, {"passages", c.Passages()}, {"unitary", c.unitary},
        {"merged", c.Merged()}, {"ex_nihilo", c.exNihilo}, {"passed", c.passed},
        {"reduced", c.Reduced()}};
}

// The twelve statistics as CSV fields, each after a comma; an average not
// yet computed is empty.
std::string CsvStatistics(const RunStatistics& s)
{
    std::string fields;
    for (const StatisticField& field : StatisticFields) {
        fields += ',';
        if (field.count != nullptr)
            fields += std::to_string(s.*field.count);
        else if (IsComputed(field, s))
            fields += ExactText(s.*field.average);
    }
    return fields;
}

std::string CsvNames()
{
    std::string names;
    for (const StatisticField& field : StatisticFields) {
        names += ',';
        names += field.name;
    }
    return names;
}

const char* TrueOrFalse(bool value)
{
    return value ? "true" : "false";
}

Json Nullable(bool present, double value)
{
    return present ? Json(value) : Json(nullptr);
}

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
        if (r.saturatedAt != 0) {
            out += Format("warning: run with generator seed %" PRIu64 " reached the 32-bit "
                          "counter limit 2147483647 after generation %" PRId64
                          "; its ratios are distorted from there on (use more runs with fewer "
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
        if (r.generations == 0 || r.lastEventAt == r.generations)
            continue;
        const std::string since = r.lastEventAt == 0
            ? "in any of its " + std::to_string(r.generations) + " generations"
            : "after generation " + std::to_string(r.lastEventAt) + " (its last "
                + std::to_string(r.generations - r.lastEventAt) + ")";
        out += Format("warning: run with generator seed %" PRIu64 " had no event %s: its "
                      "population may have died out (every timeline carried over, none left to be "
                      "born), and its ratios stand still while it has no events\n",
            r.id.seed, since.c_str());
    }
    return out;
}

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
    return Format("%" PRIu64 "/%" PRIu64 ", the runs r with r mod %" PRIu64 " = %" PRIu64
                  ": %" PRIu64 " of the %" PRIu64 " runs",
        shard.index, shard.count, shard.count, shard.index - 1, c.runs, c.experiment.runs);
}

std::string HalfWidthText(const std::optional<double>& halfWidth)
{
    return halfWidth ? Format("%.6g", *halfWidth) : std::string("not yet known");
}

std::string StoppingText(const ReportContext& c)
{
    const StoppingOutcome& s = *c.stopping;
    const Experiment& e = c.experiment;
    const std::string wanted = NumberText(*e.untilHalfWidth);
    switch (s.end) {
    case StoppingOutcome::End::HalfWidth:
        return Format("every 95%% half-width at most %s after %" PRIu64
                      " runs (the largest %s), in batches of %" PRIu64,
            wanted.c_str(), s.runs, HalfWidthText(s.largestHalfWidth).c_str(), e.runs);
    case StoppingOutcome::End::MostRuns:
        return Format("--max-runs %" PRIu64 " reached before every 95%% half-width was at most "
                      "%s (the largest %s), in batches of %" PRIu64,
            e.maxRuns, wanted.c_str(), HalfWidthText(s.largestHalfWidth).c_str(), e.runs);
    case StoppingOutcome::End::Undecided:
        break;
    }
    return Format("undecided after %" PRIu64 " runs (stopped before every 95%% half-width was at "
                  "most %s or --max-runs %" PRIu64 " was reached)",
        s.runs, wanted.c_str(), e.maxRuns);
}

std::string MissingText(const ReportContext& c)
{
    return MissingRunsText(c.missing, c.points.size()) + ", left out of the merge";
}

// --- text ---

std::string TextHeader(const ReportContext& c, const std::vector<RunResult>& runs)
{
    const Experiment& e = c.experiment;
    std::string out = "zelcalc-sim report\nversion:      " + c.version + "\n";
    out += "command:      " + c.command + "\n";
    if (e.generatorSeed) {
        out += Format("generator seed: %" PRIu64 "\n", *e.generatorSeed);
    } else {
        out += Format("seed:         %" PRIu64 "%s\n", e.seed,
            e.seedFromClock ? " (from the clock; repeat with --seed)" : "");
    }
    const std::string generations = ValuesText(e.generations);
    out += Format("runs:         %" PRIu64 " x %s generations%s\n",
        c.stopping ? c.stopping->runs : e.runs, generations.c_str(),
        c.points.size() > 1 ? " at each point" : "");
    if (c.shard)
        out += "shard:        " + ShardText(c) + "\n";
    if (c.stopping)
        out += "stopping:     " + StoppingText(c) + "\n";
    if (!c.missing.empty())
        out += "missing:      " + MissingText(c) + "\n";
    if (c.points.size() > 1)
        out += Format("points:       %zu\n", c.points.size());
    out += Format("generations:  %" PRId64 " simulated\n", Total(runs, &RunResult::generations));
    out += Format("events:       %" PRId64 " simulated\n", Total(runs, &RunResult::events));
    if (c.partial)
        out += "PARTIAL: " + PartialNote(c) + "; figures cover the generations above\n";
    return out + "\n";
}

std::string TextInterval(const Interval& i)
{
    return i.hasInterval ? Format("[%.6f, %.6f]", i.low, i.high) : NotComputed;
}

std::string TextTest(const Interval& i)
{
    return i.hasTest ? Format("%-10.3f %.3g", i.t, i.pValue)
                     : Format("%-10s %s", NotComputed, NotComputed);
}

// One point: a line per ratio with its theory.
std::string TextRatios(const std::vector<PointSummary>& summaries, std::uint64_t runs)
{
    const PointSummary& s = summaries.front();
    std::string out;
    if (runs == 1) {
        out += Format("%-40s %-8s %s\n", "ratio", "theory", "run");
        for (std::size_t k = 0; k < std::size(Ratios); ++k) {
            const Interval& i = s.ratios[k];
            out += Format("%-40s %-8s %s\n", RatioCaption(Ratios[k]).c_str(), Ratios[k].theoryText,
                i.count > 0 ? Format("%.6f", i.mean).c_str() : NotComputed);
        }
        return out;
    }
    out += Format("%-40s %-8s %-12s %-36s %-10s %s\n", "ratio", "theory", "mean",
        "95% confidence interval (Student t)", "t", "p");
    for (std::size_t k = 0; k < std::size(Ratios); ++k) {
        const Interval& i = s.ratios[k];
        out += Format("%-40s %-8s %-12s %-36s %s\n", RatioCaption(Ratios[k]).c_str(),
            Ratios[k].theoryText, i.count > 0 ? Format("%.6f", i.mean).c_str() : NotComputed,
            TextInterval(i).c_str(), TextTest(i).c_str());
    }
    return out;
}

// A sweep: a table per ratio, a row per point, the swept parameters first.
std::string TextSweep(const ReportContext& c, const std::vector<PointSummary>& summaries)
{
    std::string out;
    for (std::size_t k = 0; k < std::size(Ratios); ++k) {
        out += RatioCaption(Ratios[k]) + ", theory " + Ratios[k].theoryText + "\n";
        for (const std::string& name : c.swept)
            out += Format("%-12s", name.c_str());
        out += Format("%-6s %-12s %-28s %-10s %s\n", "runs", "mean", "95% interval", "t", "p");
        for (std::size_t p = 0; p < c.points.size(); ++p) {
            for (const std::string& name : c.swept)
                out += Format("%-12" PRIu64, ValueAt(c.points[p], name));
            const Interval& i = summaries[p].ratios[k];
            out += Format("%-6zu %-12s %-28s %s\n", i.count,
                i.count > 0 ? Format("%.6f", i.mean).c_str() : NotComputed, TextInterval(i).c_str(),
                TextTest(i).c_str());
        }
        out += "\n";
    }
    return out;
}

// Each run's generator seed, once (a run has the same seed at every point),
// four to a line: with it the window replays the run.
std::string TextRunSeeds(const std::vector<RunResult>& runs)
{
    std::map<std::uint64_t, std::uint64_t> seeds;
    for (const RunResult& r : runs)
        seeds.emplace(r.id.run, r.id.seed);
    std::string out = "\nrun seeds (zelcalc --seed S replays a run in the window):";
    std::size_t k = 0;
    for (const auto& [run, seed] : seeds) {
        out += Format("%s%" PRIu64 " = %" PRIu64, k % 4 == 0 ? "\n" : ", ", run, seed);
        ++k;
    }
    return out + "\n";
}

std::string TextReport(const ReportContext& c, const std::vector<RunResult>& runs)
{
    const std::vector<PointSummary> summaries = Summarize(c.points.size(), runs);
    std::string out = TextHeader(c, runs);
    out += c.swept.empty() ? TextRatios(summaries, c.runs) : TextSweep(c, summaries);
    out += SaturationWarnings(runs);
    out += EventlessWarnings(runs);
    // A single run on a given generator seed names it in the header.
    return c.experiment.generatorSeed ? out : out + TextRunSeeds(runs);
}

// --- JSON ---

Json JsonExperiment(const ReportContext& c)
{
    const Experiment& e = c.experiment;
    Json object = Json::object();
    object["timelines"] = e.timelines;
    object["range"] = e.range;
    object["ticks"] = e.ticks;
    object["generations"] = e.generations;
    object["runs"] = e.runs;
    AddSeed(object, "seed", e.seed);
    object["seed_from_clock"] = e.seedFromClock;
    if (e.generatorSeed)
        AddSeed(object, "generator_seed", *e.generatorSeed);
    else
        object["generator_seed"] = nullptr;
    object["until_halfwidth"] = e.untilHalfWidth ? Json(*e.untilHalfWidth) : Json(nullptr);
    object["max_runs"] = e.untilHalfWidth ? Json(e.maxRuns) : Json(nullptr);
    return object;
}

Json JsonShard(const ReportContext& c)
{
    if (!c.shard)
        return nullptr;
    return Json {{"index", c.shard->index}, {"count", c.shard->count}, {"runs", c.runs}};
}

Json JsonStopping(const ReportContext& c)
{
    if (!c.stopping)
        return nullptr;
    const char* ends[] = {"halfwidth", "max_runs", nullptr};
    const auto end = static_cast<std::size_t>(c.stopping->end);
    Json object = Json::object();
    object["ended_by"] = ends[end] != nullptr ? Json(ends[end]) : Json(nullptr);
    object["runs"] = c.stopping->runs;
    object["largest_halfwidth"]
        = c.stopping->largestHalfWidth ? Json(*c.stopping->largestHalfWidth) : Json(nullptr);
    return object;
}

Json JsonMissing(const ReportContext& c)
{
    Json missing = Json::array();
    for (const RunId& id : c.missing)
        missing.push_back(Json {{"point", id.point}, {"run", id.run}});
    return missing;
}

Json JsonHeader(const ReportContext& c)
{
    Json header = Json::object();
    header["tool"] = "zelcalc-sim";
    header["version"] = c.version;
    header["model_version"] = ModelVersion;
    header["command"] = c.command;
    header["experiment"] = JsonExperiment(c);
    header["shard"] = JsonShard(c);
    return header;
}

Json JsonRatio(const Ratio& ratio, const Interval& i)
{
    Json entry = Json::object();
    entry["theory"] = ratio.theory;
    entry["runs"] = i.count;
    entry["mean"] = Nullable(i.count > 0, i.mean);
    entry["ci95_low"] = Nullable(i.hasInterval, i.low);
    entry["ci95_high"] = Nullable(i.hasInterval, i.high);
    entry["t"] = Nullable(i.hasTest, i.t);
    entry["p_value"] = Nullable(i.hasTest, i.pValue);
    return entry;
}

Json JsonPoints(const ReportContext& c, const std::vector<PointSummary>& summaries)
{
    Json points = Json::array();
    for (std::size_t p = 0; p < c.points.size(); ++p) {
        Json point = Json::object();
        for (const char* name : ParameterNames)
            point[name] = ValueAt(c.points[p], name);
        point["runs"] = summaries[p].runs;
        point["generations_simulated"] = summaries[p].generations;
        point["events"] = summaries[p].events;
        Json ratios = Json::object();
        for (std::size_t k = 0; k < std::size(Ratios); ++k)
            ratios[Ratios[k].name] = JsonRatio(Ratios[k], summaries[p].ratios[k]);
        point["ratios"] = ratios;
        points.push_back(point);
    }
    return points;
}

Json JsonRuns(const std::vector<RunResult>& runs)
{
    Json results = Json::array();
    for (const RunResult& r : runs) {
        Json entry = Json::object();
        entry["point"] = r.id.point;
        entry["run"] = r.id.run;
        AddSeed(entry, "seed", r.id.seed);
        entry["generations"] = r.generations;
        entry["events"] = r.events;
        entry["attempts"] = r.attempts;
        entry["saturated"] = r.saturatedAt != 0;
        entry["saturated_at"] = r.saturatedAt != 0 ? Json(r.saturatedAt) : Json(nullptr);
        entry["last_event_generation"] = r.lastEventAt != 0 ? Json(r.lastEventAt) : Json(nullptr);
        entry["statistics"] = JsonStatistics(r.statistics);
        results.push_back(entry);
    }
    return results;
}

Json JsonSummary(const ReportContext& c, const std::vector<RunResult>& runs)
{
    Json summary = Json::object();
    summary["partial"] = c.partial;
    summary["stopped_by"] = c.stoppedBy.empty() ? Json(nullptr) : Json(c.stoppedBy);
    summary["generations"] = Total(runs, &RunResult::generations);
    summary["events"] = Total(runs, &RunResult::events);
    summary["stopping"] = JsonStopping(c);
    summary["missing_runs"] = JsonMissing(c);
    summary["confidence_interval"] = "95%, Student t with runs - 1 degrees of freedom; t and "
                                     "p_value: one-sample t test of the mean against the theory";
    summary["points"] = JsonPoints(c, Summarize(c.points.size(), runs));
    summary["run_results"] = JsonRuns(runs);
    return summary;
}

// An object's members as they stand inside its braces, indented by two:
// the lines of dump(2) without the first and the last.
std::string Members(const Json& object)
{
    const std::string text = object.dump(2);
    return text.substr(2, text.size() - 4);
}

// --- CSV ---

std::string CsvComments(const ReportContext& c)
{
    std::string out = "# zelcalc-sim " + c.version + "\n# command: " + c.command + "\n";
    if (c.shard)
        out += "# shard: " + ShardText(c) + "\n";
    return out;
}

std::string CsvClosingComments(const ReportContext& c)
{
    std::string out;
    if (c.stopping)
        out += "# stopping: " + StoppingText(c) + "\n";
    if (!c.missing.empty())
        out += "# missing: " + MissingText(c) + "\n";
    if (c.partial)
        out += "# partial: " + PartialNote(c) + "\n";
    return out;
}

std::string CsvRunRows(const std::vector<RunResult>& runs)
{
    std::string out = "run,seed,generations,events,attempts,saturated" + CsvNames() + "\n";
    for (const RunResult& r : runs) {
        out += Format("%" PRIu64 ",%" PRIu64 ",%" PRId64 ",%" PRId64 ",%" PRId64 ",%s", r.id.run,
                   r.id.seed, r.generations, r.events, r.attempts, TrueOrFalse(r.saturatedAt != 0))
            + CsvStatistics(r.statistics) + "\n";
    }
    return out;
}

std::string CsvNumber(bool present, double value)
{
    return present ? Format("%.17g", value) : "";
}

std::string CsvPointRows(const ReportContext& c, const std::vector<PointSummary>& summaries)
{
    std::string out = "timelines,range,ticks,generations,runs";
    for (const Ratio& ratio : Ratios) {
        for (const char* column : {"_mean", "_ci95_low", "_ci95_high", "_t", "_p_value"})
            out += std::string(",") + ratio.name + column;
    }
    out += "\n";
    for (std::size_t p = 0; p < c.points.size(); ++p) {
        for (const char* name : ParameterNames)
            out += std::to_string(ValueAt(c.points[p], name)) + ",";
        out += std::to_string(summaries[p].runs);
        for (const Interval& i : summaries[p].ratios) {
            out += "," + CsvNumber(i.count > 0, i.mean) + "," + CsvNumber(i.hasInterval, i.low)
                + "," + CsvNumber(i.hasInterval, i.high) + "," + CsvNumber(i.hasTest, i.t) + ","
                + CsvNumber(i.hasTest, i.pValue);
        }
        out += "\n";
    }
    return out;
}

// --- the three writers ---

class TextReportWriter final : public Report
{
public:
    explicit TextReportWriter(CheckedOutput& out) : Report(out) { }
    void Begin(const ReportContext&) override { }
    void Resume(const ReportContext&, std::uint64_t) override { }
    bool Take(const RunId&, std::int64_t, const RunStatistics&, const GenerationCounts&) override
    {
        return true;
    }
    void End(const ReportContext& c, const std::vector<RunResult>& runs) override
    {
        out_.Write(TextReport(c, runs));
    }
};

class JsonReportWriter final : public Report
{
public:
    JsonReportWriter(CheckedOutput& out, bool perGeneration)
        : Report(out), perGeneration_(perGeneration)
    {
    }
    void Begin(const ReportContext& c) override
    {
        points_ = c.points;
        out_.Write("{\n" + Members(JsonHeader(c)) + ",\n");
        if (perGeneration_)
            out_.Write("  \"per_generation\": [");
    }
    void Resume(const ReportContext& c, std::uint64_t rowsWritten) override
    {
        points_ = c.points;
        rows_ = rowsWritten;
    }
    bool Take(const RunId& id, std::int64_t generation, const RunStatistics& s,
        const GenerationCounts& counts) override
    {
        Json row = Json::object();
        row["point"] = id.point;
        row["run"] = id.run;
        row["generation"] = generation;
        row.update(JsonStatistics(s));
        row["generation_counts"] = JsonOwnCounts(counts);
        out_.Write((rows_++ == 0 ? "\n    " : ",\n    ") + row.dump());
        return !out_.Failed();
    }
    void End(const ReportContext& c, const std::vector<RunResult>& runs) override
    {
        if (perGeneration_)
            out_.Write(rows_ == 0 ? "],\n" : "\n  ],\n");
        out_.Write(Members(JsonSummary(c, runs)) + "\n}\n");
    }

private:
    bool perGeneration_;
    std::vector<Point> points_;
};

class CsvReportWriter final : public Report
{
public:
    CsvReportWriter(CheckedOutput& out, bool perGeneration)
        : Report(out), perGeneration_(perGeneration)
    {
    }
    void Begin(const ReportContext& c) override
    {
        points_ = c.points;
        out_.Write(CsvComments(c));
        if (perGeneration_)
            out_.Write("timelines,range,ticks,run,seed,generation,saturated" + CsvNames()
                + ",events_in_generation,passages_in_generation,unitary_in_generation,"
                  "merged_in_generation,ex_nihilo_in_generation,passed_in_generation,"
                  "reduced_in_generation\n");
    }
    void Resume(const ReportContext& c, std::uint64_t rowsWritten) override
    {
        points_ = c.points;
        rows_ = rowsWritten;
    }
    bool Take(const RunId& id, std::int64_t generation, const RunStatistics& s,
        const GenerationCounts& c) override
    {
        const ModelSizes& sizes = points_[id.point].sizes;
        out_.Write(Format("%d,%d,%d,%" PRIu64 ",%" PRIu64 ",%" PRId64 ",%s", sizes.timelines,
                       sizes.freshTimes, sizes.ticksPerGeneration, id.run, id.seed, generation,
                       TrueOrFalse(AnyCounterSaturated(s)))
            + CsvStatistics(s)
            + Format(",%d,%d,%d,%d,%d,%d,%d\n", c.events, c.Passages(), c.unitary, c.Merged(),
                c.exNihilo, c.passed, c.Reduced()));
        ++rows_;
        return !out_.Failed();
    }
    void End(const ReportContext& c, const std::vector<RunResult>& runs) override
    {
        if (!perGeneration_)
            out_.Write(c.swept.empty() ? CsvRunRows(runs)
                                       : CsvPointRows(c, Summarize(c.points.size(), runs)));
        out_.Write(CsvClosingComments(c));
    }

private:
    bool perGeneration_;
    std::vector<Point> points_;
};

} // namespace

std::string MissingRunsText(const std::vector<RunId>& missing, std::size_t points)
{
    std::map<std::uint64_t, std::vector<std::size_t>> at;
    for (const RunId& id : missing)
        at[id.run].push_back(id.point);
    std::string text;
    for (const auto& [run, where] : at) {
        text += (text.empty() ? "" : ", ") + std::to_string(run);
        if (where.size() == points)
            continue;
        text += where.size() == 1 ? " (at point " : " (at points ";
        for (std::size_t k = 0; k < where.size(); ++k)
            text += (k == 0 ? "" : ", ") + std::to_string(where[k]);
        text += ")";
    }
    return (at.size() == 1 ? "run " : "runs ") + text;
}

std::unique_ptr<Report> Report::Make(OutputFormat format, bool perGeneration, CheckedOutput& out)
{
    switch (format) {
    case OutputFormat::Json:
        return std::make_unique<JsonReportWriter>(out, perGeneration);
    case OutputFormat::Csv:
        return std::make_unique<CsvReportWriter>(out, perGeneration);
    case OutputFormat::Text:
        break;
    }
    return std::make_unique<TextReportWriter>(out);
}
