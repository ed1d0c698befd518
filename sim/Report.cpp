/*
 * Turns a study's results into a text, JSON or CSV report. The helpers build strings and JSON
 * values from the run results; the three writers send them to the checked output piece by piece,
 * while TextReport, JsonReport and CsvReport return a report as one string. A writer expects Begin
 * first, then Take for each per-generation row, then End, because the JSON object opened in Begin
 * is closed in End. The tables of statistics and ratios set the order of columns and keys
 * throughout.
 */
#include "Report.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "Ratios.h"

namespace {

using Json = nlohmann::ordered_json;

// Fills a cell of the text tables when a ratio, mean or interval has no value.
constexpr const char* NotComputed = "- - -";

// The result is cut at 511 characters, so text of unknown length, such as the command line, is
// joined with + instead. Strings must be passed as C strings, since the values go straight to a
// printf-style call.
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
    // to_chars writes no terminating null, hence the string is built from the range up to `end`.
    // The shortest text of a double takes at most 24 characters, so 32 suffice. The float nearest
    // 0.1 comes out as 0.10000000149011612.
    const auto [end, error]
        = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value));
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

Json JsonNumber(float value)
{
    return static_cast<double>(value);
}

// A 64-bit seed, also as text: JSON readers that hold numbers as doubles
// lose the digits of seeds above 2^53.
void AddSeed(Json& object, std::uint64_t seed)
{
    object["seed"] = seed;
    object["seed_text"] = std::to_string(seed);
}

// A field is either a count or an average, told apart by whether its count pointer is null. An
// average not yet computed keeps its key with a null value, so that all such objects have the same
// keys in the same order.
Json JsonStatistics(const RunStatistics& s)
{
    Json object = Json::object();
    for (const StatisticField& field : StatisticFields) {
        if (field.count != nullptr)
            object[field.name] = s.*field.count;
        else if (IsComputed(field, s))
            object[field.name] = JsonNumber(s.*field.average);
        else
            object[field.name] = nullptr;
    }
    return object;
}

// The twelve statistics as CSV fields, each after a comma; an average not
// yet computed is empty.
std::string CsvStatistics(const RunStatistics& s)
{
    std::string fields;
    for (const StatisticField& field : StatisticFields) {
        // The comma is added before the value is looked at, so an average not yet computed still
        // takes up its column and later values stay under their names.
        fields += ',';
        if (field.count != nullptr)
            fields += std::to_string(s.*field.count);
        else if (IsComputed(field, s))
            fields += ExactText(s.*field.average);
    }
    return fields;
}

// The header's counterpart of CsvStatistics: it walks the same table and also puts a comma before
// each name. The two must change together, or the columns no longer match.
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

// The ratio's values in the runs in which it has been computed.
Interval RatioInterval(const std::vector<RunResult>& runs, const Ratio& ratio)
{
    std::vector<double> values;
    for (const RunResult& r : runs) {
        // A run stopped before its first generation gives no value, nor does one whose ratio is
        // not computed. The interval's count can therefore be below the number of runs, even zero,
        // and callers test it before using the mean.
        if (r.generations > 0 && IsComputed(ratio, r.statistics))
            values.push_back(static_cast<double>(r.statistics.*ratio.value));
    }
    return MeanWithInterval(values);
}

// The member pointer chooses which counter is summed; without runs the sum is 0.
std::int64_t Total(const std::vector<RunResult>& runs, std::int64_t RunResult::*field)
{
    std::int64_t total = 0;
    for (const RunResult& r : runs)
        total += r.*field;
    return total;
}

std::string RatioCaption(const Ratio& ratio)
{
    return std::string(ratio.label) + " (" + ratio.name + ")";
}

// One line for each run that saturated, where a `saturatedAt` of 0 means it did not. The result is
// empty when none did, so TextReport can append it unconditionally.
std::string SaturationWarnings(const std::vector<RunResult>& runs)
{
    std::string out;
    for (const RunResult& r : runs) {
        if (r.saturatedAt != 0) {
            out += Format("warning: run with seed %" PRIu64 " reached the 32-bit counter limit "
                          "2147483647 after generation %" PRId64
                          "; its ratios are distorted from there on (use more runs with fewer "
                          "generations)\n",
                r.seed, r.saturatedAt);
        }
    }
    return out;
}

