// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "RandomSource.h"
#include "RunStatistics.h"
#include "TimelineSurface.h"
#include "Types.h"

// The calculation engine: one generation's population of 50 timelines, the
// evaluation of its ticks (events, passages, statistics), carry-over into the
// next generation, the noetic groups and the drawing of the chart.
//
// This is the reference implementation of the model: each operation is
// written as plainly as its rule reads, for a reader checking the rule, not
// for speed.
//
// Members are public: the window and the tools read the engine's working
// state after each call. Every operation takes its arguments by reference,
// the caller's own variables being read and updated in place.
class ZELcalculations
{
public:
    ZELcalculations(RandomSource& random, TimelineSurface& surface);

    // Population of the current generation.
    PerTimeline<Tick> Birth {};
    PerTimeline<Tick> Death {};
    // Classification of the tick last given to SeparateLandDarrays.
    PerTimeline<Tick> LBirth {};
    PerTimeline<Tick> LDeath {};
    PerTimeline<Tick> DBirth {};
    PerTimeline<Tick> DDeath {};
    // Death tick of each timeline passing at the current event.
    PerTimeline<Tick> Passing {};
    // Timelines taken into the next generation, shifted back by 600 ticks.
    PerTimeline<Tick> CarryBirth {};
    PerTimeline<Tick> CarryDeath {};
    Tick LatestBirth = 0;
    std::int32_t NewestIndex = 0;
    Tick LastBirth = 0;
    bool IsEvent = false;
    std::int32_t NumPassed = 0;
    // Chart pen.
    std::int32_t X1 = 0;
    std::int32_t Y1 = 0;
    std::int32_t X2 = 0;
    float Y2 = 0.0F;
    Colour LineColor = 0;
    // Chart mapping.
    std::int16_t XOffset = 0;
    std::int16_t YOffset = 0;
    std::int16_t XScale = 0;
    std::int16_t YScale = 0;
    // Noetic groups.
    PerTimeline<Colour> Palette {};
    PerTimeline<Colour> GroupColor {};
    PerTimeline<std::int32_t> MergeColors {};
    Colour NewGroupColor = 0;
    Colour OldGroupColor = 0;

    void DefineColors();
    void Create50TimeLines(bool& vGotCarryOver);
    void SeparateLandDarrays(const Tick& t);
    void CalcPassage(const Tick& t, std::int32_t& vNumEventsTotal, std::int32_t& vNumPassagesTotal,
        std::int32_t& vNumPassedTotal, float& vPassedAvg, std::int32_t& vUnitaryTotal,
        std::int32_t& vMergedTotal, float& vMergedRatioAvg, std::int32_t& vOrigPopulationTotal,
        std::int32_t& vReducedTotal, std::int32_t& vNumExNihiloTotal, float& vExNihiloPassageAvg,
        float& vNRpercentage, bool& vGotCarryOver);
    void CarryOver(bool& vGotCarryOver);
    void UpdateTimeline(const Tick& t);
    void DrawLine();
    void ClearTimeline();
    void UpdateNoeticGroups(const Tick& t);
    void DisplayNoeticGroups(const Tick& t);
    bool RemoveDuplicates();
    void DisplayResults(const Tick& t, std::string& strOutput);

private:
    void SetChartMapping();
    void DrawMark(Tick k, Colour colour);
    void DrawDot(Tick k, int row, Colour colour);

    RandomSource& random_;
    TimelineSurface& surface_;
};

// CalcPassage for tick t with the statistics held together in `stats`.
void CalcPassageWith(ZELcalculations& calc, const Tick& t, RunStatistics& stats);
