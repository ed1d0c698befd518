#include "ZELcalculations.h"

#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr PerTimeline<Colour> FoundingColours = {
    MakeColour(255, 204, 102), MakeColour(153, 153, 204), MakeColour(255, 255, 153),
    MakeColour(204, 204, 255), MakeColour(204, 255, 204), MakeColour(255, 204, 204),
    MakeColour(204, 102, 51),  MakeColour(204, 0, 255),   MakeColour(153, 153, 102),
    MakeColour(51, 255, 255),  MakeColour(153, 204, 0),   MakeColour(153, 0, 153),
    MakeColour(255, 153, 51),  MakeColour(153, 153, 255), MakeColour(255, 255, 102),
    MakeColour(153, 204, 255), MakeColour(153, 255, 204), MakeColour(255, 153, 255),
    MakeColour(153, 102, 51),  MakeColour(153, 51, 255),  MakeColour(204, 153, 102),
    MakeColour(0, 204, 204),   MakeColour(153, 204, 102), MakeColour(204, 153, 204),
    MakeColour(255, 153, 102), MakeColour(102, 51, 255),  MakeColour(255, 204, 0),
    MakeColour(153, 204, 204), MakeColour(51, 255, 153),  MakeColour(255, 0, 204),
    MakeColour(102, 51, 0),    MakeColour(51, 204, 255),  MakeColour(102, 102, 102),
    MakeColour(51, 153, 255),  MakeColour(102, 153, 0),   MakeColour(153, 102, 153),
    MakeColour(255, 102, 0),   MakeColour(51, 0, 153),    MakeColour(204, 204, 0),
    MakeColour(102, 153, 204), MakeColour(204, 255, 153), MakeColour(204, 0, 153),
    MakeColour(204, 153, 0),   MakeColour(51, 0, 204),    MakeColour(153, 153, 153),
    MakeColour(0, 51, 204),    MakeColour(51, 153, 51),   MakeColour(153, 51, 102),
    MakeColour(153, 51, 0),    MakeColour(153, 51, 204),
};

constexpr Colour MarkLive = MakeColour(60, 150, 200);
constexpr Colour MarkGroupView = MakeColour(180, 180, 80);
constexpr Colour PassageLine = MakeColour(255, 0, 0);

constexpr int MaxDuplicatePasses = 100;
constexpr Tick HighestFreshTime = FreshTimeRange - 1;

// Moves a coincident time one tick: up, except at the top of the range.
Tick Nudge(Tick v)
{
    return v < HighestFreshTime ? v + 1 : v - 1;
}

// Quotients are taken in double precision and stored in single precision.
float Quotient(std::int32_t numerator, std::int32_t denominator)
{
    return static_cast<float>(static_cast<double>(numerator) / static_cast<double>(denominator));
}

}  // namespace

Colour PaletteColour(int index)
{
    return FoundingColours[static_cast<std::size_t>(index)];
}

void AddSaturating(std::int32_t& counter, std::int32_t amount)
{
    constexpr std::int32_t largest = std::numeric_limits<std::int32_t>::max();
    counter = counter > largest - amount ? largest : counter + amount;
}

ZELcalculations::ZELcalculations(RandomSource& random, TimelineSurface& surface)
    : random_(random), surface_(surface)
{
}

void ZELcalculations::DefineColors()
{
    Palette = FoundingColours;
    GroupColor.fill(White);
    MergeColors.fill(EMPTY);
}

void ZELcalculations::Create50TimeLines(bool& vGotCarryOver)
{
    std::array<Tick, 2 * NumTimelines> RawTimes{};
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
    for (int i = 0; i < NumTimelines; ++i) {
        const bool living = Birth[i] <= t && t < Death[i];
        const bool dead = !living && Death[i] <= t && Death[i] != EMPTY;
        LBirth[i] = living ? Birth[i] : EMPTY;
        LDeath[i] = living ? Death[i] : EMPTY;
        DBirth[i] = dead ? Birth[i] : EMPTY;
        DDeath[i] = dead ? Death[i] : EMPTY;
    }
}

