// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

// A set of slots (0 .. size - 1) taken out lowest first, where slots are only
// ever added above the last one taken out.
class SlotSet
{
public:
    void Reset(int size)
    {
        words_.assign(static_cast<std::size_t>((size + 63) / 64), 0);
        first_ = 0;
    }
    void Add(int slot)
    {
        words_[static_cast<std::size_t>(slot >> 6)] |= std::uint64_t {1} << (slot & 63);
    }
    // The lowest slot in the set, taken out of it; -1 when it is empty.
    int TakeLowest()
    {
        for (; first_ < words_.size(); ++first_) {
            std::uint64_t& word = words_[first_];
            if (word != 0) {
                const int bit = std::countr_zero(word);
                word &= word - 1;
                return static_cast<int>(first_ * 64) + bit;
            }
        }
        return -1;
    }
    void Clear()
    {
        for (std::uint64_t& word : words_)
            word = 0;
        first_ = 0;
    }

private:
    std::vector<std::uint64_t> words_;
    std::size_t first_ = 0; // every word below it is empty
};
