// SPDX-License-Identifier: GPL-3.0-or-later
// The JSON report: a header object's members before the runs, the
// per-generation rows while they go on, the summary's members at the end.
#include <array>
#include <cmath>

#include "ExperimentRecord.h"
#include "ReportParts.h"
#include "ReportWriters.h"
#include "RowText.h"
#include "Rules.h"
#include "RunRecord.h"
#include "SweepValues.h"

namespace {

using report::ParameterNames;
using report::Total;

Json Nullable(bool present, double value)
{
    return present ? Json(value) : Json(nullptr);
}

// The shard, with the runs it holds at every point.
Json JsonShard(const ReportContext& c)
{
    if (!c.shard)
        return nullptr;
    Json shard = *c.shard;
    shard["runs"] = c.runs;
    return shard;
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
    header["experiment"] = c.experiment;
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
    summary["run_results"] = runs;
    return summary;
}

// An object's members as they stand inside its braces, indented by two:
// the lines of dump(2) without the first and the last.
std::string Members(const Json& object)
{
    const std::string text = object.dump(2);
    return text.substr(2, text.size() - 4);
}

// A per-generation row as nlohmann's dump() writes the object of its fields
// (no spaces; the statistics, then what the generation itself added: its
// events and their passings), built straight in a buffer kept from row to
// row.
class JsonRow
{
public:
    JsonRow()
    {
        for (std::size_t k = 0; k < StatisticFields.size(); ++k) {
            keys_[k] = std::string(",\"") + StatisticFields[k].name + "\":";
            most_ += keys_[k].size();
        }
    }

    std::string_view Of(bool first, const RunId& id, std::int64_t generation,
        const RunStatistics& s, const GenerationCounts& c)
    {
        text_.Clear();
        text_.Line(most_, [&](TextCursor& row) {
            row << (first ? "\n    " : ",\n    ") << R"({"point":)" << id.point << R"(,"run":)"
                << id.run << R"(,"generation":)" << generation;
            for (std::size_t k = 0; k < StatisticFields.size(); ++k) {
                const StatisticField& field = StatisticFields[k];
                row << std::string_view(keys_[k]);
                if (field.count != nullptr)
                    row << s.*field.count;
                else if (IsComputed(field, s))
                    Number(row, static_cast<double>(s.*field.average));
                else
                    row << "null";
            }
            row << R"(,"generation_counts":{"events":)" << c.events << R"(,"passages":)"
                << c.Passages() << R"(,"unitary":)" << c.unitary << R"(,"merged":)" << c.Merged()
                << R"(,"ex_nihilo":)" << c.exNihilo << R"(,"passed":)" << c.passed
                << R"(,"reduced":)" << c.Reduced() << "}}";
        });
        return text_.View();
    }

private:
    // With the very function nlohmann's serializer writes a double with, so
    // that the rows read as the rest of the report: null where it is not
    // finite.
    static void Number(TextCursor& row, double value)
    {
        if (!std::isfinite(value)) {
            row << "null";
            return;
        }
        row.Put([value](char* at) { return nlohmann::detail::to_chars(at, at + 32, value); });
    }

    RowText text_;
    std::array<std::string, StatisticFields.size()> keys_;
    // The most a row takes: its keys, the other literals (under 256
    // characters) and 26 numbers of at most 32.
    std::size_t most_ = 256 + 26 * 32;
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
        out_.Write("{\n" + Members(JsonHeader(c)) + ",\n");
        if (perGeneration_)
            out_.Write("  \"per_generation\": [");
    }
    void Resume(const ReportContext&, std::uint64_t rowsWritten) override { rows_ = rowsWritten; }
    bool Take(const RunId& id, std::int64_t generation, const RunStatistics& s,
        const GenerationCounts& counts) override
    {
        out_.Write(row_.Of(rows_++ == 0, id, generation, s, counts));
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
    JsonRow row_;
};

} // namespace

std::unique_ptr<Report> MakeJsonReport(CheckedOutput& out, bool perGeneration)
{
    return std::make_unique<JsonReportWriter>(out, perGeneration);
}
