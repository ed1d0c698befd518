// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include "SlotSet.h"
#include "TimeTable.h"

// Which of their two times the slots in question hold.
enum class Kind { Births, Deaths };

// The lowest and the highest time of a population.
struct TimeBounds
{
    Tick lowest = 0;
    Tick highest = 0;
};
TimeBounds BoundsOf(std::span<const Tick> birth, std::span<const Tick> death);

// The two ways DuplicateRemover keeps which slots hold each time, with the
// same operations: for up to 64 timelines a word of bits each for the
// births and the deaths at a time, tested, split and joined in an
// instruction or two and without branches; for more, lists through the
// slots.
//
// Between two calls of Remove every entry holds nobody: each call empties
// the entries of the times its slots end at, the only ones it leaves
// holding anyone. The loops through every slot, and At, look the times up
// without a test when the population lies in the table, as it does in any
// run but one of odd sizes: nudges keep times between the lowest of them
// and the top of the range of fresh times.

// Up to 64 timelines. The births' and the deaths' bits are two tables, one
// word a time each, so that a time's place in either is its index scaled by
// the word's size, which the processor's addressing takes for nothing; an
// entry is the pair of places.
class SlotMasks
{
public:
    static constexpr int MostSlots = 64;
    using Set = std::uint64_t;
    struct Entry
    {
        Set* births;
        Set* deaths;
    };
    // The slots a sweep has still to visit.
    class Pending
    {
    public:
        explicit Pending(int /*timelines*/) { }
        void Add(Set members) { bits_ |= members; }
        // The lowest slot, taken out; -1 when there is none.
        int TakeLowest()
        {
            if (bits_ == 0)
                return -1;
            const int slot = std::countr_zero(bits_);
            bits_ &= bits_ - 1;
            return slot;
        }
        void Clear() { bits_ = 0; }

    private:
        Set bits_ = 0;
    };

    SlotMasks(Tick lowest, Tick highest, int timelines)
        : births_(lowest, highest, timelines),
          deaths_(lowest, highest, timelines),
          birthsAt_(births_),
          deathsAt_(deaths_)
    {
    }

    // The entry of a time; without a test of the tables' bounds when the
    // population entered last lies in them, as nearly every one does.
    Entry At(Tick time)
    {
        return inTable_ ? Entry {&birthsAt_[time], &deathsAt_[time]}
                        : Entry {&births_[time], &deaths_[time]};
    }
    // Enters every slot's times, which lie within `bounds`; writes the
    // times found already held to `shared` and returns how many there are (a
    // time held thrice comes twice).
    std::size_t EnterAll(
        std::span<const Tick> birth, std::span<const Tick> death, TimeBounds bounds, Tick* shared);
    // Empties the entries of the times the slots hold.
    void EmptyAll(std::span<const Tick> birth, std::span<const Tick> death);

    template <Kind kind> bool Any(Entry e) const { return Of<kind>(e) != 0; }
    template <Kind kind> bool Two(Entry e) const
    {
        const Set s = Of<kind>(e);
        return (s & (s - 1)) != 0;
    }
    // Adds the holders to `pending`: all of them when there are two or more
    // (MarkIfTwo), all of them (MarkAll), or those above `slot` when there
    // are two or more (MarkAboveIfTwo) or in any case (MarkAbove).
    template <Kind kind> void MarkIfTwo(Pending& pending, Entry e) const
    {
        pending.Add(Of<kind>(e) & AllOrNone(Two<kind>(e)));
    }
    template <Kind kind> void MarkAll(Pending& pending, Entry e) const { pending.Add(Of<kind>(e)); }
    template <Kind kind> void MarkAboveIfTwo(Pending& pending, Entry e, int slot) const
    {
        pending.Add(Of<kind>(e) & Above(slot) & AllOrNone(Two<kind>(e)));
    }
    template <Kind kind> void MarkAbove(Pending& pending, Entry e, int slot) const
    {
        pending.Add(Of<kind>(e) & Above(slot));
    }
    // Adds the births when the entry holds a death too.
    void MarkBirthsWithDeaths(Pending& pending, Entry e) const
    {
        pending.Add(*e.births & AllOrNone(*e.deaths != 0));
    }
    // Moves the holders in `from` but `keep` (MoveOthers) or all of them
    // (MoveAll) to `to`, which is the entry of `toTime`, and sets their
    // times to it.
    template <Kind kind>
    void MoveOthers(Entry from, Entry to, int keep, Tick toTime, std::span<Tick> times)
    {
        const Set kept = Set {1} << keep;
        const Set moved = Of<kind>(from) & ~kept;
        Of<kind>(from) = kept;
        Of<kind>(to) |= moved;
        SetTimes(moved, toTime, times);
    }
    template <Kind kind> void MoveAll(Entry from, Entry to, Tick toTime, std::span<Tick> times)
    {
        const Set moved = Of<kind>(from);
        Of<kind>(from) = 0;
        Of<kind>(to) |= moved;
        SetTimes(moved, toTime, times);
    }

private:
    template <Kind kind> static Set& Of(Entry e)
    {
        return kind == Kind::Births ? *e.births : *e.deaths;
    }
    static Set AllOrNone(bool all) { return 0 - static_cast<Set>(all); }
    // The slots above `slot` (0 .. 63).
    static Set Above(int slot) { return ~((Set {2} << slot) - 1); }
    template <class Lookup>
    static std::size_t EnterAllIn(const Lookup& births, const Lookup& deaths,
        std::span<const Tick> birth, std::span<const Tick> death, Tick* shared);
    static void SetTimes(Set members, Tick time, std::span<Tick> times)
    {
        for (; members != 0; members &= members - 1)
            times[static_cast<std::size_t>(std::countr_zero(members))] = time;
    }

