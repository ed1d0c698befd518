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

// The width of the ratio column: its widest caption and a space.
std::size_t CaptionWidth()
{
    std::size_t widest = 0;
    for (const Ratio& ratio : Ratios)
        widest = std::max(widest, RatioCaption(ratio).size());
    return widest + 1;
}

// One point: a line per ratio with its theory.
std::string TextRatios(const std::vector<PointSummary>& summaries, std::uint64_t runs)
{
    const PointSummary& s = summaries.front();
    const std::size_t width = CaptionWidth();
    std::string out;
    if (runs == 1) {
        out += fmt::format("{:<{}} {:<8} {}\n", "ratio", width, "theory", "run");
        for (std::size_t k = 0; k < std::size(Ratios); ++k) {
            const Interval& i = s.ratios[k];
            out += fmt::format("{:<{}} {:<8} {}\n", RatioCaption(Ratios[k]), width,
                Ratios[k].theoryText, MeanText(i));
        }
        return out;
    }
    out += fmt::format("{:<{}} {:<8} {:<12} {:<36} {:<10} {}\n", "ratio", width, "theory", "mean",
        "95% confidence interval (Student t)", "t", "p");
    for (std::size_t k = 0; k < std::size(Ratios); ++k) {
        const Interval& i = s.ratios[k];
        out += fmt::format("{:<{}} {:<8} {:<12} {:<36} {}\n", RatioCaption(Ratios[k]), width,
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

// What the list of the runs' generator seeds says of a replay. The window
// takes a run's generator seed (zelcalc --seed), not the study's, and runs
// only at its own sizes: a study with no point at them is promised no
// replay there.
std::string ReplayText(const std::vector<Point>& points)
{
    const ModelSizes window {};
    const auto atWindow = [&window](const Point& p) { return p.sizes == window; };
    const std::string sizes = fmt::format("{} timelines, range {} and {} ticks", window.timelines,
        window.freshTimes, window.ticksPerGeneration);
    std::string takes = "zelcalc --seed takes a run's generator seed, not the study's "
                        "seed, and replays that run in the window";
    if (std::all_of(points.begin(), points.end(), atWindow))
        return takes;
    if (std::any_of(points.begin(), points.end(), atWindow))
        return takes + " at the points of " + sizes;
    return "zelcalc-sim --generator-seed replays a run; the window cannot, as it runs only "
        + sizes;
}

// Each run's generator seed, once (a run has the same seed at every point),
// four to a line.
std::string TextRunSeeds(const ReportContext& c, const std::vector<RunResult>& runs)
{
    std::map<std::uint64_t, std::uint64_t> seeds;
    for (const RunResult& r : runs)
        seeds.emplace(r.id.run, r.id.seed);
    std::string out = "\nrun = generator seed (" + ReplayText(c.points) + "):";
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
    return c.experiment.generatorSeed ? out : out + TextRunSeeds(c, runs);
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
