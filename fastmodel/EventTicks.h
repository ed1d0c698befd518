#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "Select.h"
#include "Types.h"

// The ticks of a generation at which an event occurs, and for any tick the
// first event after it, found in a few steps whatever the generation's
// length: a bit for every tick, and a bit for every word of those that holds
// an event. In a generation of up to 4,032 ticks the first event at or after
// each word is looked up instead, once the events are all in (Index), and a
// query takes no branch: whether the next event lies in the same word is a
// coin toss.
class EventTicks
{
public:
    explicit EventTicks(Tick ticks);

    // Adds an event at t when `isEvent` (a tick of the generation, or the
    // one past its end when not), so that the caller need not branch on it.
    // True when there was none at t before.
    bool Add(Tick t, bool isEvent)
    {
        const auto word = static_cast<std::size_t>(t >> 6);
        const std::uint64_t bit = std::uint64_t {1} << (t & 63);
        const std::uint64_t before = ticks_[word];
        ticks_[word] = before | (bit & (0 - static_cast<std::uint64_t>(isEvent)));
        words_[word >> 6] |= static_cast<std::uint64_t>(isEvent) << (word & 63);
        return isEvent & ((before & bit) == 0);
    }
    // After the last Add, before the first query.
    void Index();
    // The first event at a tick after t (which may be negative or past the
    // end); a tick of the generation's length or more when there is none.
    Tick FirstAfter(Tick t) const
    {
        if (!short_)
            return FirstAfterInLong(t);
        constexpr std::uint64_t top = std::uint64_t {1} << 63;
        const Tick from = Select(t + 1 < 0, 0, Select(t + 1 > length_, length_, t + 1));
        const int word = from >> 6;
        const std::uint64_t here
            = ticks_[static_cast<std::size_t>(word)] & (~std::uint64_t {0} << (from & 63));
        // `top` keeps an empty word from costing a branch; its answer goes unused.
        const Tick inHere = word * 64 + std::countr_zero(here | top);
        return Select(here != 0, inHere, firstFrom_[static_cast<std::size_t>(word) + 1]);
    }
    // The last event's tick; -1 when there is none.
    Tick Last() const;
    // Takes out the events at these ticks, which must be all there are.
    void Clear(const Tick* added, int count);

private:
    Tick FirstAfterInLong(Tick t) const;

    Tick length_;
    bool short_;
    std::vector<std::uint64_t> ticks_; // bit t % 64 of word t / 64: an event at t
    std::vector<std::uint64_t> words_; // bit w % 64 of word w / 64: ticks_[w] holds one
    std::vector<Tick> firstFrom_; // in a short generation: the first event at or after word w
};
