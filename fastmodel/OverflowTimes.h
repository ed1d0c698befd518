// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "Types.h"

// The entries of the times outside a TimeTable, in room sized once for a
// population, so that no generation allocates: open addressing with linear
// probing over a power of two of places, each found from its time by a
// multiplicative hash.
//
// A removal never empties an entry it has filled (each sweep keeps the slot
// it visits at its time, and moves others only to fill another entry), so
// the times entered between two calls of Clear are times the population
// holds at the end: two a slot at most, a quarter of the places at most.
template <class Entry> class OverflowTimes
{
public:
    explicit OverflowTimes(int timelines)
        : mask_(std::bit_ceil(8 * static_cast<std::size_t>(timelines)) - 1),
          shift_(64 - std::countr_zero(mask_ + 1)),
          times_(mask_ + 1, Free),
          entries_(mask_ + 1),
          used_(mask_ + 1)
    {
    }

    // The entry of `time`, a time outside the table; added, holding nobody,
    // when there is none yet.
    Entry& operator[](Tick time)
    {
        std::size_t place = Hash(time);
        while (times_[place] != time) {
            if (times_[place] == Free) {
                times_[place] = time;
                used_[count_++] = place;
                break;
            }
            place = (place + 1) & mask_;
        }
        return entries_[place];
    }

    // Takes out every time; the caller has emptied their entries or means
    // them to be forgotten.
    void Clear()
    {
        for (std::size_t k = 0; k < count_; ++k) {
            times_[used_[k]] = Free;
            entries_[used_[k]] = Entry {};
        }
        count_ = 0;
    }

private:
    // Time 0 lies in every table, so it never comes here and can mark a
    // free place.
    static constexpr Tick Free = 0;

    // Fibonacci hashing: the top bits of the product, so that times a
    // generation's length apart spread over the places.
    std::size_t Hash(Tick time) const
    {
        const std::uint64_t product
            = static_cast<std::uint64_t>(static_cast<std::uint32_t>(time)) * 0x9E3779B97F4A7C15ULL;
        return static_cast<std::size_t>(product >> shift_);
    }

    std::size_t mask_;
    int shift_;
    std::vector<Tick> times_;
    std::vector<Entry> entries_;
    std::vector<std::size_t> used_; // the places in use, in the order they were taken
    std::size_t count_ = 0;
};
