#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Types.h"

// An entry for every time, and a flag beside it: a table over the times a
// run meets (lowest .. highest), a map for the others, which only
// timelines carried over many times reach.
template <class Entry> class TimeTable
{
public:
    TimeTable(Tick lowest, Tick highest)
        : lowest_(lowest),
          table_(static_cast<std::size_t>(highest - lowest + 1)),
          flags_(table_.size())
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
            return index < size_ ? entries_[index] : table_->overflow_[time];
        }

    private:
        Tick lowest_;
        Entry* entries_;
        std::size_t size_;
        TimeTable* table_;
    };

    Entry& operator[](Tick time) { return View(*this)[time]; }
    std::uint8_t& Flag(Tick time)
    {
        const std::size_t index = Index(time, lowest_);
        return index < flags_.size() ? flags_[index] : overflowFlags_[time];
    }
    // Forgets the times outside the table, whose entries all hold nothing.
    void ClearOverflow()
    {
        if (!overflow_.empty()) {
            overflow_.clear();
            overflowFlags_.clear();
        }
    }

private:
    // Times below the table wrap round to indexes past its end.
    static std::size_t Index(Tick time, Tick lowest)
    {
        return static_cast<std::uint32_t>(time) - static_cast<std::uint32_t>(lowest);
    }

    Tick lowest_;
    std::vector<Entry> table_;
    std::vector<std::uint8_t> flags_;
    std::unordered_map<Tick, Entry> overflow_;
    std::unordered_map<Tick, std::uint8_t> overflowFlags_;
};
