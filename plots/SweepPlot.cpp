// SPDX-License-Identifier: GPL-3.0-or-later
// The three ratios against the parameter a study sweeps.
#include <algorithm>
#include <cmath>

#include "Plot.h"
#include "PlotCanvas.h"
#include "Ratios.h"

using namespace plot;

namespace {

// The swept values across the panels, on a logarithmic axis where they span
// two decades or more, with a margin at both ends; values that are not
// finite are left out.
struct ParameterAxis
{
    // When set, low and high are base-10 exponents instead of parameter values, so XOf and Ticks
    // take a logarithm before comparing anything with them.
    bool logarithmic;
    double low, high;

    // Clamps each finite value to what the axis can hold, chooses the scale from the extremes,
    // then adds the margin in the units of that scale.
    static ParameterAxis For(const std::vector<SweepPoint>& points)
    {
        // The range starts inside out, so the first finite value sets both ends, and low > high
        // afterwards means there was none.
        double low = LargestOnAxis, high = -LargestOnAxis;
        for (const SweepPoint& p : points) {
            if (std::isfinite(p.value)) {
                low = std::min(low, std::max(p.value, -LargestOnAxis));
                high = std::max(high, std::min(p.value, LargestOnAxis));
            }
        }
        // Without a finite value the axis is linear around zero, from -0.05 to 0.05.
        if (low > high)
            low = high = 0.0;
        // low > 0 is tested first, since neither the quotient nor the logarithm works at zero or
        // below. Values from 10 to 1000 give 100 and a logarithmic axis; 10 to 999 stays linear.
        const bool logarithmic = low > 0 && high / low >= 100;
        const auto at = [logarithmic](double v) { return logarithmic ? std::log10(v) : v; };
        // The minimum span gives a single swept value an axis with some width, which XOf divides
        // by. For 10 to 1000 the exponents are 1 and 3, the span 2 and the axis 0.9 to 3.1.
        const double span = std::max(at(high) - at(low), logarithmic ? 0.2 : 1.0);
        return {logarithmic, at(low) - span * 0.05, at(high) + span * 0.05};
    }
    // Maps low to the left edge of the panels and high to the right one. On a logarithmic axis the
    // value must be positive.
    double XOf(double value) const
    {
        const double v = logarithmic ? std::log10(value) : value;
        return Left + (v - low) / (high - low) * (Width - Left - Right);
    }
};

// The axis's ticks: decades (and their 2 and 5) on a logarithmic axis, nice
// steps on a linear one.
std::vector<double> Ticks(const ParameterAxis& x)
{
    std::vector<double> ticks;
    if (x.logarithmic) {
        // Decades cut by either end are tried too, and the test inside drops the ticks beyond the
        // axis: 0.9 to 3.1 tries powers 0 to 4 and keeps 10, 20, 50 and so on up to 1000.
        for (int power = static_cast<int>(std::floor(x.low));
             power <= static_cast<int>(std::ceil(x.high)); ++power) {
            for (const double m : {1.0, 2.0, 5.0}) {
                const double v = m * std::pow(10.0, power);
                if (std::log10(v) >= x.low && std::log10(v) <= x.high)
                    ticks.push_back(v);
            }
        }
        return ticks;
    }
    const double step = NiceStep(x.high - x.low, 8);
    // Ticks are whole multiples of the step, each computed by one multiplication, so rounding
    // errors do not add up along the axis.
    const double first = std::ceil(x.low / step);
    for (int n = 0; n < MostTicks && (first + n) * step <= x.high; ++n)
        ticks.push_back((first + n) * step);
    return ticks;
}

void DrawParameterGrid(Canvas& canvas, const ParameterAxis& x, const YAxis& y)
{
    const double bottom = y.top + PanelHeight;
    for (const double v : Ticks(x)) {
        canvas.Line(x.XOf(v), y.top, x.XOf(v), bottom, Grid, 1, false);
        canvas.Text(x.XOf(v), bottom + 20, Number(v), 14, false, 1, Ink);
    }
}

YAxis SweepRange(std::size_t k, const std::vector<SweepPoint>& points)
{
    // Starting from the theoretical value keeps its line inside the panel, even when no point has
    // a mean.
    double low = Ratios[k].theory, high = low;
    for (const SweepPoint& p : points) {
        const Interval& i = p.ratios[k];
        if (i.count == 0)
            continue;
        // The bounds count only when there is an interval; otherwise the mean takes their place.
        low = std::min({low, i.mean, i.hasInterval ? i.low : i.mean});
        high = std::max({high, i.mean, i.hasInterval ? i.high : i.mean});
    }
    return RangeWithMargin(PanelTop(k), low, high, Ratios[k].theory);
}

// Each point's mean as a dot, its interval as a bar with caps, the means
// joined by a thin line.
void DrawPoints(Canvas& canvas, std::size_t k, const ParameterAxis& x, const YAxis& y,
    const std::vector<SweepPoint>& points)
{
    Points means;
    for (const SweepPoint& p : points) {
        const Interval& i = p.ratios[k];
        if (i.count == 0)
            continue;
        const double px = x.XOf(p.value);
        if (i.hasInterval) {
            canvas.Line(px, y.YOf(i.low), px, y.YOf(i.high), Mean, 1.5, false);
            canvas.Line(px - 4, y.YOf(i.low), px + 4, y.YOf(i.low), Mean, 1.5, false);
            canvas.Line(px - 4, y.YOf(i.high), px + 4, y.YOf(i.high), Mean, 1.5, false);
        }
        means.emplace_back(px, y.YOf(i.mean));
    }
    // A point without a mean was skipped above, so the line joins its neighbours directly. The
    // dots come last to lie on top of line and bars.
    if (means.size() >= 2)
        canvas.Polyline(means, EachRun, 1.0);
    for (const auto& [px, py] : means)
        canvas.Dot(px, py, 3.5, Mean);
}

} // namespace

std::string SweepPlotBytes(bool svg, const PlotInfo& info, const std::string& parameter,
    const std::vector<SweepPoint>& points)
{
    return PictureBytes(svg, [&](Canvas& canvas) {
        DrawTitle(canvas,
            "zelcalc-sim: the three ratios against --" + parameter + ", " + info.title,
            info.partial);
        DrawLegend(canvas,
            {{"mean of the runs at a point, with its 95 % confidence interval",
                 [&canvas](double at, double mid) {
                     canvas.Line(at + 13, mid - 7, at + 13, mid + 7, Mean, 1.5, false);
                     canvas.Dot(at + 13, mid, 3.5, Mean);
                 }},
                {"theoretical value", [&canvas](double at, double mid) {
                     canvas.Line(at, mid, at + 26, mid, Theory, 2, true);
                 }}});
        if (points.empty())
            return;
        // One horizontal axis serves all the panels, so a point stands at the same place in each,
        // while every ratio gets its own vertical range.
        const ParameterAxis x = ParameterAxis::For(points);
        for (std::size_t k = 0; k < std::size(Ratios); ++k) {
            const YAxis y = SweepRange(k, points);
            DrawPanelFrame(canvas, y, k);
            DrawParameterGrid(canvas, x, y);
            DrawPoints(canvas, k, x, y, points);
            DrawTheory(canvas, y, k, Ratios[k].theory);
        }
        canvas.Text(Left + (Width - Left - Right) / 2.0, Height - 18,
            "--" + parameter + (x.logarithmic ? " (logarithmic scale)" : ""), 16, false, 1, Ink);
    });
}
