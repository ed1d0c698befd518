// SPDX-License-Identifier: GPL-3.0-or-later
// Noetic groups: the palette, the reset at a generation's start and the merge
// at a passage.

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "Palette.h"

namespace {

// Group colours for the cases below. No case has slot 20, 21 or 22 as its newborn, and no two
// palette colours are equal, so a slot that keeps A, B or C was not recoloured to the newborn's
// colour.
const Colour A = PaletteColour(20);
const Colour B = PaletteColour(21);
const Colour C = PaletteColour(22);

struct Member
{
    int index;
    Colour colour;
};

struct MergeCase
{
    // Becomes the test's name through the generator at the end of the suite, so it must be unique
    // and hold only letters, digits and underscores.
    std::string name;
    std::vector<Member> before; // every other slot white
    std::vector<int> passing;
    int newborn;
    std::vector<Member> after; // every other slot white
    // In these cases it is the former colour of the highest passing slot: with 3 (A) and 7 (White)
    // passing it is White, with 3 (A) and 8 (B) it is B.
    Colour lastAbsorbed; // OldGroupColor afterwards
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name instead of its raw
// bytes.
void PrintTo(const MergeCase& c, std::ostream* os)
{
    *os << c.name;
}

// Lays the listed members over an all-white table, so two tables can be compared whole and a slot
// recoloured by mistake shows up too.
PerTimeline<Colour> Groups(const std::vector<Member>& members)
{
    PerTimeline<Colour> g;
    g.fill(White);
    for (const Member& m : members)
        g[m.index] = m.colour;
    return g;
}

class UpdateNoeticGroupsTest : public ::testing::TestWithParam<MergeCase>
{
};

// Calls UpdateNoeticGroups directly, with no tick evaluated first, so the state a passage would
// leave behind is set by hand.
TEST_P(UpdateNoeticGroupsTest, JoinsNewbornPassingAndTheirGroups)
{
    const MergeCase& c = GetParam();
    HandBuiltEngine e;
    e.calc.GroupColor = Groups(c.before);
    e.calc.Passing.fill(EMPTY);
    // Any value but EMPTY marks a slot as passing. These are made-up death times before t: slot 8
    // gets 108.
    for (const int p : c.passing)
        e.calc.Passing[p] = 100 + p;
    e.calc.NewestIndex = c.newborn;
    // Matches no expected lastAbsorbed (White, A or B), so a call that leaves OldGroupColor alone
    // fails.
    e.calc.OldGroupColor = 77;

    const Tick t = 300;
    e.calc.UpdateNoeticGroups(t);

    const Colour joined = PaletteColour(c.newborn);
    std::vector<Member> after = c.after;
    // Swaps the placeholder for the real colour. 0 is free for this because no palette colour is
    // black.
    for (Member& m : after)
        m.colour = m.colour == 0 ? joined : m.colour;
    EXPECT_EQ(e.calc.GroupColor, Groups(after));
    EXPECT_EQ(e.calc.NewGroupColor, joined);
    EXPECT_EQ(e.calc.OldGroupColor, c.lastAbsorbed);
    // The merge marks must be gone again once the call returns.
    for (int i = 0; i < NumTimelines; ++i)
        EXPECT_EQ(e.calc.MergeColors[i], EMPTY) << i;
}

// In `after`, colour 0 stands for the newborn's palette colour.
INSTANTIATE_TEST_SUITE_P(Cases, UpdateNoeticGroupsTest,
    ::testing::Values(MergeCase {"UnitaryOfUngrouped", {}, {5}, 9, {{5, 0}, {9, 0}}, White},
        MergeCase {"UngroupedDoesNotPullInOtherUngrouped", {{1, C}, {2, C}}, {5, 6}, 9,
            {{1, C}, {2, C}, {5, 0}, {6, 0}, {9, 0}}, White},
        MergeCase {"MergedOfTwoGroups", {{3, A}, {11, A}, {12, A}, {8, B}, {30, B}, {1, C}, {2, C}},
            {3, 8}, 40, {{3, 0}, {11, 0}, {12, 0}, {8, 0}, {30, 0}, {40, 0}, {1, C}, {2, C}}, B},
        MergeCase {"TwoPassingFromTheSameGroup", {{3, A}, {11, A}, {12, A}, {1, C}}, {3, 11}, 40,
            {{3, 0}, {11, 0}, {12, 0}, {40, 0}, {1, C}}, A},
        MergeCase {"LivingMembersOfTheOldGroupAreRecoloured",
            // 11 and 12 are not involved in the event at all
            {{3, A}, {11, A}, {12, A}}, {3}, 0, {{0, 0}, {3, 0}, {11, 0}, {12, 0}}, A},
        MergeCase {"GroupedAndUngroupedPassing", {{3, A}, {11, A}}, {3, 7}, 49,
            {{3, 0}, {7, 0}, {11, 0}, {49, 0}}, White},
        MergeCase {"FirstSlotPassingBringsItsGroup", {{0, A}, {11, A}, {2, B}}, {0}, 9,
            {{0, 0}, {9, 0}, {11, 0}, {2, B}}, A}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return info.param.name; });

TEST(NoeticGroups, ExNihiloEventChangesNoGroup)
{
    HandBuiltEngine e;
    e.Set(40, -50, -10); // carried dead: passes at the first event
    e.Set(0, 10, 500); // unitary: {40, 0}
    e.Set(1, 20, 510); // ex nihilo
    e.RunTicks(0, 10);
    // Without an existing group the comparisons below would prove little.
    ASSERT_EQ(e.calc.GroupColor[0], PaletteColour(0));
    const PerTimeline<Colour> groups = e.calc.GroupColor;
    const Colour newColour = e.calc.NewGroupColor;
    const Colour oldColour = e.calc.OldGroupColor;

    // RunTicks includes both ends, so this goes on from tick 11. Nothing dies in [10, 20), so slot
    // 1 is born with no passing timeline.
    e.RunTicks(11, 20);
    ASSERT_TRUE(e.calc.IsEvent);
    ASSERT_EQ(e.calc.NumPassed, 0);
    EXPECT_EQ(e.calc.GroupColor, groups);
    EXPECT_EQ(e.calc.GroupColor[1], White);
    EXPECT_EQ(e.calc.NewGroupColor, newColour);
    EXPECT_EQ(e.calc.OldGroupColor, oldColour);
}

TEST(NoeticGroups, DefineColorsDissolvesEveryGroup)
{
    HandBuiltEngine e;
    // The constructor has already run DefineColors, so each table is spoiled first to show that a
    // second call rewrites it.
    e.calc.Palette.fill(5);
    e.calc.GroupColor.fill(A);
    e.calc.GroupColor[3] = White;
    e.calc.MergeColors.fill(B);
    e.calc.DefineColors();
    for (int i = 0; i < NumTimelines; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(e.calc.Palette[i], PaletteColour(i));
        EXPECT_EQ(e.calc.GroupColor[i], White);
        EXPECT_EQ(e.calc.MergeColors[i], EMPTY);
    }
}

// The founding colours by newborn index: red, green, blue.
struct Rgb
{
    int red, green, blue;
};
// Written out by hand rather than taken from the palette, so that PaletteColour is checked against
// independent values.
constexpr Rgb FoundingColours[NumTimelines] = {
    {255, 204, 102}, // 0
    {153, 153, 204}, // 1
    {255, 255, 153}, // 2
    {204, 204, 255}, // 3
    {204, 255, 204}, // 4
    {255, 204, 204}, // 5
    {204, 102, 51}, // 6
    {204, 0, 255}, // 7
    {153, 153, 102}, // 8
    {51, 255, 255}, // 9
    {153, 204, 0}, // 10
    {153, 0, 153}, // 11
    {255, 153, 51}, // 12
    {153, 153, 255}, // 13
    {255, 255, 102}, // 14
    {153, 204, 255}, // 15
    {153, 255, 204}, // 16
    {255, 153, 255}, // 17
    {153, 102, 51}, // 18
    {153, 51, 255}, // 19
    {204, 153, 102}, // 20
    {0, 204, 204}, // 21
    {153, 204, 102}, // 22
    {204, 153, 204}, // 23
    {255, 153, 102}, // 24
    {102, 51, 255}, // 25
    {255, 204, 0}, // 26
    {153, 204, 204}, // 27
    {51, 255, 153}, // 28
    {255, 0, 204}, // 29
    {102, 51, 0}, // 30
    {51, 204, 255}, // 31
    {102, 102, 102}, // 32
    {51, 153, 255}, // 33
    {102, 153, 0}, // 34
    {153, 102, 153}, // 35
    {255, 102, 0}, // 36
    {51, 0, 153}, // 37
    {204, 204, 0}, // 38
    {102, 153, 204}, // 39
    {204, 255, 153}, // 40
    {204, 0, 153}, // 41
    {204, 153, 0}, // 42
    {51, 0, 204}, // 43
    {153, 153, 153}, // 44
    {0, 51, 204}, // 45
    {51, 153, 51}, // 46
    {153, 51, 102}, // 47
    {153, 51, 0}, // 48
    {153, 51, 204}, // 49
};

TEST(NoeticGroups, PaletteHoldsTheFiftyFoundingColours)
{
    HandBuiltEngine e;
    e.calc.DefineColors();
    std::set<Colour> seen;
    for (int i = 0; i < NumTimelines; ++i) {
        SCOPED_TRACE(i);
        const Rgb& rgb = FoundingColours[i];
        // Red sits in the lowest byte: slot 0 gives 255 + 256 * 204 + 65536 * 102 = 6737151.
        const Colour expected = rgb.red + 256 * rgb.green + 65536 * rgb.blue;
        EXPECT_EQ(PaletteColour(i), expected);
        EXPECT_EQ(e.calc.Palette[i], expected);
        // White marks a slot without a group, so a white palette entry would make a group look
        // like none.
        EXPECT_NE(expected, White);
        // insert reports false for a colour already seen; two newborns sharing one would make
        // separate groups indistinguishable.
        EXPECT_TRUE(seen.insert(expected).second) << "palette " << i << " repeats";
    }
    EXPECT_EQ(White, 16777215);
}

} // namespace
