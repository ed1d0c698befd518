// SPDX-License-Identifier: GPL-3.0-or-later
// What the chart's tooltip says under a point, from a generation built by
// hand and drawn by the engine tick by tick, as the window draws it.

#include "ChartLookup.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

#include "ChartRaster.h"
#include "Palette.h"
#include "RunStatistics.h"
#include "ZELcalculations.h"

namespace {

class NoDraws final : public RandomSource
{
public:
    double Next() override { return 0.0; }
    void Reseed() override { }
};

// Slots not named below are born after the generation (600 + 3i) and never
// drawn. The events: 10 and 20 ex nihilo; 150 a merged passage of slots 40
// (carried in, born at -30), 3 and 9 into slot 12; 200 and 300 ex nihilo; 360
// a unitary passage of slot 25 into slot 26.
class HandBuiltGeneration : public ::testing::Test
{
protected:
    HandBuiltGeneration() : calc(random, raster)
    {
        for (int i = 0; i < NumTimelines; ++i) {
            calc.Birth[i] = 600 + 3 * i;
            calc.Death[i] = 601 + 3 * i;
        }
        const auto set = [&](int slot, Tick birth, Tick death) {
            calc.Birth[slot] = birth;
            calc.Death[slot] = death;
        };
        set(3, 10, 100);
        set(9, 20, 120);
        set(12, 150, 400);
        set(20, 200, 700);
        set(25, 300, 350);
        set(26, 360, 500);
        set(40, -30, 50);
        calc.DefineColors();
    }

    void DrawUpTo(Tick last)
    {
        for (Tick t = next; t <= last; ++t) {
            calc.SeparateLandDarrays(t);
            CalcPassageWith(calc, t, stats);
            calc.UpdateTimeline(t);
            lookup.TickDrawn(calc, t);
        }
        next = last + 1;
    }

    // The tooltip text at the centre of pixel (x, y).
    std::string TextAt(int x, int y) const
    {
        return ChartLookup::Describe(lookup.At(calc, x + 0.5, y + 0.5));
    }

    static int X(Tick tick) { return 13 + tick; }
    static int Y(int slot) { return 3 + 5 * slot; }

