// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlotModule.h"

#include "Chart.h"
#include "OffscreenGui.h"

namespace {

// Hands out a table of drawing functions; those for the plots keep Qt's application alive just
// while they make one picture.
std::string ConvergencePlot(bool svg, const PlotInfo& info, const Convergence& convergence,
    void (*onFatal)(const char* message))
{
    const OffscreenGui gui(onFatal);
    return ConvergencePlotBytes(svg, info, convergence);
}

std::string SweepPlot(bool svg, const PlotInfo& info, const std::string& parameter,
    const std::vector<SweepPoint>& points, void (*onFatal)(const char* message))
{
    const OffscreenGui gui(onFatal);
    return SweepPlotBytes(svg, info, parameter, points);
}

// In the order of the fields of PlotFunctions. The chart only encodes finished pixels, so it goes
// in without an OffscreenGui.
constexpr PlotFunctions Functions {ChartPngBytes, ConvergencePlot, SweepPlot};

} // namespace

extern "C" __attribute__((visibility("default"))) const PlotFunctions* zelcalc_plot_functions()
{
    return &Functions;
}