    TimeTable<Set> births_, deaths_;
    // Taken afresh at each EnterAll, so that moved holders look up their own
    // tables.
    TimeTable<Set>::Direct birthsAt_, deathsAt_;
    bool inTable_ = false; // every time of the population lies in the tables
};

// Any number of timelines (up to 32,767, the slots being 16-bit numbers).
class SlotLists
{
public:
    struct Entry
    {
        std::int16_t births = -1; // the first holder; -1: none
        std::int16_t deaths = -1;
    };
    class Pending
    {
    public:
        explicit Pending(int size) { set_.Reset(size); }
        void Add(int slot) { set_.Add(slot); }
        int TakeLowest() { return set_.TakeLowest(); }
        void Clear() { set_.Clear(); }

    private:
        SlotSet set_;
    };

    SlotLists(Tick lowest, Tick highest, int timelines);

    Entry& At(Tick time) { return inTable_ ? direct_[time] : table_[time]; }
    std::size_t EnterAll(
        std::span<const Tick> birth, std::span<const Tick> death, TimeBounds bounds, Tick* shared);
    void EmptyAll(std::span<const Tick> birth, std::span<const Tick> death);

    template <Kind kind> bool Any(const Entry& e) const { return Of<kind>(e) >= 0; }
    template <Kind kind> bool Two(const Entry& e) const { return After<kind>(Of<kind>(e)) >= 0; }
    template <Kind kind> void MarkIfTwo(Pending& pending, const Entry& e) const
    {
        if (Two<kind>(e))
            MarkAll<kind>(pending, e);
    }
    template <Kind kind> void MarkAll(Pending& pending, const Entry& e) const
    {
        MarkAbove<kind>(pending, e, -1);
    }
    template <Kind kind> void MarkAboveIfTwo(Pending& pending, const Entry& e, int slot) const
    {
        if (Two<kind>(e))
            MarkAbove<kind>(pending, e, slot);
    }
    template <Kind kind> void MarkAbove(Pending& pending, const Entry& e, int slot) const
    {
        for (int s = Of<kind>(e); s >= 0; s = After<kind>(s)) {
            if (s > slot)
                pending.Add(s);
        }
    }
    void MarkBirthsWithDeaths(Pending& pending, const Entry& e) const
    {
        if (Any<Kind::Deaths>(e))
            MarkAll<Kind::Births>(pending, e);
    }
    template <Kind kind>
    void MoveOthers(Entry& from, Entry& to, int keep, Tick toTime, std::span<Tick> times)
    {
        for (int s = Of<kind>(from); s >= 0;) {
            const int after = After<kind>(s);
            if (s != keep) {
                After<kind>(s) = Of<kind>(to);
                Of<kind>(to) = static_cast<std::int16_t>(s);
                times[static_cast<std::size_t>(s)] = toTime;
            }
            s = after;
        }
        Of<kind>(from) = static_cast<std::int16_t>(keep);
        After<kind>(keep) = -1; // with no slot kept, entry 0, which stays -1
    }
    template <Kind kind> void MoveAll(Entry& from, Entry& to, Tick toTime, std::span<Tick> times)
    {
        MoveOthers<kind>(from, to, -1, toTime, times);
    }

private:
    template <Kind kind> static std::int16_t& Of(Entry& e)
    {
        return kind == Kind::Births ? e.births : e.deaths;
    }
    template <Kind kind> static std::int16_t Of(const Entry& e)
    {
        return kind == Kind::Births ? e.births : e.deaths;
    }
    // The slot after `slot` in its list (-1 included: an empty list) is at
    // next[slot + 1], entry 0 staying -1, so that a list's second holder is
    // looked up without testing for an empty list first.
    template <Kind kind> std::int16_t& After(int slot)
    {
        return (kind == Kind::Births ? nextBirth_ : nextDeath_)[static_cast<std::size_t>(slot) + 1];
    }
    template <Kind kind> std::int16_t After(int slot) const
    {
        return (kind == Kind::Births ? nextBirth_ : nextDeath_)[static_cast<std::size_t>(slot) + 1];
    }
    template <class Lookup>
    std::size_t EnterAllIn(const Lookup& table, std::span<const Tick> birth,
        std::span<const Tick> death, Tick* shared);

    TimeTable<Entry> table_;
    TimeTable<Entry>::Direct direct_; // taken afresh at each EnterAll
    bool inTable_ = false;
    std::vector<std::int16_t> nextBirth_, nextDeath_;
};
