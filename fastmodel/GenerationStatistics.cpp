// SPDX-License-Identifier: GPL-3.0-or-later
#include "GenerationStatistics.h"

#include <limits>

#include "Rules.h"

// Adds the events of a generation to the run's counters and averages, by two routes. When
// CountsInBulk holds, AddGeneration adds the sums at once with plain additions. EventCounter needs
// no such test: Count takes one event at a time with saturating sums, and Finish, called after the
// last of them, does the divisions.
bool CountsInBulk(const RunStatistics& s, std::int32_t timelines)
{
    // A generation has at most one event per birth and one passing per
    // timeline, so a counter this far below its limit cannot reach it.
    const std::int32_t highest = std::numeric_limits<std::int32_t>::max() - timelines;
    // With 50 timelines highest is 2147483597, and a counter at exactly that value still fits:
    // adding 50 gives 2147483647 without overflow.
    const auto fits
        = [highest](std::int32_t counter) { return counter >= 0 && counter <= highest; };
    return fits(s.vNumEventsTotal) && fits(s.vNumPassagesTotal) && fits(s.vNumPassedTotal)
        && fits(s.vUnitaryTotal) && fits(s.vMergedTotal) && fits(s.vOrigPopulationTotal)
        && fits(s.vReducedTotal) && fits(s.vNumExNihiloTotal)
        && s.vNumEventsTotal >= s.vNumExNihiloTotal;
}

void AddGeneration(RunStatistics& s, const GenerationCounts& c)
{
    // Without an event no average is computed anew, so each keeps its value whatever the counters
    // hold.
    if (c.events == 0)
        return;
    s.vNumEventsTotal += c.events;
    s.vNumExNihiloTotal += c.exNihilo;
    s.vNumPassagesTotal += c.Passages();
    s.vNumPassedTotal += c.passed;
    s.vUnitaryTotal += c.unitary;
    s.vMergedTotal += c.Merged();
    s.vOrigPopulationTotal += c.passed;
    s.vReducedTotal += c.Reduced();
    if (c.Passages() > 0) {
        s.vPassedAvg = Quotient(s.vNumPassedTotal, s.vNumPassagesTotal);
        if (s.vUnitaryTotal > 0)
            s.vMergedRatioAvg = Quotient(s.vMergedTotal, s.vUnitaryTotal);
    }
    // Tests the run's totals: ex nihilo events alone still raise the numerator once an earlier
    // passage exists.
    if (s.vNumPassagesTotal > 0 && s.vNumEventsTotal != s.vNumExNihiloTotal)
        s.vExNihiloPassageAvg
            = Quotient(s.vNumExNihiloTotal, s.vNumEventsTotal - s.vNumExNihiloTotal);
    if (s.vOrigPopulationTotal > 0)
        s.vNRpercentage = Percentage(s.vReducedTotal, s.vOrigPopulationTotal);
}

void EventCounter::Count(RunStatistics& s, std::int32_t numPassed)
{
    // Adding 0 leaves a counter as it is, so the branches of CalcPassage
    // become amounts of 0 or 1.
    const bool exNihilo = numPassed == 0;
    AddSaturating(s.vNumEventsTotal, 1);
    AddSaturating(s.vNumExNihiloTotal, exNihilo);
    AddSaturating(s.vNumPassagesTotal, !exNihilo);
    AddSaturating(s.vNumPassedTotal, numPassed);
    if (!exNihilo)
        passedAvg_ = {s.vNumPassedTotal, s.vNumPassagesTotal};
    AddSaturating(s.vUnitaryTotal, numPassed == 1);
    // Three passing add 3 here and 2 to vReducedTotal; a single one adds 0 to both and 1 to
    // vUnitaryTotal.
    AddSaturating(s.vMergedTotal, numPassed >= 2 ? numPassed : 0);
    if (!exNihilo && s.vUnitaryTotal > 0)
        mergedRatioAvg_ = {s.vMergedTotal, s.vUnitaryTotal};
    AddSaturating(s.vOrigPopulationTotal, numPassed);
    AddSaturating(s.vReducedTotal, exNihilo ? 0 : numPassed - 1);
    // Once vNumEventsTotal stops at its limit, vNumExNihiloTotal can catch up with it, so earlier
    // passages alone do not rule out a zero divisor.
    if (s.vNumPassagesTotal > 0 && s.vNumEventsTotal != s.vNumExNihiloTotal)
        exNihiloPassageAvg_ = {s.vNumExNihiloTotal, s.vNumEventsTotal - s.vNumExNihiloTotal};
    if (s.vOrigPopulationTotal > 0)
        nrPercentage_ = {s.vReducedTotal, s.vOrigPopulationTotal};
}

void EventCounter::Finish(RunStatistics& s)
{
    // The reset at the end keeps these operands from being divided again after a later generation.
    if (passedAvg_.denominator != 0)
        s.vPassedAvg = Quotient(passedAvg_.numerator, passedAvg_.denominator);
    if (mergedRatioAvg_.denominator != 0)
        s.vMergedRatioAvg = Quotient(mergedRatioAvg_.numerator, mergedRatioAvg_.denominator);
    if (exNihiloPassageAvg_.denominator != 0)
        s.vExNihiloPassageAvg
            = Quotient(exNihiloPassageAvg_.numerator, exNihiloPassageAvg_.denominator);
    if (nrPercentage_.denominator != 0)
        s.vNRpercentage = Percentage(nrPercentage_.numerator, nrPercentage_.denominator);
    *this = EventCounter();
}
