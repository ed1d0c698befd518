// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV report: comments naming the study, then either a row per generation
// as the runs go on or, at the end, a row per run (a row per point of a
// sweep), and closing comments.
#include <fmt/format.h>

#include "ReportParts.h"
#include "ReportWriters.h"
#include "SweepValues.h"

namespace {

using report::ExactText;
using report::MissingText;
using report::ParameterNames;
using report::PartialNote;
using report::ShardText;
using report::StoppingText;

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
        out += fmt::format("{},{},{},{},{},{}", r.id.run, r.id.seed, r.generations, r.events,
                   r.attempts, TrueOrFalse(r.saturatedAt != 0))
            + CsvStatistics(r.statistics) + "\n";
    }
    return out;
}

std::string CsvNumber(bool present, double value)
{
    return present ? fmt::format("{:.17g}", value) : "";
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
        out_.Write(fmt::format("{},{},{},{},{},{},{}", sizes.timelines, sizes.freshTimes,
                       sizes.ticksPerGeneration, id.run, id.seed, generation,
                       TrueOrFalse(AnyCounterSaturated(s)))
            + CsvStatistics(s)
            + fmt::format(",{},{},{},{},{},{},{}\n", c.events, c.Passages(), c.unitary, c.Merged(),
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

std::unique_ptr<Report> MakeCsvReport(CheckedOutput& out, bool perGeneration)
{
    return std::make_unique<CsvReportWriter>(out, perGeneration);
}
