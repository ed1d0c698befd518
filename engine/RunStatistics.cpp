#include "RunStatistics.h"

#include "ZELcalculations.h"

void CalcPassage(ZELcalculations& calc, const Tick& t, RunStatistics& s)
{
    calc.CalcPassage(t, s.vNumEventsTotal, s.vNumPassagesTotal, s.vNumPassedTotal, s.vPassedAvg,
        s.vUnitaryTotal, s.vMergedTotal, s.vMergedRatioAvg, s.vOrigPopulationTotal, s.vReducedTotal,
        s.vNumExNihiloTotal, s.vExNihiloPassageAvg, s.vNRpercentage, s.vGotCarryOver);
}
