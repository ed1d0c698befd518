// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <vector>

#include "Types.h"

// The noetic groups of one generation, as sets joined at each passage: the
// newborn, the timelines that pass into it and every member of their groups
// become one group, named for the newborn, whose palette colour it takes.
// Each timeline is the newborn of at most one event, so every name stands for
// one group, and a group's colour is that of the last passage that joined it.
class NoeticGroups
{
public:
    explicit NoeticGroups(int timelines);

    // Every timeline in no group: the start of a generation.
    void Reset();
    void Join(int newborn, std::span<const int> passing);

    // The slot of the newborn that names the timeline's group; -1 for none.
    int NameOf(int slot);
    // The group's colour: white for a timeline in no group. Slots and names
    // up to the palette's 50.
    Colour ColourOf(int slot);

private:
    int Root(int slot);

    std::vector<int> parent_;
    std::vector<int> name_; // of a root's group; -1 while the timeline is in none
};
