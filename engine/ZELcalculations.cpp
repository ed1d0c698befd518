#include "ZELcalculations.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "Palette.h"
#include "Rules.h"
#include "TickText.h"

namespace {

constexpr Colour MarkLive = MakeColour(60, 150, 200);
constexpr Colour MarkGroupView = MakeColour(180, 180, 80);
constexpr Colour PassageLine = MakeColour(255, 0, 0);

constexpr Tick HighestFreshTime = FreshTimeRange - 1;

Tick Nudge(Tick v)
{
    return ::Nudge(v, HighestFreshTime);
}

// All ones when `condition` holds, else all zeros.
constexpr std::int32_t MaskOf(bool condition)
{
    return -static_cast<std::int32_t>(condition);
}

// `value` where `mask` is all ones, EMPTY where it is all zeros.
constexpr Tick ValueOrEmpty(std::int32_t mask, Tick value)
{
    return EMPTY ^ ((value ^ EMPTY) & mask);
}

// Every fresh time, and every carried time that a run meets in practice,
// lies in this window of ticks; a nudge never takes a time out of it.
constexpr Tick WindowSize = 2048;
constexpr Tick WindowLowest = HighestFreshTime + 1 - WindowSize;

// Position of `time` in the window; WindowSize or more when outside it.
std::uint32_t WindowOffset(Tick time)
{
    return static_cast<std::uint32_t>(time) - static_cast<std::uint32_t>(WindowLowest);
}

bool AllInWindow(const PerTimeline<Tick>& birth, const PerTimeline<Tick>& death)
{
    std::uint32_t outside = 0;
#pragma omp simd reduction(| : outside)
    for (int i = 0; i < NumTimelines; ++i)
        outside |= (WindowOffset(birth[i]) >= WindowSize) | (WindowOffset(death[i]) >= WindowSize);
    return outside == 0;
}

// True when no two of the 50 births and 50 deaths are equal, a timeline's
// own birth and death included: marked in a bitmap when all lie in the
// window, else sorted.
bool AllTimesDistinct(const PerTimeline<Tick>& birth, const PerTimeline<Tick>& death, bool inWindow)
{
    if (inWindow) {
        std::array<std::uint64_t, WindowSize / 64> seen {};
        for (const PerTimeline<Tick>* times : {&birth, &death}) {
            for (const Tick time : *times) {
                const std::uint32_t offset = WindowOffset(time);
                std::uint64_t& word = seen[offset / 64];
                const std::uint64_t bit = std::uint64_t {1} << (offset % 64);
                if (word & bit)
                    return false;
                word |= bit;
            }
        }
        return true;
    }
    std::array<Tick, 2 * NumTimelines> all {};
    std::copy(birth.begin(), birth.end(), all.begin());
    std::copy(death.begin(), death.end(), all.begin() + NumTimelines);
    std::sort(all.begin(), all.end());
    return std::adjacent_find(all.begin(), all.end()) == all.end();
}

// The inner loop of a sweep: nudges every slot other than `skip` that holds
// `time` and returns how many it nudged. `time` is read once: the slot it
// came from is `skip`, or, in the cross sweep, in the other array. Each slot
// is compared once, so the order of the slots does not matter.
int NudgeEqual(PerTimeline<Tick>& times, Tick time, int skip)
{
    const Tick nudged = Nudge(time);
    int moved = 0;
#pragma omp simd reduction(+ : moved)
    for (int j = 0; j < NumTimelines; ++j) {
        const bool hit = (j != skip) & (times[j] == time);
        times[j] = hit ? nudged : times[j];
        moved += hit ? 1 : 0;
    }
    return moved;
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
    Palette = FoundingColours;
    GroupColor.fill(White);
    MergeColors.fill(EMPTY);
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
    // Branch-free, on all-ones/all-zero masks, so that the loop runs on
    // vectors. A death at or before t already rules out living, so the dead
    // test needs no "not living".
    const Tick tick = t;
#pragma omp simd
    for (int i = 0; i < NumTimelines; ++i) {
        const Tick birth = Birth[i];
        const Tick death = Death[i];
        const std::int32_t unborn = MaskOf(birth > tick);
        const std::int32_t diesLater = MaskOf(death > tick);
        const std::int32_t living = ~unborn & diesLater;
        const std::int32_t dead = ~(diesLater | MaskOf(death == EMPTY));
        LBirth[i] = ValueOrEmpty(living, birth);
        LDeath[i] = ValueOrEmpty(living, death);
        DBirth[i] = ValueOrEmpty(dead, birth);
        DDeath[i] = ValueOrEmpty(dead, death);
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
#pragma omp simd
    for (int i = 0; i < NumTimelines; ++i)
        Passing[i] = EMPTY;

    // Most ticks see no living birth above LatestBirth; a vector pass finds
    // that out, and only otherwise does the search run slot by slot.
    // Once LatestBirth is EMPTY or more, an EMPTY slot cannot exceed it.
    const Tick latest = LatestBirth;
    int raises = 0;
    if (latest >= EMPTY) {
#pragma omp simd reduction(| : raises)
        for (int i = 0; i < NumTimelines; ++i)
            raises |= LBirth[i] > latest;
    } else {
#pragma omp simd reduction(| : raises)
        for (int i = 0; i < NumTimelines; ++i)
            raises |= (LBirth[i] != EMPTY) & (LBirth[i] > latest);
    }
    if (raises != 0) {
        for (int i = 0; i < NumTimelines; ++i) {
            if (LBirth[i] != EMPTY && LBirth[i] > LatestBirth) {
                LatestBirth = LBirth[i];
                NewestIndex = i;
            }
        }
    }

    IsEvent = LatestBirth == t;
    if (IsEvent) {
        AddSaturating(vNumEventsTotal, 1);

        const Tick from = LastBirth;
        const Tick before = LatestBirth;
        std::int32_t passed = 0;
#pragma omp simd reduction(+ : passed)
        for (int i = 0; i < NumTimelines; ++i) {
            const Tick death = DDeath[i];
            const bool passes
                = (DBirth[i] != EMPTY) & (death != EMPTY) & (death >= from) & (death < before);
            Passing[i] = passes ? death : EMPTY;
            passed += passes ? 1 : 0;
        }
        NumPassed = passed;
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
        if (vOrigPopulationTotal > 0) {
            vNRpercentage = Percentage(vReducedTotal, vOrigPopulationTotal);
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
#pragma omp simd
    for (int i = 0; i < NumTimelines; ++i)
        MergeColors[i] = Passing[i] != EMPTY ? GroupColor[i] : MergeColors[i];

    NewGroupColor = Palette[NewestIndex];

    const std::int32_t newborn = NewestIndex;
    const Colour joined = NewGroupColor;
#pragma omp simd
    for (int i = 0; i < NumTimelines; ++i)
        GroupColor[i] = ((i == newborn) | (Passing[i] != EMPTY)) ? joined : GroupColor[i];

    for (int i = 0; i < NumTimelines; ++i) {
        if (MergeColors[i] == EMPTY)
            continue;
        OldGroupColor = MergeColors[i];
        // A white slot is in no group: nothing to absorb.
        if (OldGroupColor == White)
            continue;
        const Colour absorbed = OldGroupColor;
#pragma omp simd
        for (int j = 0; j < NumTimelines; ++j)
            GroupColor[j] = GroupColor[j] == absorbed ? joined : GroupColor[j];
    }

    MergeColors.fill(EMPTY);
}

void ZELcalculations::DisplayNoeticGroups(const Tick& t)
{
    const Tick lastColumn = t;
    for (Tick k = 0; k <= lastColumn; ++k) {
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
    // A pass nudges something exactly when two of the 100 times coincide as
    // it starts: with none, every comparison fails and nothing moves; with
    // one, the first comparison that meets it still sees the original times.
    // So a pass over a clean population is replaced by the check, and a pass
    // over one with coincidences is known to change something.
    const bool inWindow = AllInWindow(Birth, Death);
    for (int pass = 0; pass < MostDuplicatePasses; ++pass) {
        if (AllTimesDistinct(Birth, Death, inWindow))
            return true;
        if (inWindow)
            CountedNudgeSweeps();
        else
            NudgeSweeps();
    }
    return false;
}

void ZELcalculations::NudgeSweeps()
{
    for (int i = 0; i < NumTimelines; ++i)
        NudgeEqual(Birth, Birth[i], i);
    for (int i = 0; i < NumTimelines; ++i)
        NudgeEqual(Death, Death[i], i);
    for (int i = 0; i < NumTimelines; ++i)
        NudgeEqual(Death, Birth[i], -1);
}

void ZELcalculations::CountedNudgeSweeps()
{
    // The same sweeps, skipping every inner loop that would find nothing: a
    // count of the births and of the deaths at each tick of the window, kept
    // up to date as times move, tells whether another slot shares the time.
    std::array<std::uint8_t, WindowSize> births {}, deaths {};
    for (int i = 0; i < NumTimelines; ++i) {
        ++births[WindowOffset(Birth[i])];
        ++deaths[WindowOffset(Death[i])];
    }
    const auto move = [](std::array<std::uint8_t, WindowSize>& count, Tick from, int moved) {
        count[WindowOffset(from)] = static_cast<std::uint8_t>(count[WindowOffset(from)] - moved);
        count[WindowOffset(Nudge(from))]
            = static_cast<std::uint8_t>(count[WindowOffset(Nudge(from))] + moved);
    };
    for (int i = 0; i < NumTimelines; ++i) {
        const Tick time = Birth[i];
        if (births[WindowOffset(time)] > 1)
            move(births, time, NudgeEqual(Birth, time, i));
    }
    for (int i = 0; i < NumTimelines; ++i) {
        const Tick time = Death[i];
        if (deaths[WindowOffset(time)] > 1)
            move(deaths, time, NudgeEqual(Death, time, i));
    }
    for (int i = 0; i < NumTimelines; ++i) {
        const Tick time = Birth[i];
        if (deaths[WindowOffset(time)] > 0)
            move(deaths, time, NudgeEqual(Death, time, -1));
    }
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
