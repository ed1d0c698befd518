// SPDX-License-Identifier: GPL-3.0-or-later
#include "SlotHolders.h"

#include <algorithm>

#include "VectorKernel.h"

ZELCALC_VECTOR_KERNEL TimeBounds BoundsOf(std::span<const Tick> birth, std::span<const Tick> death)
{
    Tick lowest = birth.front();
    Tick highest = birth.front();
    for (std::size_t i = 0; i < birth.size(); ++i) {
        lowest = std::min({lowest, birth[i], death[i]});
        highest = std::max({highest, birth[i], death[i]});
    }
    return {lowest, highest};
}

namespace {

// Empties the entries of the population's times, the only ones a removal
// leaves holding anyone, and forgets the times outside the table.
template <class Entry>
void EmptyEntries(
    TimeTable<Entry>& table, bool inTable, std::span<const Tick> birth, std::span<const Tick> death)
{
    if (inTable) {
        const typename TimeTable<Entry>::Direct lookup(table);
        for (std::size_t i = 0; i < birth.size(); ++i) {
            lookup[birth[i]] = Entry {};
            lookup[death[i]] = Entry {};
        }
    } else {
        // The times outside the table are emptied all at once, not looked up.
        for (std::size_t i = 0; i < birth.size(); ++i) {
            table.EmptyInTable(birth[i]);
            table.EmptyInTable(death[i]);
        }
        table.ClearOverflow();
    }
}

} // namespace

// The loops that every population goes through. A time found held as a slot
// enters is shared; it is written to `shared` whatever it is and kept there
// only then, as few times are and a branch would often guess wrong. Births
// come first, so that no death is held yet when they enter.

std::size_t SlotMasks::EnterAll(
    std::span<const Tick> birth, std::span<const Tick> death, TimeBounds bounds, Tick* shared)
{
    inTable_ = table_.Holds(bounds.lowest, bounds.highest);
    return inTable_ ? EnterAllIn(TimeTable<Entry>::Direct(table_), birth, death, shared)
                    : EnterAllIn(TimeTable<Entry>::View(table_), birth, death, shared);
}

template <class Lookup>
std::size_t SlotMasks::EnterAllIn(
    const Lookup& table, std::span<const Tick> birth, std::span<const Tick> death, Tick* shared)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < birth.size(); ++i) {
        Entry& e = table[birth[i]];
        const Set before = e.births;
        e.births = before | Set {1} << i;
        shared[count] = birth[i];
        count += static_cast<std::size_t>(before != 0);
    }
    for (std::size_t i = 0; i < death.size(); ++i) {
        Entry& e = table[death[i]];
        const Set before = e.deaths;
        e.deaths = before | Set {1} << i;
        shared[count] = death[i];
        count += static_cast<std::size_t>((before | e.births) != 0);
    }
    return count;
}

void SlotMasks::EmptyAll(std::span<const Tick> birth, std::span<const Tick> death)
{
    EmptyEntries(table_, inTable_, birth, death);
}

SlotLists::SlotLists(Tick lowest, Tick highest, int timelines)
    : table_(lowest, highest, timelines),
      nextBirth_(static_cast<std::size_t>(timelines) + 1, -1),
      nextDeath_(static_cast<std::size_t>(timelines) + 1, -1)
{
}

std::size_t SlotLists::EnterAll(
    std::span<const Tick> birth, std::span<const Tick> death, TimeBounds bounds, Tick* shared)
{
    inTable_ = table_.Holds(bounds.lowest, bounds.highest);
    return inTable_ ? EnterAllIn(TimeTable<Entry>::Direct(table_), birth, death, shared)
                    : EnterAllIn(TimeTable<Entry>::View(table_), birth, death, shared);
}

template <class Lookup>
std::size_t SlotLists::EnterAllIn(
    const Lookup& table, std::span<const Tick> birth, std::span<const Tick> death, Tick* shared)
{
    std::int16_t* const nextBirth = nextBirth_.data() + 1;
    std::int16_t* const nextDeath = nextDeath_.data() + 1;
    std::size_t count = 0;
    for (std::size_t i = 0; i < birth.size(); ++i) {
        Entry& e = table[birth[i]];
        const std::int16_t before = e.births;
        nextBirth[i] = before;
        e.births = static_cast<std::int16_t>(i);
        shared[count] = birth[i];
        count += static_cast<std::size_t>(before >= 0);
    }
    for (std::size_t i = 0; i < death.size(); ++i) {
        Entry& e = table[death[i]];
        const std::int16_t before = e.deaths;
        nextDeath[i] = before;
        e.deaths = static_cast<std::int16_t>(i);
        shared[count] = death[i];
        count += static_cast<std::size_t>((before >= 0) | (e.births >= 0));
    }
    return count;
}

void SlotLists::EmptyAll(std::span<const Tick> birth, std::span<const Tick> death)
{
    EmptyEntries(table_, inTable_, birth, death);
}
