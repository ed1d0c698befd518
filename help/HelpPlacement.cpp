// SPDX-License-Identifier: GPL-3.0-or-later
#include "HelpPlacement.h"

#include <algorithm>

namespace HelpPlacement {

// Picks the help window's frame by trying places in order of preference. It measures the free room
// right of, left of and below the owner, and returns at once if the preferred width fits on a
// side. Otherwise the narrowed or lowered candidates compete by area, with the screen's edge as
// the last resort.
QRect Beside(const QRect& owner, const QRect& screen, const QSize& preferred)
{
    const int height = std::min(preferred.height(), screen.height());
    const int width = std::min(preferred.width(), screen.width());
    // Level with the owner's top, kept on the screen.
    const int top = std::clamp(
        owner.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - height));
    // QRect's right() is the last column inside, so this counts free columns exactly:
    // screen.right() 1919 and owner.right() 1299 leave 612, columns 1308 to 1919.
    const int rightRoom = screen.right() - owner.right() - Gap;
    const int leftRoom = owner.left() - screen.left() - Gap;
    const int belowRoom = screen.bottom() - owner.bottom() - Gap;
    const auto right = [&](int w) { return QRect(owner.right() + 1 + Gap, top, w, height); };
    const auto left = [&](int w) { return QRect(owner.left() - Gap - w, top, w, height); };

    if (rightRoom >= preferred.width())
        return right(preferred.width());
    if (leftRoom >= preferred.width())
        return left(preferred.width());

    // The largest of the narrowed windows that fit beside or below.
    QRect best;
    const auto consider = [&](const QRect& frame, bool fits) {
        // Strictly larger, so on equal areas the earlier candidate stays: right, then left, then
        // below.
        if (fits && frame.width() * frame.height() > best.width() * best.height())
            best = frame;
    };
    consider(right(rightRoom), rightRoom >= MinimumWidth);
    consider(left(leftRoom), leftRoom >= MinimumWidth);
    const int x = std::clamp(owner.left(), screen.left(), screen.right() + 1 - width);
    consider(QRect(x, owner.bottom() + 1 + Gap, width, std::min(preferred.height(), belowRoom)),
        belowRoom >= MinimumHeight);
    if (!best.isNull())
        return best;
    // This frame may cover the owner.
    return {rightRoom >= leftRoom ? screen.right() + 1 - width : screen.left(), top, width, height};
}

} // namespace HelpPlacement
