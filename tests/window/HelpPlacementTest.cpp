// SPDX-License-Identifier: GPL-3.0-or-later
// Where the help window opens beside the calculator, on screens of several
// sizes and with the calculator in several places.

#include "HelpPlacement.h"

#include <gtest/gtest.h>
#include <ostream>

void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace {

struct PlacementCase
{
    const char* what;
    QRect screen;
    QRect owner;
    QRect expected;
    bool room = true; // whether the screen has room beside or below the owner
};

class HelpPlacementCase : public ::testing::TestWithParam<PlacementCase>
{
};

TEST_P(HelpPlacementCase, OpensBesideTheOwner)
{
    const PlacementCase& c = GetParam();
    const QRect frame = HelpPlacement::Beside(c.owner, c.screen, QSize(560, 600));
    EXPECT_EQ(frame, c.expected) << c.what;
    EXPECT_TRUE(c.screen.contains(frame)) << c.what;
    // Wherever the screen has room, the owner is not covered at all.
    EXPECT_EQ(frame.intersects(c.owner), !c.room) << c.what;
}

// The calculator's frame as it opens: 619 x 365 at 92, 124.
const QRect Calculator(92, 124, 619, 365);

INSTANTIATE_TEST_SUITE_P(Screens, HelpPlacementCase,
    ::testing::Values(PlacementCase {"full HD: to the right", QRect(0, 0, 1920, 1080), Calculator,
                          QRect(719, 124, 560, 600)},
        PlacementCase {"1366 x 768: just fits to the right", QRect(0, 0, 1366, 768), Calculator,
            QRect(719, 124, 560, 600)},
        PlacementCase {"a panel at the top: kept below it", QRect(0, 200, 1920, 880), Calculator,
            QRect(719, 200, 560, 600)},
        PlacementCase {"calculator at the right edge: to the left", QRect(0, 0, 1920, 1080),
            QRect(1290, 300, 619, 365), QRect(722, 300, 560, 600)},
        PlacementCase {"calculator low on the screen: raised to fit", QRect(0, 0, 1920, 1080),
            QRect(92, 700, 619, 365), QRect(719, 480, 560, 600)},
        PlacementCase {"1024 x 768: narrowed into the room on the right", QRect(0, 0, 1024, 768),
            Calculator, QRect(719, 124, 305, 600)},
        PlacementCase {"calculator in the middle of 1024 x 768: the roomier side",
            QRect(0, 0, 1024, 768), QRect(300, 124, 619, 365), QRect(0, 124, 292, 600)},
        PlacementCase {"800 x 1280, portrait: below", QRect(0, 0, 800, 1280), Calculator,
            QRect(92, 497, 560, 600)},
        PlacementCase {"800 x 600: no room anywhere, at the roomier edge", QRect(0, 0, 800, 600),
            Calculator, QRect(0, 0, 560, 600), false},
        PlacementCase {"a second screen to the right", QRect(1920, 0, 1920, 1080),
            QRect(2000, 100, 619, 365), QRect(2627, 100, 560, 600)}));

} // namespace
