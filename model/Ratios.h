// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RunStatistics.h"

// The three ratios the window shows beside their theoretical values.
struct Ratio
{
    const char* label; // as the window names it
    const char* name; // the statistic
    const char* theoryText; // as the window writes the theory
    double theory;
    float RunStatistics::*value;
    std::int32_t RunStatistics::*guard; // computed once this counter is above zero
};

inline constexpr Ratio Ratios[] = {
    {"merged : unitary", "vMergedRatioAvg", "3:1", 3.0, &RunStatistics::vMergedRatioAvg,
        &RunStatistics::vUnitaryTotal},
    {"ex nihilo : other passages", "vExNihiloPassageAvg", "1:1", 1.0,
        &RunStatistics::vExNihiloPassageAvg, &RunStatistics::vNumPassagesTotal},
    {"noetic reduction %", "vNRpercentage", "50%", 50.0, &RunStatistics::vNRpercentage,
        &RunStatistics::vOrigPopulationTotal},
};

inline bool IsComputed(const Ratio& ratio, const RunStatistics& s)
{
    return s.*ratio.guard > 0;
}
