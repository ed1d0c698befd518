// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZELcalculations.h"

#include <cmath>
#include <utility>
#include <vector>

#include "Palette.h"
#include "Rules.h"
#include "TickText.h"

// Every operation is written the way the rule reads: plain loops over the 50
// slots in ascending order, each test and each update in the order of the
// rule. The optimised implementation of the model lives elsewhere and is held
// equal to this one by a differential test.

namespace {

constexpr Colour MarkLive = MakeColour(60, 150, 200);
constexpr Colour MarkGroupView = MakeColour(180, 180, 80);
constexpr Colour PassageLine = MakeColour(255, 0, 0);

constexpr Tick HighestFreshTime = FreshTimeRange - 1;

Tick Nudge(Tick v)
{
    return ::Nudge(v, HighestFreshTime);
}

} // namespace

void CalcPassageWith(ZELcalculations& calc, const Tick& t, RunStatistics& s)
{
    calc.CalcPassage(t, s.vNumEventsTotal, s.vNumPassagesTotal, s.vNumPassedTotal, s.vPassedAvg,
        s.vUnitaryTotal, s.vMergedTotal, s.vMergedRatioAvg, s.vOrigPopulationTotal, s.vReducedTotal,
        s.vNumExNihiloTotal, s.vExNihiloPassageAvg, s.vNRpercentage, s.vGotCarryOver);
}

ZELcalculations::ZELcalculations(RandomSource& random, TimelineSurface& surface)
    : random_(random), surface_(surface)
{
}

void ZELcalculations::DefineColors()
{
    for (int i = 0; i < NumTimelines; ++i)
        Palette[i] = FoundingColours[i];
    for (int i = 0; i < NumTimelines; ++i)
        GroupColor[i] = White;
    for (int i = 0; i < NumTimelines; ++i)
        MergeColors[i] = EMPTY;
}

void ZELcalculations::Create50TimeLines(bool& vGotCarryOver)
{
    std::array<Tick, 2 * NumTimelines> RawTimes {};
    for (Tick& time : RawTimes)
        time = static_cast<Tick>(std::floor(random_.Next() * FreshTimeRange));

    for (int j = 0; j < NumTimelines; ++j) {
        Birth[j] = RawTimes[2 * j];
        Death[j] = RawTimes[2 * j + 1];
    }
    for (int i = 0; i < NumTimelines; ++i) {
        if (Death[i] < Birth[i])
            std::swap(Birth[i], Death[i]);
    }

    if (vGotCarryOver) {
        for (int i = 0; i < NumTimelines; ++i) {
            if (CarryBirth[i] != EMPTY) {
                Birth[i] = CarryBirth[i];
                Death[i] = CarryDeath[i];
            }
        }
        vGotCarryOver = false;
    }
}

void ZELcalculations::SeparateLandDarrays(const Tick& t)
{
    LBirth.fill(EMPTY);
    LDeath.fill(EMPTY);
    DBirth.fill(EMPTY);
    DDeath.fill(EMPTY);
    for (int i = 0; i < NumTimelines; ++i) {
        if (Birth[i] <= t && t < Death[i]) {
            LBirth[i] = Birth[i];
            LDeath[i] = Death[i];
        } else if (Death[i] <= t && Death[i] != EMPTY) {
            DBirth[i] = Birth[i];
            DDeath[i] = Death[i];
        }
    }
}