void ZELcalculations::CalcPassage(const Tick& t, std::int32_t& vNumEventsTotal,
                                  std::int32_t& vNumPassagesTotal, std::int32_t& vNumPassedTotal,
                                  float& vPassedAvg, std::int32_t& vUnitaryTotal,
                                  std::int32_t& vMergedTotal, float& vMergedRatioAvg,
                                  std::int32_t& vOrigPopulationTotal, std::int32_t& vReducedTotal,
                                  std::int32_t& vNumExNihiloTotal, float& vExNihiloPassageAvg,
                                  float& vNRpercentage, bool& vGotCarryOver)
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
        AddSaturating(vNumEventsTotal, 1);

        for (int i = 0; i < NumTimelines; ++i) {
            if (DBirth[i] != EMPTY && DDeath[i] != EMPTY && DDeath[i] >= LastBirth &&
                DDeath[i] < LatestBirth) {
                Passing[i] = DDeath[i];
                ++NumPassed;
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

        if (vNumPassagesTotal > 0 && vNumEventsTotal != vNumExNihiloTotal)
            vExNihiloPassageAvg = Quotient(vNumExNihiloTotal, vNumEventsTotal - vNumExNihiloTotal);
        if (vOrigPopulationTotal > 0) {
            vNRpercentage = static_cast<float>(static_cast<double>(vReducedTotal) /
                                               static_cast<double>(vOrigPopulationTotal) * 100.0);
        }
    }

    if (t == LastTick)
        CarryOver(vGotCarryOver);
}

void ZELcalculations::CarryOver(bool& vGotCarryOver)
{
    CarryBirth.fill(EMPTY);
    CarryDeath.fill(EMPTY);
    for (int i = 0; i < NumTimelines; ++i) {
        const bool deadNotPassed =
            DDeath[i] != EMPTY && DDeath[i] < TicksPerGeneration && DDeath[i] >= LatestBirth;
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

void ZELcalculations::UpdateTimeline(const Tick& t)
{
    SetChartMapping();

    LineColor = MarkLive;
    X1 = XOffset + XScale * t;
    Y1 = YOffset + 255;
    X2 = X1;
    Y2 = static_cast<float>(Y1 + 4);
    DrawLine();

    LineColor = White;
    for (int i = 0; i < NumTimelines; ++i) {
        if (LBirth[i] != EMPTY) {
            X1 = XOffset + XScale * t;
            Y1 = YOffset + YScale * i;
            X2 = X1;
            Y2 = static_cast<float>(Y1 + 1);
            DrawLine();
        }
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
    surface_.DrawSegment(static_cast<float>(X1), static_cast<float>(Y1), static_cast<float>(X2), Y2,
                         LineColor);
}

void ZELcalculations::ClearTimeline()
{
    surface_.Clear();
}

void ZELcalculations::UpdateNoeticGroups(const Tick& /*t*/)
{
    for (int i = 0; i < NumTimelines; ++i) {
        if (Passing[i] != EMPTY)
            MergeColors[i] = GroupColor[i];
    }

    NewGroupColor = Palette[NewestIndex];

    for (int i = 0; i < NumTimelines; ++i) {
        if (i == NewestIndex || Passing[i] != EMPTY)
            GroupColor[i] = NewGroupColor;
    }

    for (int i = 0; i < NumTimelines; ++i) {
        if (MergeColors[i] == EMPTY)
            continue;
        OldGroupColor = MergeColors[i];
        for (int j = 0; j < NumTimelines; ++j) {
            if (GroupColor[j] == OldGroupColor && GroupColor[j] != White)
                GroupColor[j] = NewGroupColor;
        }
    }

    MergeColors.fill(EMPTY);
}

void ZELcalculations::DisplayNoeticGroups(const Tick& t)
{
    const Tick lastColumn = t;
    for (Tick k = 0; k <= lastColumn; ++k) {
        SetChartMapping();

        LineColor = MarkGroupView;
        X1 = XOffset + XScale * k;
        Y1 = YOffset + 255;
        X2 = X1;
        Y2 = static_cast<float>(Y1 + 4);
        DrawLine();

        SeparateLandDarrays(k);

        for (int i = 0; i < NumTimelines; ++i) {
            if (LBirth[i] != EMPTY) {
                X1 = XOffset + XScale * k;
                Y1 = YOffset + YScale * i;
                X2 = X1;
                Y2 = static_cast<float>(Y1 + 1);
                LineColor = GroupColor[i];
                DrawLine();
            }
        }
    }
}

bool ZELcalculations::RemoveDuplicates()
{
    for (int pass = 0; pass < MaxDuplicatePasses; ++pass) {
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
    strOutput += "t = " + std::to_string(t) + " -- ";
    if (IsEvent) {
        strOutput += "Passage -- " + std::to_string(NumPassed) + " passed.  They are:  ";
        for (const Tick death : Passing) {
            if (death != EMPTY)
                strOutput += std::to_string(death) + ",";
        }
        strOutput += " -- Last Birth time reset to: " + std::to_string(LastBirth);
    }
    strOutput += "\r\n";
}
