// SPDX-License-Identifier: GPL-3.0-or-later
// The text report: the study's header, a table of the ratios (per point of a
// sweep), the warnings and the run seeds, written at the end.
#include <algorithm>
#include <fmt/format.h>
#include <map>

#include "ReportParts.h"
#include "ReportWriters.h"
#include "SweepValues.h"

namespace {

using report::EventlessWarnings;
using report::MissingText;
using report::PartialNote;
using report::RatioCaption;
using report::SaturationWarnings;
using report::ShardText;
using report::StoppingText;
using report::Total;

constexpr const char* NotComputed = "- - -";

std::string TextHeader(const ReportContext& c, const std::vector<RunResult>& runs)
{
    const Experiment& e = c.experiment;
    std::string out = "zelcalc-sim report\nversion:      " + c.version + "\n";
    out += "command:      " + c.command + "\n";
    if (e.generatorSeed) {
        out += fmt::format("generator seed: {}\n", *e.generatorSeed);
    } else {
        out += fmt::format("seed:         {}{}\n", e.seed,
            e.seedFromClock ? " (from the clock; repeat with --seed)" : "");
    }
    const std::string generations = ValuesText(e.generations);
    out += fmt::format("runs:         {} x {} generations{}\n",
        c.stopping ? c.stopping->runs : e.runs, generations,
        c.points.size() > 1 ? " at each point" : "");
    if (c.shard)
        out += "shard:        " + ShardText(c) + "\n";
    if (c.stopping)
        out += "stopping:     " + StoppingText(c) + "\n";
    if (!c.missing.empty())
        out += "missing:      " + MissingText(c) + "\n";
    if (c.points.size() > 1)
        out += fmt::format("points:       {}\n", c.points.size());
    out += fmt::format("generations:  {} simulated\n", Total(runs, &RunResult::generations));
    out += fmt::format("events:       {} simulated\n", Total(runs, &RunResult::events));
    if (c.partial)
        out += "PARTIAL: " + PartialNote(c) + "; figures cover the generations above\n";
    return out + "\n";
}

std::string TextInterval(const Interval& i)
{
    return i.hasInterval ? fmt::format("[{:.6f}, {:.6f}]", i.low, i.high) : NotComputed;
}

std::string MeanText(const Interval& i)
{
    return i.count > 0 ? fmt::format("{:.6f}", i.mean) : std::string(NotComputed);
}

std::string TextTest(const Interval& i)
{
    return i.hasTest ? fmt::format("{:<10.3f} {:.3g}", i.t, i.pValue)
                     : fmt::format("{:<10} {}", NotComputed, NotComputed);
}

// One point: a line per ratio with its theory.
std::string TextRatios(const std::vector<PointSummary>& summaries, std::uint64_t runs)
{
    const PointSummary& s = summaries.front();
    std::string out;
    if (runs == 1) {
        out += fmt::format("{:<40} {:<8} {}\n", "ratio", "theory", "run");
        for (std::size_t k = 0; k < std::size(Ratios); ++k) {
            const Interval& i = s.ratios[k];
            out += fmt::format(
                "{:<40} {:<8} {}\n", RatioCaption(Ratios[k]), Ratios[k].theoryText, MeanText(i));
        }
        return out;
    }
    out += fmt::format("{:<40} {:<8} {:<12} {:<36} {:<10} {}\n", "ratio", "theory", "mean",
        "95% confidence interval (Student t)", "t", "p");
    for (std::size_t k = 0; k < std::size(Ratios); ++k) {
        const Interval& i = s.ratios[k];
        out += fmt::format("{:<40} {:<8} {:<12} {:<36} {}\n", RatioCaption(Ratios[k]),
            Ratios[k].theoryText, MeanText(i), TextInterval(i), TextTest(i));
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
            out += fmt::format("{:<12}", name);
        out += fmt::format(
            "{:<6} {:<12} {:<28} {:<10} {}\n", "runs", "mean", "95% interval", "t", "p");
        for (std::size_t p = 0; p < c.points.size(); ++p) {
            for (const std::string& name : c.swept)
                out += fmt::format("{:<12}", ValueAt(c.points[p], name));
            const Interval& i = summaries[p].ratios[k];
            out += fmt::format(
                "{:<6} {:<12} {:<28} {}\n", i.count, MeanText(i), TextInterval(i), TextTest(i));
        }
        out += "\n";
    }
    return out;
}

// Whether `values` hold `value`.
bool Holds(const std::vector<std::uint64_t>& values, std::uint64_t value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Each run's generator seed, once (a run has the same seed at every point),
// four to a line: with it the window replays the run, where the study has
// the window's sizes at all; a sweep says at which of its points.
std::string TextRunSeeds(const Experiment& e, const std::vector<RunResult>& runs)
{
    std::map<std::uint64_t, std::uint64_t> seeds;
    for (const RunResult& r : runs)
        seeds.emplace(r.id.run, r.id.seed);
    const bool windowSizes = Holds(e.timelines, NumTimelines) && Holds(e.range, FreshTimeRange)
        && Holds(e.ticks, TicksPerGeneration);
    const bool onlyWindowSizes
        = e.timelines.size() == 1 && e.range.size() == 1 && e.ticks.size() == 1;
    std::string out = "\nrun seeds";
    if (windowSizes && onlyWindowSizes)
        out += " (zelcalc --seed S replays a run in the window)";
    else if (windowSizes)
        out += fmt::format(" (zelcalc --seed S replays a run in the window, at timelines {}, range "
                           "{}, ticks {})",
            NumTimelines, FreshTimeRange, TicksPerGeneration);
    out += ":";
    std::size_t k = 0;
    for (const auto& [run, seed] : seeds) {
        out += fmt::format("{}{} = {}", k % 4 == 0 ? "\n" : ", ", run, seed);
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
    return c.experiment.generatorSeed ? out : out + TextRunSeeds(c.experiment, runs);
}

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

} // namespace

std::unique_ptr<Report> MakeTextReport(CheckedOutput& out)
{
    return std::make_unique<TextReportWriter>(out);
}
