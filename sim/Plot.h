#pragma once

#include <string>
#include <vector>

#include "Batch.h"

struct PlotInfo
{
    std::uint64_t seed = 0;
    std::uint64_t generationsPerRun = 0;
};

// The three ratios over the generations (logarithmic axis), one panel each,
// with the theoretical value as a dashed line. PNG (needs a QGuiApplication)
// or SVG by the file's ending; writes to `path` as given. False on failure.
bool WritePlot(
    const std::string& path, bool svg, const PlotInfo& info, const std::vector<RunResult>& runs);
