#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include "Select.h"
#include "Types.h"

// The ticks of a generation at which an event occurs, and for any tick the
// number of events up to it, which is the place of the event that a timeline
// dead at that tick passes into: a bit for every tick, and a bit for every
// word of those that holds an event. Once the events are all in (Index),
// each word that holds one knows how many events the words before it hold;
// in a generation of fewer than 4,096 ticks every word does, and a count
// takes no branch.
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
        if (!short_)
            words_[word >> 6] |= static_cast<std::uint64_t>(isEvent) << (word & 63);
        return isEvent & ((before & bit) == 0);
    }
    // After the last Add, before the first count.
    void Index();
    // The number of events at ticks up to t, which may be negative or past
    // the end.
    int UpTo(Tick t) const
    {
        if (!short_)
            return UpToInLong(t);
        const Tick from = Select(t + 1 < 0, 0, Select(t + 1 > length_, length_, t + 1));
        const auto word = static_cast<std::size_t>(from >> 6);
        const std::uint64_t below = ticks_[word] & ((std::uint64_t {1} << (from & 63)) - 1);
        return before_[word] + std::popcount(below);
    }
    // Takes out every event; `added` holds the tick of each Add since the
    // last Clear, and may hold other ticks too.
    void Clear(std::span<const Tick> added);

private:
    int UpToInLong(Tick t) const;

    Tick length_;
    bool short_;
    std::vector<std::uint64_t> ticks_; // bit t % 64 of word t / 64: an event at t
    std::vector<std::uint64_t>
        words_; // in a long generation: bit w % 64 of word w / 64: ticks_[w] holds one
    std::vector<int> before_; // by word: the events of the words before it
    int count_ = 0; // in a long generation, after Index: all the events
};
