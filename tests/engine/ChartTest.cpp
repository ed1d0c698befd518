// SPDX-License-Identifier: GPL-3.0-or-later
// The chart: what the engine draws each tick and in the group view, and how
// the pixel raster renders it.

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "ChartRaster.h"
#include "EngineTestSupport.h"
#include "Palette.h"

namespace {

// Checks drawing at two levels. The first tests let a HandBuiltEngine draw on a surface that
// records its calls, and compare the list, order included, with calls built by Mark, Dot and
// PassageLine. The last ones draw on a real ChartRaster and count or read pixels. In both, a tick
// must be evaluated or classified before it is drawn, and the recorded calls are cleared just
// before the tick under test.
const Colour LiveMark = MakeColour(60, 150, 200);
const Colour GroupMark = MakeColour(180, 180, 80);
const Colour Red = MakeColour(255, 0, 0);

// Tick t has column 13 + t, so tick 599 is at 612. The mark lies below the rows: the last one, 49,
// is at 3 + 5 * 49 = 248.
SurfaceCall Mark(Tick t, Colour colour)
{
    const float x = static_cast<float>(13 + t);
    return Segment(x, 258, x, 262, colour);
}

// Row i is at 3 + 5 * i. The segment is one unit long because its end point is not painted, which
// leaves one pixel.
SurfaceCall Dot(Tick t, int i, Colour colour)
{
    const float x = static_cast<float>(13 + t);
    const float y = static_cast<float>(3 + 5 * i);
    return Segment(x, y, x, y + 1, colour);
}

// Runs from the place of the death to the newborn's dot. A death before tick 0 can lie left of the
// surface: tick -15 gives x = -2.
SurfaceCall PassageLine(Tick death, int i, Tick birth, int newborn)
{
    return Segment(static_cast<float>(13 + death), static_cast<float>(3 + 5 * i),
        static_cast<float>(13 + birth), static_cast<float>(3 + 5 * newborn), Red);
}

// Draws tick t as the run loop does.
void RunAndDraw(HandBuiltEngine& e, Tick t)
{
    // The evaluation comes first, because the drawing uses the births, deaths and passings it
    // finds.
    e.EvaluateTick(t);
    e.calc.UpdateTimeline(t);
}

class MarkTest : public ::testing::TestWithParam<Tick>
{
};

TEST_P(MarkTest, MarkAtTheTicksColumnBelowTheRows)
{
    const Tick t = GetParam();
    HandBuiltEngine e;
    e.calc.SeparateLandDarrays(t);
    // With no passings there are no lines to draw.
    e.calc.Passing.fill(EMPTY);
    e.calc.UpdateTimeline(t);
    // Stops the test before front() is called on an empty list.
    ASSERT_FALSE(e.surface.calls.empty());
    EXPECT_EQ(e.surface.calls.front(), Mark(t, LiveMark));
    // The helpers above write these offsets and scales as plain numbers, so a change here means a
    // change there.
    EXPECT_EQ(e.calc.XOffset, 13);
    EXPECT_EQ(e.calc.YOffset, 3);
    EXPECT_EQ(e.calc.XScale, 1);
    EXPECT_EQ(e.calc.YScale, 5);
    EXPECT_EQ(e.calc.LineColor, Red);
}

INSTANTIATE_TEST_SUITE_P(Ticks, MarkTest, ::testing::Values(0, 1, 300, 598, 599));

TEST(UpdateTimeline, WhiteDotPerLivingTimelineInIndexOrder)
{
    HandBuiltEngine e;
    e.Set(49, 50, 200);
    e.Set(2, 90, 101);
    e.Set(17, -30, 150);
    e.Set(8, 101, 300); // unborn at 100
    e.Set(9, 10, 100); // dead at 100
    e.Set(0, 100, 101); // born at 100, the first row
    e.RunTicks(0, 99);
    e.surface.calls.clear();
    RunAndDraw(e, 100);
    // A timeline lives from its birth tick up to, but not including, its death tick. Index 0, born
    // at 100, is therefore drawn and index 9, dead at 100, is not. The rows were set out of order,
    // but the dots come by index.
    const std::vector<SurfaceCall> expected = {Mark(100, LiveMark), Dot(100, 0, White),
        Dot(100, 2, White), Dot(100, 17, White), Dot(100, 49, White)};
    EXPECT_EQ(e.surface.calls, expected);
}

struct Lifetime
{
    int index;
    Tick birth, death;
};

// Timeline 12 is born at tick 40; what is drawn at 40 and at 41.
struct PassageLinesCase
{
    // Also becomes the test's name, so it may hold only letters and digits.
    std::string name;
    std::vector<Lifetime> others;
    std::vector<SurfaceCall> at40;
    std::vector<SurfaceCall> at41;
};

// GoogleTest finds this by its name and prints the case with it, in place of the raw bytes.
void PrintTo(const PassageLinesCase& c, std::ostream* os)
{
    *os << c.name;
}

class PassageLinesTest : public ::testing::TestWithParam<PassageLinesCase>
{
};

TEST_P(PassageLinesTest, RedLinesFromEachPassingDeathToTheNewbornsDot)
{
    const PassageLinesCase& c = GetParam();
    HandBuiltEngine e;
    e.Set(12, 40, 90);
    for (const Lifetime& l : c.others)
        e.Set(l.index, l.birth, l.death);
    // All earlier ticks are run, because who passes at 40 depends on who was taken by births
    // before it.
    for (Tick t = 0; t < 40; ++t)
        RunAndDraw(e, t);
    e.surface.calls.clear();
    RunAndDraw(e, 40);
    EXPECT_EQ(e.surface.calls, c.at40);
    e.surface.calls.clear();
    RunAndDraw(e, 41);
    EXPECT_EQ(e.surface.calls, c.at41);
}

// In the first case the line from timeline 5 goes from (-2, 28) to (53, 63), where the dot of
// timeline 12 is.
INSTANTIATE_TEST_SUITE_P(Cases, PassageLinesTest,
    ::testing::Values(
        // Both pass at 40 and their lines meet at the newborn's dot; the
        // lines are drawn at the event's tick only.
        PassageLinesCase {"BothPassAtTheNewborn", {{5, -20, -15}, {31, -8, 10}},
            {Mark(40, LiveMark), Dot(40, 12, White), PassageLine(-15, 5, 40, 12),
                PassageLine(10, 31, 40, 12)},
            {Mark(41, LiveMark), Dot(41, 12, White)}},
        // Timeline 20, born at 30, took both: at 40 nobody died since.
        PassageLinesCase {"TakenByAnEarlierNewborn", {{5, -20, -15}, {31, -8, 10}, {20, 30, 60}},
            {Mark(40, LiveMark), Dot(40, 12, White), Dot(40, 20, White)},
            {Mark(41, LiveMark), Dot(41, 12, White), Dot(41, 20, White)}}),
    [](const ::testing::TestParamInfo<PassageLinesCase>& info) { return info.param.name; });

TEST(UpdateTimeline, ClearsAfterDrawingTheLastTick)
{
    HandBuiltEngine e;
    e.Set(3, 500, 700);
    e.Set(4, 599, 650);
    e.Set(6, 520, 530);
    e.RunTicks(0, 597);
    RunAndDraw(e, 598);
    // At 598 only timeline 3 is alive: 4 is not yet born and 6 died at 530.
    EXPECT_EQ(e.surface.calls.size(), 2u); // mark and one dot, no clear
    e.surface.calls.clear();
    RunAndDraw(e, 599);
    // The clear is the last call, so tick 599 is still drawn in full, with the line for the birth
    // of timeline 4.
    EXPECT_EQ(e.surface.calls,
        (std::vector<SurfaceCall> {Mark(599, LiveMark), Dot(599, 3, White), Dot(599, 4, White),
            PassageLine(530, 6, 599, 4), ClearCall()}));
}

TEST(DisplayNoeticGroups, RepaintsColumnsUpToTheTickInGroupColours)
{
    HandBuiltEngine e;
    e.Set(0, 0, 3);
    e.Set(1, 2, 100);
    e.Set(2, 4, 6);
    e.Set(3, 7, 9); // born after the view's last column
    // Timeline 1 is given no group colour and is expected in white.
    e.calc.GroupColor[0] = PaletteColour(1);
    e.calc.GroupColor[2] = PaletteColour(2);
    e.calc.SeparateLandDarrays(5);
    // A second engine with the same lifetimes, classified for tick 5 and never repainted, shows
    // what the repaint must leave behind.
    HandBuiltEngine reference;
    reference.calc.Birth = e.calc.Birth;
    reference.calc.Death = e.calc.Death;
    reference.calc.SeparateLandDarrays(5);

    const Tick t = 5;
    e.calc.DisplayNoeticGroups(t);

    const Colour g0 = PaletteColour(1), g2 = PaletteColour(2);
    // The mark has the group view's own colour. No passage lines are expected, although timelines
    // are born at ticks 2 and 4.
    const std::vector<SurfaceCall> expected = {
        Mark(0, GroupMark), Dot(0, 0, g0), // tick 0
        Mark(1, GroupMark), Dot(1, 0, g0), // tick 1
        Mark(2, GroupMark), Dot(2, 0, g0), Dot(2, 1, White), // tick 2
        Mark(3, GroupMark), Dot(3, 1, White), // tick 3
        Mark(4, GroupMark), Dot(4, 1, White), Dot(4, 2, g2), // tick 4
        Mark(5, GroupMark), Dot(5, 1, White), Dot(5, 2, g2), // tick 5
    };
    EXPECT_EQ(e.surface.calls, expected);
    // The classification is left as the run loop had it for tick 5.
    EXPECT_EQ(e.calc.LBirth, reference.calc.LBirth);
    EXPECT_EQ(e.calc.LDeath, reference.calc.LDeath);
    EXPECT_EQ(e.calc.DBirth, reference.calc.DBirth);
    EXPECT_EQ(e.calc.DDeath, reference.calc.DDeath);
    EXPECT_EQ(e.calc.XOffset, 13);
    EXPECT_EQ(e.calc.YScale, 5);
}

// --- Pixels ---

const std::uint32_t BackgroundPixel = 0xFF013030u;

// Counts pixels, not strokes: one painted twice counts once. It relies on a new raster being all
// background.
int ChangedPixels(const ChartRaster& raster)
{
    int n = 0;
    for (int y = 0; y < ChartRaster::Height; ++y)
        for (int x = 0; x < ChartRaster::Width; ++x)
            n += raster.PixelAt(x, y) != BackgroundPixel ? 1 : 0;
    return n;
}

TEST(ChartRaster, DotCoversOnePixel)
{
    ChartRaster raster;
    raster.DrawSegment(20, 8, 20, 9, Red);
    EXPECT_EQ(raster.PixelAt(20, 8), 0xFFFF0000u);
    EXPECT_EQ(ChangedPixels(raster), 1);
}

TEST(ChartRaster, MarkShowsThreePixelsTheRestIsClipped)
{
    ChartRaster raster;
    HandBuiltEngine e;
    // This calculation draws on the raster. The engine e only lends its random source, as its own
    // calc draws elsewhere.
    ZELcalculations calc(e.random, raster);
    // With every timeline inactive there are no dots, so the mark is all that can change pixels.
    calc.Birth.fill(Inactive);
    calc.Death.fill(Inactive);
    calc.SeparateLandDarrays(0);
    calc.Passing.fill(EMPTY);
    calc.UpdateTimeline(0);
    const std::uint32_t mark = ChartRaster::ToPixel(LiveMark);
    EXPECT_EQ(raster.PixelAt(13, 258), mark);
    EXPECT_EQ(raster.PixelAt(13, 259), mark);
    EXPECT_EQ(raster.PixelAt(13, 260), mark);
    // The mark goes from 258 to 262, but the raster ends after row 260.
    EXPECT_EQ(ChangedPixels(raster), 3);
}

TEST(ChartRaster, PassageLineFromFarLeftIsClippedAndEndsOnTheDot)
{
    ChartRaster raster;
    HandBuiltEngine e;
    ZELcalculations calc(e.random, raster);
    RunStatistics stats;
    calc.Birth.fill(Inactive);
    calc.Death.fill(Inactive);
    calc.Birth[5] = -50; // carried dead, death 40 ticks before tick 0
    calc.Death[5] = -40;
    calc.Birth[2] = 10;
    calc.Death[2] = 90;
    calc.DefineColors();
    for (Tick t = 0; t <= 10; ++t) {
        calc.SeparateLandDarrays(t);
        CalcPassageWith(calc, t, stats);
        // Earlier ticks are evaluated but not drawn, so the pixels counted below come from tick 10
        // alone.
        if (t == 10)
            calc.UpdateTimeline(t);
    }
    // Line from (-27, 28) to (23, 13): x-major, one pixel per column 0..22.
    for (int y = 0; y < ChartRaster::Height; ++y) {
        // The part of the line left of the raster must vanish, not reappear at the right edge.
        EXPECT_EQ(raster.PixelAt(ChartRaster::Width - 1, y), BackgroundPixel) << y;
        EXPECT_EQ(raster.PixelAt(ChartRaster::Width - 2, y), BackgroundPixel) << y;
    }
    int inFirstColumn = 0;
    for (int y = 0; y < ChartRaster::Height; ++y)
        inFirstColumn += raster.PixelAt(0, y) == 0xFFFF0000u ? 1 : 0;
    EXPECT_EQ(inFirstColumn, 1);
    // The line is drawn after the dot but leaves out its end point, so its last red pixel is in
    // column 22.
    EXPECT_EQ(raster.PixelAt(22, 13), 0xFFFF0000u);
    EXPECT_EQ(raster.PixelAt(23, 13), 0xFFFFFFFFu); // the newborn's dot stays white
    // Three pixels of the mark, one dot, and one line pixel in each of the columns 0 to 22.
    EXPECT_EQ(ChangedPixels(raster), 3 + 1 + 23);
}

TEST(ChartRaster, ClearFillsTheBackground)
{
    ChartRaster raster;
    raster.DrawSegment(0, 0, 615, 260, Red);
    raster.DrawSegment(5, 5, 5, 200, White);
    // Makes sure that there is something to clear, or the zero below would prove nothing.
    ASSERT_GT(ChangedPixels(raster), 0);
    raster.Clear();
    EXPECT_EQ(ChangedPixels(raster), 0);
    // Ties the number used by these tests to the raster's own background colour.
    EXPECT_EQ(ChartRaster::ToPixel(ChartRaster::Background), BackgroundPixel);
}

} // namespace
