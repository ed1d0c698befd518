/*
 * Passes a run's statistics to the engine by reference, so they accumulate in place, and tells
 * when a counter has reached its limit.
 */
#include "RunStatistics.h"

#include <algorithm>
#include <limits>

#include "ZELcalculations.h"

bool AnyCounterSaturated(const RunStatistics& s)
{
    // Counters stop at the largest value, so equality detects saturation; fields without a counter
    // are skipped.
    return std::any_of(StatisticFields.begin(), StatisticFields.end(), [&](const auto& field) {
        return field.count != nullptr && s.*field.count == std::numeric_limits<std::int32_t>::max();
    });
}

void CalcPassage(ZELcalculations& calc, const Tick& t, RunStatistics& s)
{
    calc.CalcPassage(t, s.vNumEventsTotal, s.vNumPassagesTotal, s.vNumPassedTotal, s.vPassedAvg,
        s.vUnitaryTotal, s.vMergedTotal, s.vMergedRatioAvg, s.vOrigPopulationTotal, s.vReducedTotal,
        s.vNumExNihiloTotal, s.vExNihiloPassageAvg, s.vNRpercentage, s.vGotCarryOver);
}