    NoDraws random;
    ChartRaster raster;
    ZELcalculations calc;
    RunStatistics stats;
    ChartLookup lookup;
    Tick next = 0;
};

const std::string Slot12 = "Timeline in slot 12\n"
                           "birth at tick 150\n"
                           "death at tick 400\n"
                           "noetic group of 4 timelines";
const std::string MergedAt150 = "Merged passage at tick 150\n"
                                "newborn: slot 12\n"
                                "passed: slot 3 (death at tick 100)\n"
                                "passed: slot 9 (death at tick 120)\n"
                                "passed: slot 40 (death at tick 50)";

struct PointCase
{
    const char* what;
    int x, y;
    std::string text;
};

TEST_F(HandBuiltGeneration, SaysWhatLiesUnderThePoint)
{
    DrawUpTo(420);
    // Midway along slot 40's line to the newborn: (63, 203) to (163, 63).
    const int lineX = (X(50) + X(150)) / 2;
    const int lineY = (Y(40) + Y(12)) / 2;
    ASSERT_EQ(raster.PixelAt(lineX, lineY), ChartRaster::ToPixel(MakeColour(255, 0, 0)));
    ASSERT_EQ(raster.PixelAt(X(200), Y(12)), ChartRaster::ToPixel(White));

    const PointCase cases[] = {
        {"a dot", X(200), Y(12), Slot12},
        {"its row, two pixels below the dots", X(200), Y(12) + 2, Slot12},
        {"its row, two pixels above", X(151), Y(12) - 2, Slot12},
        {"its last dot", X(399), Y(12), Slot12},
        {"the row past its death", X(401), Y(12), "Tick 401"},
        {"between two rows, nearer the empty one", X(200), Y(12) + 3, "Tick 200"},
        {"a carried timeline", X(30), Y(40),
            "Timeline in slot 40\nbirth at tick -30, in the generation before\n"
            "death at tick 50\nnoetic group of 4 timelines"},
        {"a timeline in no group", X(250), Y(20),
            "Timeline in slot 20\nbirth at tick 200\n"
            "death at tick 700, in the next generation\nin no noetic group"},
        {"a merged passage line", lineX, lineY, MergedAt150},
        {"a pixel beside the line", lineX + 1, lineY, MergedAt150},
        {"the line's start at the death", X(100), Y(3), MergedAt150},
        {"a unitary passage line", X(355), (Y(25) + Y(26)) / 2,
            "Unitary passage at tick 360\nnewborn: slot 26\npassed: slot 25 (death at tick 350)"},
        {"three pixels off the line", lineX + 3, lineY, "Tick " + std::to_string(lineX + 3 - 13)},
        {"the empty background", X(287), 150, "Tick 287"},
        {"the progress mark", X(10), 259, "Tick 10"},
        {"a column not drawn yet", X(421), Y(20), ""},
        {"left of tick 0", 5, Y(40), ""},
    };
    for (const PointCase& c : cases)
        EXPECT_EQ(TextAt(c.x, c.y), c.text) << c.what << " at " << c.x << ", " << c.y;
}

TEST_F(HandBuiltGeneration, NamesTheGroupByColourAndSize)
{
    DrawUpTo(420);
    const ChartLookup::Finding newborn = lookup.At(calc, X(380) + 0.5, Y(26) + 0.5);
    EXPECT_EQ(newborn.kind, ChartLookup::Finding::Kind::Timeline);
    EXPECT_EQ(newborn.groupColour, PaletteColour(26));
    EXPECT_EQ(newborn.groupSize, 2);
    const ChartLookup::Finding merged = lookup.At(calc, X(20) + 0.5, Y(9) + 0.5);
    EXPECT_EQ(merged.groupColour, PaletteColour(12));
    EXPECT_EQ(merged.groupSize, 4);
}

TEST_F(HandBuiltGeneration, KeepsTheGenerationsPassagesUntilTheChartIsCleared)
{
    DrawUpTo(140);
    EXPECT_TRUE(lookup.Passages().empty()); // ex nihilo events draw no line
    DrawUpTo(150);
    ASSERT_EQ(lookup.Passages().size(), 1U);
    EXPECT_EQ(TextAt((X(50) + X(150)) / 2, (Y(40) + Y(12)) / 2), MergedAt150);
    DrawUpTo(598);
    EXPECT_EQ(lookup.Passages().size(), 2U);
    EXPECT_EQ(lookup.LastColumn(), 598);
    DrawUpTo(599); // the chart is cleared after tick 599
    EXPECT_EQ(lookup.LastColumn(), -1);
    EXPECT_TRUE(lookup.Passages().empty());
    EXPECT_EQ(TextAt(X(200), Y(12)), "");
}

TEST_F(HandBuiltGeneration, TheGroupViewsColumnsCountAsDrawn)
{
    // A stepped hold before tick 151: the group view repaints 0 to 151.
    DrawUpTo(150);
    EXPECT_EQ(TextAt(X(151), Y(12) + 2), "");
    calc.DisplayNoeticGroups(151);
    lookup.ColumnsRepainted(151);
    EXPECT_EQ(TextAt(X(151), Y(12) + 2), Slot12);
    EXPECT_EQ(lookup.LastColumn(), 151);
}

TEST(ChartLookup, AnEmptyChartShowsNothing)
{
    NoDraws random;
    NullSurface surface;
    ZELcalculations calc(random, surface);
    const ChartLookup lookup;
    EXPECT_EQ(lookup.At(calc, 100.5, 63.5).kind, ChartLookup::Finding::Kind::Nothing);
}

// Two passage lines that cross, set down as the window reports them: slot 11
// (dead at 60) passes into slot 19 at tick 90, then slot 20 (dead at 50) into
// slot 10 at tick 100. Near the crossing both lines are within reach; the
// tooltip names the nearer one, whichever came first.
TEST(ChartLookup, NamesTheNearestOfTwoPassagesWithinReach)
{
    NoDraws random;
    NullSurface surface;
    ZELcalculations calc(random, surface);
    calc.XOffset = 0;
    calc.YOffset = 0;
    calc.XScale = 1;
    calc.YScale = 5;
    for (int i = 0; i < NumTimelines; ++i) { // no dot anywhere in the chart
        calc.Birth[i] = 600;
        calc.Death[i] = 601;
    }
    ChartLookup lookup;
    const auto passage = [&](Tick tick, int newborn, int passer, Tick death) {
        calc.Passing.fill(EMPTY);
        calc.Passing[passer] = death;
        calc.IsEvent = true;
        calc.NumPassed = 1;
        calc.NewestIndex = newborn;
        lookup.TickDrawn(calc, tick);
    };
    passage(90, 19, 11, 60);
    passage(100, 10, 20, 50);
    ASSERT_EQ(lookup.Passages().size(), 2U);
    // The lines run through pixel centres: (60.5, 55.5) to (90.5, 95.5), and
    // (50.5, 100.5) to (100.5, 50.5); they cross at (75.5, 75.5).
    const struct
    {
        double x, y;
        Tick nearest; // the tick of the passage named
    } cases[] = {
        {76.0, 76.5, 90}, // 0.2 from the first line, 1.06 from the second
        {75.8, 75.9, 90}, // on the first, 0.5 from the second
        {75.0, 75.5, 100}, // 0.35 from the second, 0.4 from the first
        {74.9, 76.0, 100}, // 0.07 from the second, 0.78 from the first
    };
    for (const auto& c : cases) {
        const double toFirst = std::abs(4.0 * c.x - 3.0 * c.y - 75.5) / 5.0;
        const double toSecond = std::abs(c.x + c.y - 151.0) / std::sqrt(2.0);
        ASSERT_LE(std::max(toFirst, toSecond), ChartLookup::LineReach) << c.x << ", " << c.y;
        ASSERT_NE(toFirst < toSecond, c.nearest == 100) << c.x << ", " << c.y;
        const ChartLookup::Finding finding = lookup.At(calc, c.x, c.y);
        ASSERT_EQ(finding.kind, ChartLookup::Finding::Kind::Passage) << c.x << ", " << c.y;
        EXPECT_EQ(finding.passage->tick, c.nearest) << c.x << ", " << c.y;
    }
}

} // namespace
