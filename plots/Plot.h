// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Convergence.h"
#include "Interval.h"

// The plots of the three ratios, one panel each with the theoretical value
// as a dashed line and a legend, as the bytes of an SVG or PNG file (both
// need a QGuiApplication, for the fonts); empty on failure.

struct PlotInfo
{
    std::string title; // what the study is
    std::string partial; // why the runs are incomplete; empty when they are not
};

// Over the generations (logarithmic axis): the first runs as faint lines, the
// mean across runs with its 95 % band.
std::string ConvergencePlotBytes(bool svg, const PlotInfo& info, const Convergence& convergence);

// A point of a sweep: the swept parameter's value and each ratio across the
// point's runs.
struct SweepPoint
{
    double value = 0.0;
    std::array<Interval, 3> ratios;
};

// Against the swept parameter (a logarithmic axis where its values span
// decades): each point's mean with its 95 % interval as a bar.
std::string SweepPlotBytes(bool svg, const PlotInfo& info, const std::string& parameter,
    const std::vector<SweepPoint>& points);
