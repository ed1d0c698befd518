#include "EventTicks.h"

#include <algorithm>

#include "VectorKernel.h"

namespace {

constexpr Tick MostTicksInShort = 64 * 64 - 1;

} // namespace

EventTicks::EventTicks(Tick ticks)
    : length_(ticks),
      short_(ticks <= MostTicksInShort),
      // Room for the tick past the end.
      ticks_(static_cast<std::size_t>(ticks) / 64 + 1),
      words_(short_ ? 0 : ticks_.size() / 64 + 1),
      before_(ticks_.size() + 1)
{
}

// In a short generation, every word's count from the first up; in a long
// one, the words that hold events in order, found through words_.
ZELCALC_VECTOR_KERNEL void EventTicks::Index()
{
    int events = 0;
    if (short_) {
        for (std::size_t word = 0; word < ticks_.size(); ++word) {
            before_[word] = events;
            events += std::popcount(ticks_[word]);
        }
        return;
    }
    for (std::size_t block = 0; block < words_.size(); ++block) {
        for (std::uint64_t words = words_[block]; words != 0; words &= words - 1) {
            const auto word = block * 64 + static_cast<std::size_t>(std::countr_zero(words));
            before_[word] = events;
            events += std::popcount(ticks_[word]);
        }
    }
    count_ = events;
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

// The events before the first at or after the tick past t: those of the
// words before that event's word, and of its own word before it.
int EventTicks::UpToInLong(Tick t) const
{
    const Tick from = std::clamp(t + 1, 0, length_);
    const auto word = static_cast<std::size_t>(from >> 6);
    if (const std::uint64_t here = ticks_[word]; here != 0)
        return before_[word] + std::popcount(here & ((std::uint64_t {1} << (from & 63)) - 1));
    // The next word with an event: in this word of words, or in a later one.
    const std::size_t next = word + 1;
    std::size_t block = next >> 6;
    std::uint64_t words = words_[block] & (~std::uint64_t {0} << (next & 63));
    while (words == 0) {
        if (++block >= words_.size())
            return count_;
        words = words_[block];
    }
    return before_[block * 64 + static_cast<std::size_t>(std::countr_zero(words))];
}
