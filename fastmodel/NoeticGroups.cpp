// SPDX-License-Identifier: GPL-3.0-or-later
#include "NoeticGroups.h"

#include "Palette.h"

// Keeps the groups as a forest of parent links, in which a slot that is its own parent is a root.
// Join hangs the passing timelines' roots under the newborn's, and lookups read the name stored at
// the root.
NoeticGroups::NoeticGroups(int timelines)
    : parent_(static_cast<std::size_t>(timelines)), name_(static_cast<std::size_t>(timelines))
{
    Reset();
}

void NoeticGroups::Reset()
{
    for (std::size_t i = 0; i < parent_.size(); ++i) {
        parent_[i] = static_cast<int>(i);
        name_[i] = -1;
    }
}

int NoeticGroups::Root(int slot)
{
    while (parent_[static_cast<std::size_t>(slot)] != slot) {
        int& parent = parent_[static_cast<std::size_t>(slot)];
        parent = parent_[static_cast<std::size_t>(parent)]; // halve the path
        slot = parent;
    }
    return slot;
}

void NoeticGroups::Join(int newborn, std::span<const int> passing)
{
    const int root = Root(newborn);
    for (const int slot : passing)
        parent_[static_cast<std::size_t>(Root(slot))] = root;
    // Names of absorbed roots go stale unread. With nothing passing, the newborn still names its
    // own group.
    name_[static_cast<std::size_t>(root)] = newborn;
}

int NoeticGroups::NameOf(int slot)
{
    return name_[static_cast<std::size_t>(Root(slot))];
}

Colour NoeticGroups::ColourOf(int slot)
{
    const int name = NameOf(slot);
    return name < 0 ? White : PaletteColour(name);
}
