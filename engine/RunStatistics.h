#pragma once

#include <cstdint>

#include "Types.h"

class ZELcalculations;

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
};

// CalcPassage for tick t with the statistics of `stats`.
void CalcPassage(ZELcalculations& calc, const Tick& t, RunStatistics& stats);
