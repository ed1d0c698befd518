// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include "Types.h"

// The ticks of a generation at which an event occurs, and for any tick the
// number of events before it, which is the place of the event that a
// timeline dead just before that tick passes into: a bit for every tick, and
// a bit for every word of those that holds an event. Once the events are all
// in (Index), each word that holds one knows how many events the words
// before it hold; in a short generation (one of up to 4,095 ticks, or 128 a
// timeline) every word does, and a count takes no branch.
class EventTicks
{
public:
    // For generations of `ticks` ticks with `timelines` timelines.
    EventTicks(Tick ticks, int timelines);

    // Adds an event at each tick given, a tick of the generation or, for
    // none, the generation's length, so that the caller need not branch on
    // which timelines make events.
    void Add(std::span<const Tick> ticks);
    // After the last Add, before the first count: returns the number of
    // events.
    int Index();
    // The number of events at ticks before `from`, a tick of the generation
    // or its length.
    int Before(Tick from) const { return short_ ? BeforeInShort(from) : BeforeInLong(from); }
    // Adds 1 to counts[Before(f)] for each f.
    void CountBefore(std::span<const Tick> from, std::int32_t* counts) const;

    // Of the places Before(f) for each f: the events that none falls on,
    // and those that exactly one does.
    struct Tally
    {
        std::int32_t none = 0;
        std::int32_t one = 0;
    };
    // Up to this many events the places are bits of one word.
    static constexpr int MostEventsTallied = 63;
    // After Index, with at most MostEventsTallied events.
    Tally TallyBefore(std::span<const Tick> from) const;
    // Takes out every event; `added` holds every tick added since the last
    // Clear, and may hold other ticks too.
    void Clear(std::span<const Tick> added);

private:
    int BeforeInShort(Tick from) const;
    int BeforeInLong(Tick from) const;

    Tick length_;
    bool short_;
    std::vector<std::uint64_t> ticks_; // bit t % 64 of word t / 64: an event at t
    std::vector<std::uint64_t>
        words_; // in a long generation: bit w % 64 of word w / 64: ticks_[w] holds one
    std::vector<int> before_; // by word: the events of the words before it
    int count_ = 0; // after Index: all the events
    std::size_t lastWord_ = 0; // after Index, in a long generation: the last word with one
};
