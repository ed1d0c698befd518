// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "ChartRaster.h"
#include "Convergence.h"
#include "Plot.h"

// The pictures as zelcalc-sim draws them, from a module of their own that it
// loads only when a picture is asked for: Qt's libraries then cost nothing to
// a study that draws none. Each function gives the bytes of the file, empty
// on failure; a fatal message of Qt's is told to `onFatal`, and the program
// then ends with status 1.
struct PlotFunctions
{
    std::string (*chartPng)(const ChartRaster& raster);
    std::string (*convergencePlot)(bool svg, const PlotInfo& info, const Convergence& convergence,
        void (*onFatal)(const char* message));
    std::string (*sweepPlot)(bool svg, const PlotInfo& info, const std::string& parameter,
        const std::vector<SweepPoint>& points, void (*onFatal)(const char* message));
};

// The module's one exported symbol, a function that returns its table.
inline constexpr const char* PlotFunctionsSymbol = "zelcalc_plot_functions";
extern "C" const PlotFunctions* zelcalc_plot_functions();
