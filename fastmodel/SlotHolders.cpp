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
    inTable_ = births_.Holds(bounds.lowest, bounds.highest);
    birthsAt_ = TimeTable<Set>::Direct(births_);
    deathsAt_ = TimeTable<Set>::Direct(deaths_);
    return inTable_ ? EnterAllIn(birthsAt_, deathsAt_, birth, death, shared)
                    : EnterAllIn(TimeTable<Set>::View(births_), TimeTable<Set>::View(deaths_),
                        birth, death, shared);
}

template <class Lookup>
std::size_t SlotMasks::EnterAllIn(const Lookup& births, const Lookup& deaths,
    std::span<const Tick> birth, std::span<const Tick> death, Tick* shared)
{
    std::size_t count = 0;
    Set slot = 1;
    for (const Tick t : birth) {
        Set& holders = births[t];
        shared[count] = t;
        count += static_cast<std::size_t>(holders != 0);
        holders |= slot;
        slot <<= 1;
    }
    slot = 1;
    for (const Tick t : death) {
        Set& holders = deaths[t];
        shared[count] = t;
        count += static_cast<std::size_t>((holders | births[t]) != 0);
        holders |= slot;
        slot <<= 1;
    }
    return count;
}

// A birth's entry holds births only at the population's birth times, a
// death's deaths only at its death times.
void SlotMasks::EmptyAll(std::span<const Tick> birth, std::span<const Tick> death)
{
    if (inTable_) {
        for (const Tick t : birth)
            birthsAt_[t] = 0;
        for (const Tick t : death)
            deathsAt_[t] = 0;
        return;
    }
    for (const Tick t : birth)
        births_.EmptyInTable(t);
    for (const Tick t : death)
        deaths_.EmptyInTable(t);
    births_.ClearOverflow();
    deaths_.ClearOverflow();
}

SlotLists::SlotLists(Tick lowest, Tick highest, int timelines)
    : table_(lowest, highest, timelines),
      direct_(table_),
      nextBirth_(static_cast<std::size_t>(timelines) + 1, -1),
      nextDeath_(static_cast<std::size_t>(timelines) + 1, -1)
{
}

std::size_t SlotLists::EnterAll(
    std::span<const Tick> birth, std::span<const Tick> death, TimeBounds bounds, Tick* shared)
{
    inTable_ = table_.Holds(bounds.lowest, bounds.highest);
    direct_ = TimeTable<Entry>::Direct(table_);
    return inTable_ ? EnterAllIn(direct_, birth, death, shared)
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