void ZELcalculations::CalcPassage(const Tick& t, std::int32_t& vNumEventsTotal,
    std::int32_t& vNumPassagesTotal, std::int32_t& vNumPassedTotal, float& vPassedAvg,
    std::int32_t& vUnitaryTotal, std::int32_t& vMergedTotal, float& vMergedRatioAvg,
    std::int32_t& vOrigPopulationTotal, std::int32_t& vReducedTotal,
    std::int32_t& vNumExNihiloTotal, float& vExNihiloPassageAvg, float& vNRpercentage,
    bool& vGotCarryOver)
{
    if (t == 0) {
        LatestBirth = EMPTY;
        LastBirth = EMPTY;
    }

    NewestIndex = 0;
    IsEvent = false;
    NumPassed = 0;
    Passing.fill(EMPTY);

    for (int i = 0; i < NumTimelines; ++i) {
        if (LBirth[i] != EMPTY && LBirth[i] > LatestBirth) {
            LatestBirth = LBirth[i];
            NewestIndex = i;
        }
    }

    IsEvent = LatestBirth == t;
    if (IsEvent) {
        // The counters stop at the largest 32-bit value instead of wrapping.
        AddSaturating(vNumEventsTotal, 1);

        for (int i = 0; i < NumTimelines; ++i) {
            if (DBirth[i] != EMPTY && DDeath[i] != EMPTY && DDeath[i] >= LastBirth
                && DDeath[i] < LatestBirth) {
                Passing[i] = DDeath[i];
                NumPassed += 1;
            }
        }

        LastBirth = t;

        if (NumPassed == 0) {
            AddSaturating(vNumExNihiloTotal, 1);
        } else {
            AddSaturating(vNumPassagesTotal, 1);
            AddSaturating(vNumPassedTotal, NumPassed);
            vPassedAvg = Quotient(vNumPassedTotal, vNumPassagesTotal);
            if (NumPassed == 1)
                AddSaturating(vUnitaryTotal, 1);
            else
                AddSaturating(vMergedTotal, NumPassed);
            if (vUnitaryTotal > 0)
                vMergedRatioAvg = Quotient(vMergedTotal, vUnitaryTotal);
            AddSaturating(vOrigPopulationTotal, NumPassed);
            AddSaturating(vReducedTotal, NumPassed - 1);
            UpdateNoeticGroups(t);
        }

        // The divisor equals vNumPassagesTotal until vNumEventsTotal stops at
        // the largest count; ex nihilo events may then catch up with it, and
        // the ratio keeps its last value rather than becoming infinite.
        if (vNumPassagesTotal > 0 && vNumEventsTotal != vNumExNihiloTotal)
            vExNihiloPassageAvg = Quotient(vNumExNihiloTotal, vNumEventsTotal - vNumExNihiloTotal);
        if (vOrigPopulationTotal > 0)
            vNRpercentage = Percentage(vReducedTotal, vOrigPopulationTotal);
    }

    if (t == LastTick)
        CarryOver(vGotCarryOver);
}

void ZELcalculations::CarryOver(bool& vGotCarryOver)
{
    CarryBirth.fill(EMPTY);
    CarryDeath.fill(EMPTY);
    for (int i = 0; i < NumTimelines; ++i) {
        const bool deadNotPassed
            = DDeath[i] != EMPTY && DDeath[i] < TicksPerGeneration && DDeath[i] >= LatestBirth;
        const bool livingAtEnd = LBirth[i] != EMPTY && LBirth[i] < TicksPerGeneration;
        const bool bornAtEndOrLater = Birth[i] > LastTick - 1;
        if (deadNotPassed || livingAtEnd || bornAtEndOrLater) {
            CarryBirth[i] = Birth[i] - TicksPerGeneration;
            CarryDeath[i] = Death[i] - TicksPerGeneration;
            vGotCarryOver = true;
        }
    }
}

void ZELcalculations::SetChartMapping()
{
    XOffset = 13;
    YOffset = 3;
    XScale = 1;
    YScale = 5;
}

// The progress mark of tick k: a vertical segment below the rows.
void ZELcalculations::DrawMark(Tick k, Colour colour)
{
    LineColor = colour;
    X1 = XOffset + XScale * k;
    Y1 = YOffset + 255;
    X2 = X1;
    Y2 = static_cast<float>(Y1 + 4);
    DrawLine();
}

// The dot of timeline `row` at tick k, one pixel long.
void ZELcalculations::DrawDot(Tick k, int row, Colour colour)
{
    LineColor = colour;
    X1 = XOffset + XScale * k;
    Y1 = YOffset + YScale * row;
    X2 = X1;
    Y2 = static_cast<float>(Y1 + 1);
    DrawLine();
}

