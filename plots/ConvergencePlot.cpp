// SPDX-License-Identifier: GPL-3.0-or-later
// The three ratios over the generations of a study's runs.
#include <algorithm>
#include <cmath>

#include "Plot.h"
#include "PlotCanvas.h"
#include "Ratios.h"

using namespace plot;

namespace {

// Draws a page of three panels, each showing one ratio against the generation on a logarithmic
// axis. ConvergencePlotBytes takes the means once and derives the generation axis from the last of
// them. For each panel it then fixes the range of values, which everything drawn there needs, and
// draws the frame, the decades, the single runs, the mean and the theory, in this order, so that
// later parts lie on top of earlier ones.
std::string GenerationLabel(double g)
{
    if (g >= 1e6)
        return Number(g / 1e6) + "M";
    if (g >= 1e3)
        return Number(g / 1e3) + "k";
    return Number(g);
}

// The generations the plot spans, on a logarithmic axis of a decade or more.
struct GenerationAxis
{
    double decades;
    double XOf(double generation) const
    {
        // Generation 1 lies at the left margin, as its logarithm is 0. With 3 decades over the
        // 1080 units between the margins, generation 100 lies at 90 + 2 / 3 * 1080 = 810.
        return Left + std::log10(generation) / decades * (Width - Left - Right);
    }
};

// The range of a panel: the theory and the values from generation 10 on (the
// first few generations swing widely).
YAxis PanelRange(std::size_t k, const Convergence& c, const std::vector<Convergence::Point>& means,
    std::int64_t last)
{
    const Ratio& ratio = Ratios[k];
    double low = ratio.theory, high = ratio.theory;
    const auto include = [&](std::int64_t generation, double value) {
        // With a last generation of 500, values count from generation 10 on; with a last one of 6,
        // only those of generation 6 do, so that a short study still sets the range.
        if (generation >= std::min<std::int64_t>(10, last)) {
            // A NaN changes neither bound, as every comparison with it is false.
            low = std::min(low, value);
            high = std::max(high, value);
        }
    };
    for (const auto& run : c.DrawnRuns()) {
        for (const Sample& s : run) {
            if (IsComputed(ratio, s.statistics))
                include(s.generation, static_cast<double>(s.statistics.*ratio.value));
        }
    }
    for (const Convergence::Point& p : means) {
        const Interval& i = p.ratio[k];
        if (i.hasInterval) {
            // Both ends of the interval count, so that the band fits in the panel and not just the
            // mean.
            include(p.generation, i.low);
            include(p.generation, i.high);
        } else if (i.count > 0) {
            include(p.generation, i.mean);
        }
    }
    return RangeWithMargin(PanelTop(k), low, high, ratio.theory);
}

void DrawDecades(Canvas& canvas, const GenerationAxis& x, const YAxis& y)
{
    const double bottom = y.top + PanelHeight;
    // The factor makes up for rounding: 10 to the power of log10(1000) may come out just below
    // 1000, and the line at 1000 would then be missing.
    const double lastDecade = std::pow(10.0, x.decades) * 1.0001;
    for (int power = 0; std::pow(10.0, power) <= lastDecade; ++power) {
        const double decade = std::pow(10.0, power);
        canvas.Line(x.XOf(decade), y.top, x.XOf(decade), bottom, Grid, 1, false);
        canvas.Text(x.XOf(decade), bottom + 20, GenerationLabel(decade), 14, false, 1, Ink);
    }
}

// A series as a line, or as dots where it has too few points for one.
void DrawSeries(Canvas& canvas, const Points& points, Colour3 colour, double width)
{
    // A line needs two points; a single one would leave nothing to see.
    if (points.size() < 2) {
        for (const auto& [x, y] : points)
            canvas.Dot(x, y, width + 2, colour);
        return;
    }
    canvas.Polyline(points, colour, width);
}

void DrawRuns(
    Canvas& canvas, std::size_t k, const GenerationAxis& x, const YAxis& y, const Convergence& c)
{
    const Ratio& ratio = Ratios[k];
    for (const auto& run : c.DrawnRuns()) {
        Points points;
        for (const Sample& s : run) {
            // A sample without this ratio is left out, and the line joins its neighbours directly.
            if (IsComputed(ratio, s.statistics))
                points.emplace_back(x.XOf(static_cast<double>(s.generation)),
                    y.YOf(static_cast<double>(s.statistics.*ratio.value)));
        }
        DrawSeries(canvas, points, EachRun, 1.0);
    }
}

void DrawMean(Canvas& canvas, std::size_t k, const GenerationAxis& x, const YAxis& y,
    const std::vector<Convergence::Point>& means, bool severalRuns)
{
    Points mean, upper, lower;
    for (const Convergence::Point& p : means) {
        const Interval& i = p.ratio[k];
        const double px = x.XOf(static_cast<double>(p.generation));
        if (i.count > 0)
            mean.emplace_back(px, y.YOf(i.mean));
        if (i.hasInterval) {
            upper.emplace_back(px, y.YOf(i.high));
            lower.emplace_back(px, y.YOf(i.low));
        }
    }
    if (upper.size() >= 2) {
        Points band = upper;
        // Out along the upper bounds and back along the lower ones, last first. With both in the
        // same order the outline would cross itself.
        band.insert(band.end(), lower.rbegin(), lower.rend());
        // Painted before the mean, so that the band does not tint its line.
        canvas.Polygon(band, Band, BandOpacity);
    }
    DrawSeries(canvas, mean, Mean, 2.0);
    if (!mean.empty()) {
        const Convergence::Point& last = means.back();
        canvas.Text(Width - Right - 6, y.top + 22,
            (severalRuns ? "mean after generation " : "after generation ")
                + std::to_string(last.generation) + ": " + Number(last.ratio[k].mean)
                + Panels[k].unit,
            15, false, 2, Ink);
    }
}

void DrawConvergenceLegend(Canvas& canvas, const Convergence& c)
{
    std::vector<std::pair<std::string, std::function<void(double, double)>>> entries;
    const auto line = [&canvas](Colour3 colour, double width, bool dashed) {
        // The inner function runs after the outer one has returned, so it holds copies of the
        // colour, width and dashing. The canvas can be held by reference, as DrawLegend calls the
        // samples while it still exists.
        return [&canvas, colour, width, dashed](double at, double mid) {
            canvas.Line(at, mid, at + 26, mid, colour, width, dashed);
        };
    };
    if (c.Runs() > 1) {
        entries.emplace_back("each run (the first " + std::to_string(c.DrawnRuns().size()) + ")",
            line(EachRun, 1.5, false));
        entries.emplace_back(
            "mean of " + std::to_string(c.Runs()) + " runs", line(Mean, 2.5, false));
        entries.emplace_back("95 % confidence interval", [&canvas](double at, double mid) {
            canvas.Polygon({{at, mid - 6}, {at + 26, mid - 6}, {at + 26, mid + 6}, {at, mid + 6}},
                Band, BandOpacity);
        });
    } else {
        entries.emplace_back("the run", line(Mean, 2.5, false));
    }
    entries.emplace_back("theoretical value", line(Theory, 2, true));
    DrawLegend(canvas, entries);
}

} // namespace

