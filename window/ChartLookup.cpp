// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChartLookup.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ZELcalculations.h"

namespace {

// Distance from (px, py) to the segment from (x1, y1) to (x2, y2).
double DistanceToSegment(double px, double py, double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double length2 = dx * dx + dy * dy;
    // The fraction of the way along the segment at which the point projects. A segment of no
    // length gives 0, which avoids dividing by zero and measures to its start. For 0,0 to 10,0 and
    // the point 13,4 it is 1.3, clamped to 1, so the distance is that to the end, 5.
    double along = length2 > 0.0 ? ((px - x1) * dx + (py - y1) * dy) / length2 : 0.0;
    along = std::clamp(along, 0.0, 1.0);
    return std::hypot(px - (x1 + along * dx), py - (y1 + along * dy));
}

std::string TickText(Tick tick)
{
    std::string text = "tick " + std::to_string(tick);
    if (tick < 0)
        text += ", in the generation before";
    else if (tick >= TicksPerGeneration)
        text += ", in the next generation";
    return text;
}

} // namespace

// Keeps the lookup in step with the chart: called per drawn tick, it widens the drawn range and
// records the passage if the tick had one.
void ChartLookup::TickDrawn(const ZELcalculations& calc, Tick t)
{
    // Tick 0 begins a generation; whatever a group view left of the one
    // before belongs to another population.
    if (t == 0 || t >= LastTick)
        Cleared();
    if (t >= LastTick)
        return;
    lastColumn_ = std::max(lastColumn_, t);
    if (!calc.IsEvent || calc.NumPassed == 0)
        return;
    // The slots and death ticks are copied, so the passage can still be described after the
    // engine's arrays have moved on.
    Passage passage {t, calc.NewestIndex, {}};
    for (int i = 0; i < NumTimelines; ++i) {
        if (calc.Passing[i] != EMPTY)
            passage.passed.push_back({i, calc.Passing[i]});
    }
    passages_.push_back(std::move(passage));
}

void ChartLookup::ColumnsRepainted(Tick t)
{
    // Only ever widens the range and leaves the recorded passages alone.
    lastColumn_ = std::max(lastColumn_, std::min(t, LastTick));
}

void ChartLookup::Cleared()
{
    // -1 stands for no column drawn, which makes At find nothing.
    lastColumn_ = -1;
    passages_.clear();
}

const ChartLookup::Passage* ChartLookup::NearestPassage(
    const ZELcalculations& calc, double x, double y) const
{
    // The half moves from a pixel's edge to its centre: pixel 13 covers 13 to 14 and is measured
    // at 13.5.
    const auto pointX = [&](Tick tick) { return calc.XOffset + calc.XScale * tick + 0.5; };
    const auto pointY = [&](int slot) { return calc.YOffset + calc.YScale * slot + 0.5; };
    const Passage* nearest = nullptr;
    double nearestDistance = std::numeric_limits<double>::infinity();
    for (const Passage& passage : passages_) {
        for (const Passage::Passer& passer : passage.passed) {
            const double distance = DistanceToSegment(x, y, pointX(passer.death),
                pointY(passer.slot), pointX(passage.tick), pointY(passage.newborn));
            // Lines further off than LineReach do not count; of equally near ones the first
            // recorded is kept.
            if (distance <= LineReach && distance < nearestDistance) {
                nearest = &passage;
                nearestDistance = distance;
            }
        }
    }
    return nearest;
}

ChartLookup::Finding ChartLookup::At(const ZELcalculations& calc, double x, double y) const
{
    Finding finding;
    // Also keeps the divisions by the scales below from dividing by zero.
    if (lastColumn_ < 0 || calc.XScale <= 0 || calc.YScale <= 0)
        return finding;
    const auto pixelX = static_cast<int>(std::floor(x));
    const auto pixelY = static_cast<int>(std::floor(y));
    const int column = pixelX - calc.XOffset;
    // Columns left of the chart need their own case, since integer division rounds toward zero: -1
    // / 2 would give tick 0.
    const Tick tick = column >= 0 ? column / calc.XScale : -1;
    finding.tick = tick;

    // The row nearest to the point, and whether its timeline has a dot in
    // this column.
    const int row
        = static_cast<int>(std::lround(static_cast<double>(pixelY - calc.YOffset) / calc.YScale));
    const int rowY = calc.YOffset + calc.YScale * row;
    const bool inColumns = tick >= 0 && tick <= lastColumn_;
    // The band is the strict half of the row spacing: with YScale 4 it takes in one pixel above
    // and below the row, while a pixel two away belongs to no row.
    const bool onRowBand
        = row >= 0 && row < NumTimelines && 2 * std::abs(pixelY - rowY) < calc.YScale;
    // The tests before the array accesses guard the index, as row may be negative or too large.
    // Birth counts and death does not: birth 5 and death 8 give dots at ticks 5, 6 and 7.
    const bool hasDot = inColumns && onRowBand && calc.Birth[row] <= tick && calc.Death[row] > tick;
    const auto timeline = [&] {
        finding.kind = Finding::Kind::Timeline;
        finding.slot = row;
        finding.birth = calc.Birth[row];
        finding.death = calc.Death[row];
        finding.groupColour = calc.GroupColor[row];
        // White marks a timeline without a group. Otherwise the count includes this timeline
        // itself, so it is at least 1.
        if (finding.groupColour != White)
            finding.groupSize = static_cast<int>(
                std::count(calc.GroupColor.begin(), calc.GroupColor.end(), finding.groupColour));
        return finding;
    };

    // The order of these checks decides what wins where things overlap: a dot hit exactly, then a
    // passage line close by, then the band around a dot, then the background.
    if (hasDot && pixelY == rowY)
        return timeline();
    if (const Passage* passage = NearestPassage(calc, x, y)) {
        finding.kind = Finding::Kind::Passage;
        // Points into passages_, so the finding has to be used before that list changes.
        finding.passage = passage;
        return finding;
    }
    if (hasDot)
        return timeline();
    // Beyond the last drawn column the kind stays as it was initialised, though the tick is
    // already set.
    if (inColumns)
        finding.kind = Finding::Kind::Background;
    return finding;
}

std::string ChartLookup::Describe(const Finding& finding)
{
    switch (finding.kind) {
    case Finding::Kind::Nothing:
        return {};
    case Finding::Kind::Background:
        return "Tick " + std::to_string(finding.tick);
    case Finding::Kind::Timeline: {
        std::string text = "Timeline in slot " + std::to_string(finding.slot) + "\n";
        text += "birth at " + TickText(finding.birth) + "\n";
        text += "death at " + TickText(finding.death) + "\n";
        // The group must stay on the last line, without a newline after it: ChartToolTip puts the
        // colour swatch before the last line.
        if (finding.groupSize > 0)
            text += "noetic group of " + std::to_string(finding.groupSize) + " timelines";
        else
            text += "in no noetic group";
        return text;
    }
    case Finding::Kind::Passage: {
        // Needs the pointer that At sets together with this kind.
        const Passage& passage = *finding.passage;
        std::string text = passage.passed.size() > 1 ? "Merged" : "Unitary";
        text += " passage at tick " + std::to_string(passage.tick) + "\n";
        text += "newborn: slot " + std::to_string(passage.newborn);
        for (const Passage::Passer& passer : passage.passed) {
            text += "\npassed: slot " + std::to_string(passer.slot) + " (death at "
                + TickText(passer.death) + ")";
        }
        return text;
    }
    }
    // Reached only for a value outside the enumerators; each case above returns.
    return {};
}
