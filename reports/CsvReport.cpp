// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV report: a header, then either a row per generation as the runs go
// on or, at the end, a row per run (a row per point of a sweep), and nothing
// else, so that any CSV reader reads it with its default settings. What
// names the study (the program, the command, the shard, the stopping rule,
// missing runs, a partial study) is the JSON report's.
#include <fmt/format.h>

#include "ReportParts.h"
#include "ReportWriters.h"
#include "RowText.h"
#include "SweepValues.h"

namespace {

// The twelve statistics as CSV fields, each after a comma; an average not
// yet computed is empty, one that is, the exact double of its float.
void AddStatistics(TextCursor& row, const RunStatistics& s)
{
    for (const StatisticField& field : StatisticFields) {
        row << ',';
        if (field.count != nullptr)
            row << s.*field.count;
        else if (IsComputed(field, s))
            row.Shortest(static_cast<double>(s.*field.average));
    }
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

// The most a row takes: seven fields of at most 20 characters, the twelve
// statistics of at most 32 and seven counts of at most 11, each with its
// comma, and the line's end.
constexpr std::size_t MostRow = 7 * 21 + 12 * 33 + 7 * 12 + 1;

std::string CsvRunRows(const std::vector<RunResult>& runs)
{
    RowText rows;
    rows << "run,seed,generations,events,attempts,saturated" << CsvNames() << '\n';
    for (const RunResult& r : runs) {
        rows.Line(MostRow, [&r](TextCursor& row) {
            row << r.id.run << ',' << r.id.seed << ',' << r.generations << ',' << r.events << ','
                << r.attempts << ',' << TrueOrFalse(r.saturatedAt != 0);
            AddStatistics(row, r.statistics);
            row << '\n';
        });
    }
    return std::string(rows.View());
}

std::string CsvNumber(bool present, double value)
{
    return present ? fmt::format("{:.17g}", value) : "";
}

std::string CsvPointRows(const ReportContext& c, const std::vector<PointSummary>& summaries)
{
    std::string out;
    for (const SweptParameter& parameter : SweepableParameters)
        out += std::string(parameter.name) + ",";
    out += "runs";
    for (const Ratio& ratio : Ratios) {
        for (const char* column : {"_mean", "_ci95_low", "_ci95_high", "_t", "_p_value"})
            out += std::string(",") + ratio.name + column;
    }
    out += "\n";
    for (std::size_t p = 0; p < c.points.size(); ++p) {
        for (const SweptParameter& parameter : SweepableParameters)
            out += std::to_string(parameter.at(c.points[p])) + ",";
        out += std::to_string(summaries[p].runs);
        for (const Interval& i : summaries[p].ratios) {
            out += ',';
            out += CsvNumber(i.count > 0, i.mean) + "," + CsvNumber(i.hasInterval, i.low) + ","
                + CsvNumber(i.hasInterval, i.high) + "," + CsvNumber(i.hasTest, i.t) + ","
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
        if (id.point != prefixOf_.point || id.run != prefixOf_.run || prefix_.empty())
            SetPrefix(id);
        row_.Clear();
        row_.Line(MostRow, [&](TextCursor& row) {
            row << std::string_view(prefix_) << generation << ','
                << TrueOrFalse(AnyCounterSaturated(s));
            AddStatistics(row, s);
            for (const std::int32_t count :
                {c.events, c.Passages(), c.unitary, c.Merged(), c.exNihilo, c.passed, c.Reduced()})
                row << ',' << count;
            row << '\n';
        });
        out_.Write(row_.View());
        ++rows_;
        return !out_.Failed();
    }
    void End(const ReportContext& c, const std::vector<RunResult>& runs) override
    {
        if (!perGeneration_)
            out_.Write(c.swept.empty() ? CsvRunRows(runs)
                                       : CsvPointRows(c, Summarize(c.points.size(), runs)));
    }

private:
    // The fields a run's rows begin with, the same in every row of the run:
    // its point's sizes, its number and its seed.
    void SetPrefix(const RunId& id)
    {
        const ModelSizes& sizes = points_[id.point].sizes;
        prefix_ = fmt::format("{},{},{},{},{},", sizes.timelines, sizes.freshTimes,
            sizes.ticksPerGeneration, id.run, id.seed);
        prefixOf_ = id;
    }

    bool perGeneration_;
    std::vector<Point> points_;
    RowText row_; // kept from row to row
    std::string prefix_;
    RunId prefixOf_;
};

} // namespace

std::unique_ptr<Report> MakeCsvReport(CheckedOutput& out, bool perGeneration)
{
    return std::make_unique<CsvReportWriter>(out, perGeneration);
}
