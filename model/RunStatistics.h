// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "Types.h"

// The twelve statistics of a run and the carry-over flag, in the order in
// which CalcPassage takes them. A run start resets them all to zero.
struct RunStatistics
{
    std::int32_t vNumEventsTotal = 0;
    std::int32_t vNumPassagesTotal = 0;
    std::int32_t vNumPassedTotal = 0;
    float vPassedAvg = 0.0F;
    std::int32_t vUnitaryTotal = 0;
    std::int32_t vMergedTotal = 0;
    float vMergedRatioAvg = 0.0F;
    std::int32_t vOrigPopulationTotal = 0;
    std::int32_t vReducedTotal = 0;
    std::int32_t vNumExNihiloTotal = 0;
    float vExNihiloPassageAvg = 0.0F;
    float vNRpercentage = 0.0F;
    bool vGotCarryOver = false;

    bool operator==(const RunStatistics&) const = default;
};

// One of the twelve statistics: a counter or a single-precision average. An
// average is computed at an event only once the counter that guards it is
// above zero, and holds its initial 0 until then.
struct StatisticField
{
    const char* name;
    std::int32_t RunStatistics::*count = nullptr; // set for a counter
    float RunStatistics::*average = nullptr; // set for an average
    std::int32_t RunStatistics::*guard = nullptr; // for an average
};

// The twelve statistics in CalcPassage's parameter order.
inline constexpr std::array<StatisticField, 12> StatisticFields = {{
    {"vNumEventsTotal", &RunStatistics::vNumEventsTotal},
    {"vNumPassagesTotal", &RunStatistics::vNumPassagesTotal},
    {"vNumPassedTotal", &RunStatistics::vNumPassedTotal},
    {"vPassedAvg", nullptr, &RunStatistics::vPassedAvg, &RunStatistics::vNumPassagesTotal},
    {"vUnitaryTotal", &RunStatistics::vUnitaryTotal},
    {"vMergedTotal", &RunStatistics::vMergedTotal},
    {"vMergedRatioAvg", nullptr, &RunStatistics::vMergedRatioAvg, &RunStatistics::vUnitaryTotal},
    {"vOrigPopulationTotal", &RunStatistics::vOrigPopulationTotal},
    {"vReducedTotal", &RunStatistics::vReducedTotal},
    {"vNumExNihiloTotal", &RunStatistics::vNumExNihiloTotal},
    {"vExNihiloPassageAvg", nullptr, &RunStatistics::vExNihiloPassageAvg,
        &RunStatistics::vNumPassagesTotal},
    {"vNRpercentage", nullptr, &RunStatistics::vNRpercentage, &RunStatistics::vOrigPopulationTotal},
}};

// Whether the statistic holds a computed value: always for a counter, for an
// average once its guard has let it be computed (the counters of a run only
// grow from zero).
inline bool IsComputed(const StatisticField& field, const RunStatistics& s)
{
    return field.guard == nullptr || s.*field.guard > 0;
}

// Whether any counter stands at the largest 32-bit value, where it stops.
// Asked after every generation of a run: here, so that it is inlined there.
inline bool AnyCounterSaturated(const RunStatistics& s)
{
    bool saturated = false;
    for (const StatisticField& field : StatisticFields) {
        if (field.count != nullptr)
            saturated |= s.*field.count == std::numeric_limits<std::int32_t>::max();
    }
    return saturated;
}
