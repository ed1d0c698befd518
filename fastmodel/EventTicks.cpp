// SPDX-License-Identifier: GPL-3.0-or-later
#include "EventTicks.h"

#include <algorithm>

#include "VectorKernel.h"

namespace {

constexpr Tick MostTicksInShort = 64 * 64 - 1;

// The word of a tick's bit. Ticks given are never negative, so they are
// shifted as unsigned numbers, which widen to an index at no cost.
std::size_t WordOf(Tick tick)
{
    return static_cast<std::uint32_t>(tick) >> 6;
}

// The events in `word` before tick `from` of it, plus those of the words
// before it: `from` is a tick of the generation or its length.
int Below(Tick from, const std::uint64_t* ticks, const int* before)
{
    const std::size_t word = WordOf(from);
    const std::uint64_t below = ticks[word] & ((std::uint64_t {1} << (from & 63)) - 1);
    return before[word] + std::popcount(below);
}

// The events before the first at or after `from` in a long generation:
// those of the words before that event's word, and of its own word before
// it; all of them past the last word with an event, so that the search for
// the next one never runs to the end of the generation. Always inlined, so
// that in CountBefore's build for processors with a bit count it takes one
// instruction, not a call to a loop of shifts.
[[gnu::always_inline]] inline int BelowInLong(Tick from, const std::uint64_t* ticks,
    const std::uint64_t* words, std::size_t lastWord, const int* before, int count)
{
    const std::size_t word = WordOf(from);
    if (ticks[word] != 0)
        return Below(from, ticks, before);
    if (word >= lastWord)
        return count;
    // The next word with an event: in this word of words, or in a later one.
    const std::size_t next = word + 1;
    std::size_t block = next >> 6;
    std::uint64_t found = words[block] & (~std::uint64_t {0} << (next & 63));
    while (found == 0)
        found = words[++block];
    return before[block * 64 + static_cast<std::size_t>(std::countr_zero(found))];
}

} // namespace

// A count for every word costs a step a word in every generation; the search
// of a long generation costs about 20 instructions a timeline. So a
// generation counts every word up to 128 ticks a timeline, or in any case up
// to 4,095 ticks.
EventTicks::EventTicks(Tick ticks, int timelines)
    : length_(ticks),
      short_(ticks <= std::max(MostTicksInShort, 128 * static_cast<Tick>(timelines))),
      // Room for the tick past the end.
      ticks_(static_cast<std::size_t>(ticks) / 64 + 1),
      words_(short_ ? 0 : ticks_.size() / 64 + 1),
      before_(ticks_.size())
{
}

// The loops run on local copies of the arrays' places, which the stores
// could otherwise be taken to change; built for newer processors too, where
// a bit is set with a shift that needs no count register.
ZELCALC_VECTOR_KERNEL void EventTicks::Add(std::span<const Tick> ticks)
{
    std::uint64_t* const bits = ticks_.data();
    for (const Tick t : ticks)
        bits[WordOf(t)] |= std::uint64_t {1} << (t & 63);
    if (!short_) {
        std::uint64_t* const words = words_.data();
        for (const Tick t : ticks)
            words[static_cast<std::size_t>(t >> 12)] |= std::uint64_t {1} << ((t >> 6) & 63);
    }
}

// The tick past the end, where Add puts what is not an event, taken out
// first. In a short generation, every word's count from the first up; in a
// long one, the words that hold events in order, found through words_.
ZELCALC_VECTOR_KERNEL int EventTicks::Index()
{
    const auto end = static_cast<std::size_t>(length_ >> 6);
    ticks_[end] &= ~(std::uint64_t {1} << (length_ & 63));
    int events = 0;
    if (short_) {
        for (std::size_t word = 0; word <= end; ++word) {
            before_[word] = events;
            events += std::popcount(ticks_[word]);
        }
    } else {
        if (ticks_[end] == 0)
            words_[end >> 6] &= ~(std::uint64_t {1} << (end & 63));
        lastWord_ = 0;
        for (std::size_t block = 0; block < words_.size(); ++block) {
            for (std::uint64_t words = words_[block]; words != 0; words &= words - 1) {
                const auto word = block * 64 + static_cast<std::size_t>(std::countr_zero(words));
                before_[word] = events;
                events += std::popcount(ticks_[word]);
                lastWord_ = word;
            }
        }
    }
    count_ = events;
    return events;
}

ZELCALC_VECTOR_KERNEL void EventTicks::CountBefore(
    std::span<const Tick> from, std::int32_t* counts) const
{
    const std::uint64_t* const ticks = ticks_.data();
    const int* const before = before_.data();
    if (!short_) {
        const std::uint64_t* const words = words_.data();
        for (const Tick f : from)
            ++counts[static_cast<std::uint32_t>(
                BelowInLong(f, ticks, words, lastWord_, before, count_))];
        return;
    }
    // A count is never negative: as an unsigned number it needs no widening.
    for (const Tick f : from)
        ++counts[static_cast<std::uint32_t>(Below(f, ticks, before))];
}

namespace {

// The places as bits: a bit is set in `once` at a place's first timeline, in
// `twice` at its second. Both stay in registers, so that timelines falling
// on the same place do not wait for each other as counts in memory would.
template <typename PlaceOf>
[[gnu::always_inline]] inline EventTicks::Tally TallyPlaces(
    std::span<const Tick> from, int events, PlaceOf placeOf)
{
    std::uint64_t once = 0;
    std::uint64_t twice = 0;
    for (const Tick f : from) {
        const auto place = static_cast<std::uint32_t>(placeOf(f));
        const std::uint64_t bit = std::uint64_t {1} << (place & 63);
        twice |= once & bit;
        once |= bit;
    }
    const std::uint64_t eventBits = (std::uint64_t {1} << events) - 1;
    EventTicks::Tally tally;
    tally.none = events - std::popcount(once & eventBits);
    tally.one = std::popcount(once & ~twice & eventBits);
    return tally;
}

} // namespace

ZELCALC_VECTOR_KERNEL EventTicks::Tally EventTicks::TallyBefore(std::span<const Tick> from) const
{
    const std::uint64_t* const ticks = ticks_.data();
    const int* const before = before_.data();
    if (!short_) {
        const std::uint64_t* const words = words_.data();
        return TallyPlaces(from, count_,
            [&](Tick f) { return BelowInLong(f, ticks, words, lastWord_, before, count_); });
    }
    return TallyPlaces(from, count_, [&](Tick f) { return Below(f, ticks, before); });
}

void EventTicks::Clear(std::span<const Tick> added)
{
    if (short_) {
        std::fill(ticks_.begin(), ticks_.end(), 0);
        return;
    }
    for (const Tick t : added) {
        const auto word = static_cast<std::size_t>(std::clamp(t, 0, length_) >> 6);
        ticks_[word] = 0;
        words_[word >> 6] = 0;
    }
}

int EventTicks::BeforeInShort(Tick from) const
{
    return Below(from, ticks_.data(), before_.data());
}

int EventTicks::BeforeInLong(Tick from) const
{
    return BelowInLong(from, ticks_.data(), words_.data(), lastWord_, before_.data(), count_);
}
