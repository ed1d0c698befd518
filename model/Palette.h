// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Types.h"

// The founding colours of the noetic groups: a group formed at a passage
// whose newborn is timeline k takes colour k.
inline constexpr PerTimeline<Colour> FoundingColours = {
    MakeColour(255, 204, 102),
    MakeColour(153, 153, 204),
    MakeColour(255, 255, 153),
    MakeColour(204, 204, 255),
    MakeColour(204, 255, 204),
    MakeColour(255, 204, 204),
    MakeColour(204, 102, 51),
    MakeColour(204, 0, 255),
    MakeColour(153, 153, 102),
    MakeColour(51, 255, 255),
    MakeColour(153, 204, 0),
    MakeColour(153, 0, 153),
    MakeColour(255, 153, 51),
    MakeColour(153, 153, 255),
    MakeColour(255, 255, 102),
    MakeColour(153, 204, 255),
    MakeColour(153, 255, 204),
    MakeColour(255, 153, 255),
    MakeColour(153, 102, 51),
    MakeColour(153, 51, 255),
    MakeColour(204, 153, 102),
    MakeColour(0, 204, 204),
    MakeColour(153, 204, 102),
    MakeColour(204, 153, 204),
    MakeColour(255, 153, 102),
    MakeColour(102, 51, 255),
    MakeColour(255, 204, 0),
    MakeColour(153, 204, 204),
    MakeColour(51, 255, 153),
    MakeColour(255, 0, 204),
    MakeColour(102, 51, 0),
    MakeColour(51, 204, 255),
    MakeColour(102, 102, 102),
    MakeColour(51, 153, 255),
    MakeColour(102, 153, 0),
    MakeColour(153, 102, 153),
    MakeColour(255, 102, 0),
    MakeColour(51, 0, 153),
    MakeColour(204, 204, 0),
    MakeColour(102, 153, 204),
    MakeColour(204, 255, 153),
    MakeColour(204, 0, 153),
    MakeColour(204, 153, 0),
    MakeColour(51, 0, 204),
    MakeColour(153, 153, 153),
    MakeColour(0, 51, 204),
    MakeColour(51, 153, 51),
    MakeColour(153, 51, 102),
    MakeColour(153, 51, 0),
    MakeColour(153, 51, 204),
};

// The founding colour of the group formed when timeline `index` is the newborn.
constexpr Colour PaletteColour(int index)
{
    return FoundingColours[static_cast<std::size_t>(index)];
}