std::string ConvergencePlotBytes(bool svg, const PlotInfo& info, const Convergence& c)
{
    return PictureBytes(svg, [&](Canvas& canvas) {
        const std::vector<Convergence::Point> means = c.Means();
        const std::int64_t last = means.empty() ? 1 : means.back().generation;
        // At least 10 and so at least one decade: a last generation of 1 would give 0 decades, by
        // which XOf divides.
        const GenerationAxis x {std::log10(static_cast<double>(std::max<std::int64_t>(last, 10)))};
        DrawTitle(
            canvas, "zelcalc-sim: convergence of the three ratios, " + info.title, info.partial);
        DrawConvergenceLegend(canvas, c);
        for (std::size_t k = 0; k < std::size(Ratios); ++k) {
            const YAxis y = PanelRange(k, c, means, last);
            DrawPanelFrame(canvas, y, k);
            DrawDecades(canvas, x, y);
            // A single run is drawn once, as the mean; the legend makes the same distinction and
            // calls that line "the run".
            if (c.Runs() > 1)
                DrawRuns(canvas, k, x, y, c);
            DrawMean(canvas, k, x, y, means, c.Runs() > 1);
            DrawTheory(canvas, y, k, Ratios[k].theory);
        }
        canvas.Text(Left + (Width - Left - Right) / 2.0, Height - 18,
            "generation (logarithmic scale); values beyond a panel are drawn at its edge", 16,
            false, 1, Ink);
    });
}
