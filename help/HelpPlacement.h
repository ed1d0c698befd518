// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

// Where the help window opens: beside its owner where the screen has room,
// so that it does not cover the owner's buttons.
namespace HelpPlacement {

// Space left between the owner and the help window.
inline constexpr int Gap = 8;
// The narrowest and the lowest help window worth opening beside the owner.
inline constexpr int MinimumWidth = 240;
inline constexpr int MinimumHeight = 200;

// The help window's frame for an owner frame `owner` on a screen whose free
// area is `screen`, the help window wanting `preferred`: to the right of the
// owner, else to its left, at full size; else the largest of the windows
// narrowed to the room on either side or lowered to the room below; else,
// with no room anywhere, at the screen's edge on the roomier side.
QRect Beside(const QRect& owner, const QRect& screen, const QSize& preferred);

} // namespace HelpPlacement