std::string TextRatios(const std::vector<RunResult>& runs)
{
    std::string out;
    // A single run has no spread to build an interval from, so its own values are shown. An empty
    // list comes here too and gives a table of dashes; the emptiness test below must stay ahead of
    // runs[0].
    if (runs.size() <= 1) {
        out += Format("%-40s %-8s %s\n", "ratio", "theory", "run");
        for (const Ratio& ratio : Ratios) {
            const bool computed
                = !runs.empty() && runs[0].generations > 0 && IsComputed(ratio, runs[0].statistics);
            const std::string value = computed
                ? Format("%.6f", static_cast<double>(runs[0].statistics.*ratio.value))
                : NotComputed;
            out += Format(
                "%-40s %-8s %s\n", RatioCaption(ratio).c_str(), ratio.theoryText, value.c_str());
        }
        return out;
    }
    out += Format(
        "%-40s %-8s %-12s %s\n", "ratio", "theory", "mean", "95% confidence interval (Student t)");
    for (const Ratio& ratio : Ratios) {
        const Interval i = RatioInterval(runs, ratio);
        // Mean and interval are tested separately, so that a mean without an interval is still
        // shown beside the dashes.
        const std::string mean = i.count > 0 ? Format("%.6f", i.mean) : NotComputed;
        const std::string interval
            = i.hasInterval ? Format("[%.6f, %.6f]", i.low, i.high) : NotComputed;
        out += Format("%-40s %-8s %-12s %s\n", RatioCaption(ratio).c_str(), ratio.theoryText,
            mean.c_str(), interval.c_str());
    }
    return out;
}

// With `stoppedBy` set to "SIGINT" this reads "stopped by SIGINT before all generations were
// done"; when it is empty the "by" part is dropped.
std::string PartialNote(const ReportContext& c)
{
    const std::string by = c.stoppedBy.empty() ? "" : " by " + c.stoppedBy;
    return "stopped" + by + " before all generations were done";
}

// Holds just what is known before the runs start, so that Begin can write it at once; the totals
// and results belong to JsonSummary. Keys appear in the order they are assigned here.
Json JsonHeader(const ReportContext& c)
{
    Json header = Json::object();
    header["tool"] = "zelcalc-sim";
    header["version"] = c.version;
    header["command"] = c.command;
    AddSeed(header, c.seed);
    header["seed_from_clock"] = c.seedFromClock;
    header["runs"] = c.runs;
    header["generations_per_run"] = c.generationsPerRun;
    return header;
}

Json JsonSummary(const ReportContext& c, const std::vector<RunResult>& runs)
{
    Json summary = Json::object();
    summary["partial"] = c.partial;
    summary["stopped_by"] = c.stoppedBy.empty() ? Json(nullptr) : Json(c.stoppedBy);
    summary["generations"] = Total(runs, &RunResult::generations);
    summary["events"] = Total(runs, &RunResult::events);
    Json ratios = Json::object();
    for (const Ratio& ratio : Ratios) {
        const Interval i = RatioInterval(runs, ratio);
        Json entry = Json::object();
        entry["theory"] = ratio.theory;
        // The number of runs behind this ratio's mean, which may be smaller than the number of
        // runs in the header.
        entry["runs"] = i.count;
        entry["mean"] = i.count > 0 ? Json(i.mean) : Json(nullptr);
        entry["ci95_low"] = i.hasInterval ? Json(i.low) : Json(nullptr);
        entry["ci95_high"] = i.hasInterval ? Json(i.high) : Json(nullptr);
        ratios[ratio.name] = entry;
    }
    summary["ratios"] = ratios;
    summary["confidence_interval"] = "95%, Student t with runs - 1 degrees of freedom";
    Json results = Json::array();
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const RunResult& r = runs[k];
        Json entry = Json::object();
        entry["run"] = k;
        AddSeed(entry, r.seed);
        entry["generations"] = r.generations;
        entry["events"] = r.events;
        entry["attempts"] = r.attempts;
        entry["saturated"] = r.saturatedAt != 0;
        entry["statistics"] = JsonStatistics(r.statistics);
        results.push_back(entry);
    }
    summary["run_results"] = results;
    return summary;
}

// An object's members as they stand inside its braces, indented by two:
// the lines of dump(2) without the first and the last.
std::string Members(const Json& object)
{
    const std::string text = object.dump(2);
    // Drops the opening brace with its newline and the closing newline with its brace, four
    // characters in all. A dump of 12 characters with the one member "a": 1 leaves the 8
    // characters of its indented line. The object must have at least one member, since an empty
    // one is dumped without inner lines.
    return text.substr(2, text.size() - 4);
}

std::string CsvComments(const ReportContext& c)
{
    return "# zelcalc-sim " + c.version + "\n# command: " + c.command + "\n";
}

// Placed at the end of the CSV output, because only then is it known whether the study was cut
// short.
std::string CsvPartialComment(const ReportContext& c)
{
    return c.partial ? "# partial: " + PartialNote(c) + "\n" : "";
}

std::string CsvRunRows(const std::vector<RunResult>& runs)
{
    std::string out = "run,seed,generations,events,attempts,saturated" + CsvNames() + "\n";
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const RunResult& r = runs[k];
        // The six values here follow the six fixed names in the header above, and the statistics
        // then match CsvNames.
        out += Format("%zu,%" PRIu64 ",%" PRId64 ",%" PRId64 ",%" PRId64 ",%s", k, r.seed,
                   r.generations, r.events, r.attempts, TrueOrFalse(r.saturatedAt != 0))
            + CsvStatistics(r.statistics) + "\n";
    }
    return out;
}

