// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "Types.h"

class ZELcalculations;

// What the chart shows at a point: a timeline's dot or row, a passage line,
// or the background. The engine keeps only the passage of the current tick,
// so the window reports each tick to this class as it is drawn and this class
// keeps the generation's passages until the chart is cleared. The population
// and the groups are read from the engine when asked.
class ChartLookup
{
public:
    // One passage as the chart drew it: a line from each passing timeline's
    // death to the newborn's birth.
    struct Passage
    {
        struct Passer
        {
            int slot;
            Tick death;
        };
        Tick tick; // the event: the newborn's birth
        int newborn; // slot
        std::vector<Passer> passed; // in slot order
    };

    // What lies under a point.
    struct Finding
    {
        enum class Kind { Nothing, Background, Timeline, Passage };
        Kind kind = Kind::Nothing;
        Tick tick = 0; // the column under the point
        // Timeline: its slot, times and noetic group (size 0: in none).
        int slot = 0;
        Tick birth = 0;
        Tick death = 0;
        Colour groupColour = White;
        int groupSize = 0;
        // Passage: the one whose line is nearest.
        const Passage* passage = nullptr;
    };

    // Tick t has been drawn by UpdateTimeline; after tick 599 the chart is
    // empty again.
    void TickDrawn(const ZELcalculations& calc, Tick t);
    // The group view has repainted the columns of ticks 0 to t.
    void ColumnsRepainted(Tick t);
    // The chart has been cleared.
    void Cleared();

    // The last column drawn, -1 when the chart is empty.
    Tick LastColumn() const { return lastColumn_; }
    const std::vector<Passage>& Passages() const { return passages_; }

    // What the chart shows at (x, y), in the chart's pixel coordinates (the
    // pixel (px, py) covers px <= x < px + 1, py <= y < py + 1).
    Finding At(const ZELcalculations& calc, double x, double y) const;

    // The finding in plain text, one fact a line; empty for nothing.
    static std::string Describe(const Finding& finding);

    // How far from a passage line, in pixels, the point may be.
    static constexpr double LineReach = 1.5;

private:
    const Passage* NearestPassage(const ZELcalculations& calc, double x, double y) const;

    Tick lastColumn_ = -1;
    std::vector<Passage> passages_;
};
