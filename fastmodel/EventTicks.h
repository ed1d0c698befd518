#pragma once

#include <cstdint>
#include <vector>

#include "Types.h"

// The ticks of a generation at which an event occurs, and for any tick the
// first event after it, found in a few steps whatever the generation's
// length: a bit for every tick, a bit for every word of those that holds an
// event, and one for every word of these. Generations of up to 4,032 ticks
// need only the first two, and are answered without a branch: whether the
// next event lies in the same word is a coin toss.
class EventTicks
{
public:
    explicit EventTicks(Tick ticks);

    // `isEvent` false adds nothing; the caller need not branch on it.
    void Add(Tick t, bool isEvent)
    {
        const auto word = static_cast<std::size_t>(t >> 6);
        ticks_[word] |= static_cast<std::uint64_t>(isEvent) << (t & 63);
        words_[word >> 6] |= static_cast<std::uint64_t>(isEvent) << (word & 63);
        blocks_ |= static_cast<std::uint64_t>(isEvent) << (word >> 6);
    }
    // Whether there is an event at t, a tick of the generation or the one
    // just past its end.
    bool Has(Tick t) const
    {
        return ((ticks_[static_cast<std::size_t>(t >> 6)] >> (t & 63)) & 1) != 0;
    }
    // The first event at a tick after t (which may be negative or past the
    // end); a tick of the generation's length or more when there is none.
    Tick FirstAfter(Tick t) const { return twoLevels_ ? FirstAfterInTwo(t) : FirstAfterInThree(t); }
    // Takes out the events at these ticks, which must be all there are.
    void Clear(const Tick* added, int count);

private:
    Tick FirstAfterInTwo(Tick t) const;
    Tick FirstAfterInThree(Tick t) const;

    Tick length_;
    bool twoLevels_;
    std::vector<std::uint64_t> ticks_; // bit t % 64 of word t / 64: an event at t
    std::vector<std::uint64_t> words_; // bit w % 64 of word w / 64: ticks_[w] holds one
    std::uint64_t blocks_ = 0; // bit b: words_[b] holds one
};
