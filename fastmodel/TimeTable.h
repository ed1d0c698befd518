// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "OverflowTimes.h"
#include "Types.h"

// An entry for every time: a table over the times a run meets (lowest ..
// highest), and room for the others, which only timelines carried over many
// times reach.
template <class Entry> class TimeTable
{
public:
    TimeTable(Tick lowest, Tick highest, int timelines)
        : lowest_(lowest),
          table_(static_cast<std::size_t>(highest - lowest + 1)),
          overflow_(timelines)
    {
    }

    // The table's place and size as values, for the loops that go through
    // every timeline: stores to the entries or to the times could otherwise
    // be taken to change them, and they would be read again at each step.
    class View
    {
    public:
        explicit View(TimeTable& table)
            : lowest_(table.lowest_),
              entries_(table.table_.data()),
              size_(table.table_.size()),
              table_(&table)
        {
        }
        Entry& operator[](Tick time) const
        {
            const std::size_t index = Index(time, lowest_);
            return index < size_ ? entries_[index] : table_->Overflow(time);
        }

    private:
        Tick lowest_;
        Entry* entries_;
        std::size_t size_;
        TimeTable* table_;
    };
    // The same for times known to lie in the table, with no test.
    class Direct
    {
    public:
        // Through the entry of time 0 (the tables start at or below it and
        // end at or above it), so that a look-up is one addition.
        explicit Direct(TimeTable& table) : zero_(table.table_.data() - table.lowest_) { }
        Entry& operator[](Tick time) const { return zero_[time]; }

    private:
        Entry* zero_;
    };
    // Whether every time from `lowest` to `highest` lies in the table.
    bool Holds(Tick lowest, Tick highest) const
    {
        return lowest >= lowest_ && highest >= lowest && Index(highest, lowest_) < table_.size();
    }

    Entry& operator[](Tick time) { return View(*this)[time]; }
    // Empties the entry of `time` if it lies in the table (those outside go
    // with ClearOverflow): without a branch, into a place nothing reads.
    void EmptyInTable(Tick time)
    {
        const std::size_t index = Index(time, lowest_);
        Entry* const place = index < table_.size() ? table_.data() + index : &sink_;
        *place = Entry {};
    }
    // Forgets the times outside the table.
    void ClearOverflow() { overflow_.Clear(); }

private:
    // Out of the loops' way: only timelines carried over many times get here.
    [[gnu::cold, gnu::noinline]] Entry& Overflow(Tick time) { return overflow_[time]; }
    // Times below the table wrap round to indexes past its end.
    static std::size_t Index(Tick time, Tick lowest)
    {
        return static_cast<std::uint32_t>(time) - static_cast<std::uint32_t>(lowest);
    }

    Tick lowest_;
    std::vector<Entry> table_;
    OverflowTimes<Entry> overflow_;
    Entry sink_;
};
