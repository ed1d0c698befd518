#pragma once

#include <cstdint>
#include <string>

#include "Convergence.h"

struct PlotInfo
{
    std::uint64_t seed = 0;
    std::uint64_t generationsPerRun = 0;
    std::string partial; // why the runs are incomplete; empty when they are not
};

// The three ratios over the generations (logarithmic axis), one panel each:
// the first runs as faint lines, the mean across runs with its 95 % band, the
// theoretical value as a dashed line, and a legend. PNG (needs a
// QGuiApplication) or SVG, as asked; the file's bytes, or empty on failure.
std::string PlotBytes(bool svg, const PlotInfo& info, const Convergence& convergence);