// Writes everything in End, since the table needs the finished runs; Take accepts rows and drops
// them.
class TextReportWriter final : public Report
{
public:
    explicit TextReportWriter(CheckedOutput& out) : Report(out) { }
    void Begin(const ReportContext&) override { }
    bool Take(std::uint64_t, std::uint64_t, std::int64_t, const RunStatistics&) override
    {
        return true;
    }
    void End(const ReportContext& c, const std::vector<RunResult>& runs) override
    {
        out_.Write(TextReport(c, runs));
    }
};

// Writes one JSON object across several calls: the header members in Begin, the rows as they
// arrive, and the summary members in End. The rows need not be held in memory.
class JsonReportWriter final : public Report
{
public:
    JsonReportWriter(CheckedOutput& out, bool perGeneration)
        : Report(out), perGeneration_(perGeneration)
    {
    }
    void Begin(const ReportContext& c) override
    {
        // The comma after the header is valid because End always writes further members.
        out_.Write("{\n" + Members(JsonHeader(c)) + ",\n");
        if (perGeneration_)
            out_.Write("  \"per_generation\": [");
    }
    bool Take(
        std::uint64_t run, std::uint64_t, std::int64_t generation, const RunStatistics& s) override
    {
        Json row = Json::object();
        row["run"] = run;
        row["generation"] = generation;
        row.update(JsonStatistics(s));
        // The separator goes before the row, so the last row has no comma after it and the writer
        // need not know which one is last.
        out_.Write((rows_++ == 0 ? "\n    " : ",\n    ") + row.dump());
        return !out_.Failed();
    }
    void End(const ReportContext& c, const std::vector<RunResult>& runs) override
    {
        // Without rows the bracket closes on the line that opened it, giving an empty array;
        // otherwise it gets a line of its own.
        if (perGeneration_)
            out_.Write(rows_ == 0 ? "],\n" : "\n  ],\n");
        out_.Write(Members(JsonSummary(c, runs)) + "\n}\n");
    }

private:
    bool perGeneration_;
    std::uint64_t rows_ = 0;
};

// Writes a single table, with either a row per generation or a row per run. Begin writes the
// header for the first kind, and CsvRunRows brings its own for the second.
class CsvReportWriter final : public Report
{
public:
    CsvReportWriter(CheckedOutput& out, bool perGeneration)
        : Report(out), perGeneration_(perGeneration)
    {
    }
    void Begin(const ReportContext& c) override
    {
        out_.Write(CsvComments(c));
        if (perGeneration_)
            out_.Write("run,seed,generation,saturated" + CsvNames() + "\n");
    }
    bool Take(std::uint64_t run, std::uint64_t seed, std::int64_t generation,
        const RunStatistics& s) override
    {
        // Here "saturated" is judged from this row's counters, whereas the per-run table takes it
        // from `saturatedAt`.
        out_.Write(Format("%" PRIu64 ",%" PRIu64 ",%" PRId64 ",%s", run, seed, generation,
                       TrueOrFalse(AnyCounterSaturated(s)))
            + CsvStatistics(s) + "\n");
        return !out_.Failed();
    }
    void End(const ReportContext& c, const std::vector<RunResult>& runs) override
    {
        if (!perGeneration_)
            out_.Write(CsvRunRows(runs));
        out_.Write(CsvPartialComment(c));
    }

private:
    bool perGeneration_;
};

} // namespace

// The writer keeps a reference to `out`, which must outlive it. Text leaves the switch and is
// served by the last return, as is a value outside the enumeration; it has no per-generation form.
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

std::string TextReport(const ReportContext& c, const std::vector<RunResult>& runs)
{
    std::string out = "zelcalc-sim report\n";
    out += "version:      " + c.version + "\n";
    out += Format("seed:         %" PRIu64 "%s\n", c.seed,
        c.seedFromClock ? " (from the clock; repeat with --seed)" : "");
    // These are the generations asked for; the two totals below are summed from the results, so a
    // partial study shows smaller figures there.
    out += Format("runs:         %zu x %" PRIu64 " generations (run r uses seed %" PRIu64 " + r)\n",
        runs.size(), c.generationsPerRun, c.seed);
    out += Format("generations:  %" PRId64 " simulated\n", Total(runs, &RunResult::generations));
    out += Format("events:       %" PRId64 " simulated\n", Total(runs, &RunResult::events));
    if (c.partial)
        out += "PARTIAL: " + PartialNote(c) + "; figures cover the generations above\n";
    out += "\n" + TextRatios(runs) + SaturationWarnings(runs);
    return out;
}

// The same layout as the JSON writer gives without per-generation rows, so a change to one must be
// made in the other.
std::string JsonReport(const ReportContext& c, const std::vector<RunResult>& runs)
{
    return "{\n" + Members(JsonHeader(c)) + ",\n" + Members(JsonSummary(c, runs)) + "\n}\n";
}

std::string CsvReport(const ReportContext& c, const std::vector<RunResult>& runs)
{
    return CsvComments(c) + CsvRunRows(runs) + CsvPartialComment(c);
}