void ZELcalculations::UpdateTimeline(const Tick& t)
{
    SetChartMapping();
    DrawMark(t, MarkLive);
    for (int i = 0; i < NumTimelines; ++i) {
        if (LBirth[i] != EMPTY)
            DrawDot(t, i, White);
    }

    LineColor = PassageLine;
    for (int i = 0; i < NumTimelines; ++i) {
        if (Passing[i] != EMPTY) {
            X1 = XOffset + XScale * Passing[i];
            Y1 = YOffset + YScale * i;
            X2 = XOffset + XScale * LatestBirth;
            Y2 = static_cast<float>(YOffset + YScale * NewestIndex);
            DrawLine();
        }
    }

    if (t == LastTick)
        ClearTimeline();
}

void ZELcalculations::DrawLine()
{
    surface_.DrawSegment(
        static_cast<float>(X1), static_cast<float>(Y1), static_cast<float>(X2), Y2, LineColor);
}

void ZELcalculations::ClearTimeline()
{
    surface_.Clear();
}

void ZELcalculations::UpdateNoeticGroups(const Tick& /*t*/)
{
    // 1. Save the old colours of the passing timelines.
    for (int i = 0; i < NumTimelines; ++i) {
        if (Passing[i] != EMPTY)
            MergeColors[i] = GroupColor[i];
    }

    // 2. The colour of the group formed now.
    NewGroupColor = Palette[NewestIndex];

    // 3. The newborn and the passing timelines take it.
    for (int i = 0; i < NumTimelines; ++i) {
        if (i == NewestIndex || Passing[i] != EMPTY)
            GroupColor[i] = NewGroupColor;
    }

    // 4. Every other member of their old groups joins; a white timeline is in
    // no group and brings nobody.
    for (int i = 0; i < NumTimelines; ++i) {
        if (MergeColors[i] == EMPTY)
            continue;
        OldGroupColor = MergeColors[i];
        for (int j = 0; j < NumTimelines; ++j) {
            if (GroupColor[j] == OldGroupColor && GroupColor[j] != White)
                GroupColor[j] = NewGroupColor;
        }
    }

    // 5. Clear the scratch.
    for (int i = 0; i < NumTimelines; ++i)
        MergeColors[i] = EMPTY;
}

void ZELcalculations::DisplayNoeticGroups(const Tick& t)
{
    const Tick N = t;
    for (Tick k = 0; k <= N; ++k) {
        SetChartMapping();
        DrawMark(k, MarkGroupView);
        SeparateLandDarrays(k);
        for (int i = 0; i < NumTimelines; ++i) {
            if (LBirth[i] != EMPTY)
                DrawDot(k, i, GroupColor[i]);
        }
    }
}

bool ZELcalculations::RemoveDuplicates()
{
    // Each nudge is written at once, so every later comparison of the same
    // pass sees the moved time.
    for (int pass = 1; pass <= MostDuplicatePasses; ++pass) {
        bool changed = false;
        for (int i = 0; i < NumTimelines; ++i) {
            for (int j = 0; j < NumTimelines; ++j) {
                if (j != i && Birth[j] == Birth[i]) {
                    Birth[j] = Nudge(Birth[j]);
                    changed = true;
                }
            }
        }
        for (int i = 0; i < NumTimelines; ++i) {
            for (int j = 0; j < NumTimelines; ++j) {
                if (j != i && Death[j] == Death[i]) {
                    Death[j] = Nudge(Death[j]);
                    changed = true;
                }
            }
        }
        // Deaths only move here, the timeline's own death included.
        for (int i = 0; i < NumTimelines; ++i) {
            for (int j = 0; j < NumTimelines; ++j) {
                if (Death[j] == Birth[i]) {
                    Death[j] = Nudge(Death[j]);
                    changed = true;
                }
            }
        }
        if (!changed)
            return true;
    }
    return false;
}

void ZELcalculations::DisplayResults(const Tick& t, std::string& strOutput)
{
    std::vector<Tick> passingDeaths;
    for (const Tick death : Passing) {
        if (death != EMPTY)
            passingDeaths.push_back(death);
    }
    strOutput += TickText(t, IsEvent, NumPassed, passingDeaths, LastBirth) + "\r\n";
}
