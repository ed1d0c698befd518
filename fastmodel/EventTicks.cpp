#include "EventTicks.h"

#include <algorithm>

namespace {

constexpr Tick MostTicksInShort = 63 * 64;

} // namespace

EventTicks::EventTicks(Tick ticks)
    : length_(ticks),
      short_(ticks <= MostTicksInShort),
      // Room for the tick past the end, and in a short generation for every
      // word of words.
      ticks_(std::max<std::size_t>(static_cast<std::size_t>(ticks) / 64 + 1, 64)),
      words_(ticks_.size() / 64 + 1),
      firstFrom_(short_ ? 66 : 0, ticks)
{
}

void EventTicks::Index()
{
    if (!short_)
        return;
    // From the word holding the last tick down; the words after it hold none.
    for (int word = length_ >> 6; word >= 0; --word) {
        const std::uint64_t bits = ticks_[static_cast<std::size_t>(word)];
        firstFrom_[static_cast<std::size_t>(word)] = bits != 0
            ? word * 64 + std::countr_zero(bits)
            : firstFrom_[static_cast<std::size_t>(word) + 1];
    }
}

Tick EventTicks::Last() const
{
    for (std::size_t block = words_.size(); block-- > 0;) {
        if (const std::uint64_t words = words_[block]) {
            const auto word = block * 64 + 63 - static_cast<std::size_t>(std::countl_zero(words));
            return static_cast<Tick>(word * 64 + 63)
                - static_cast<Tick>(std::countl_zero(ticks_[word]));
        }
    }
    return -1;
}

void EventTicks::Clear(const Tick* added, int count)
{
    for (int k = 0; k < count; ++k) {
        const auto word = static_cast<std::size_t>(added[k] >> 6);
        ticks_[word] = 0;
        words_[word >> 6] = 0;
    }
}

Tick EventTicks::FirstAfterInLong(Tick t) const
{
    const Tick from = std::max(t + 1, 0);
    if (from >= length_)
        return length_;
    const int word = from >> 6;
    const std::uint64_t here
        = ticks_[static_cast<std::size_t>(word)] & (~std::uint64_t {0} << (from & 63));
    if (here != 0)
        return word * 64 + std::countr_zero(here);
    // The next word with an event: in this word of words, or in a later one.
    const int next = word + 1;
    auto block = static_cast<std::size_t>(next >> 6);
    std::uint64_t words = words_[block] & (~std::uint64_t {0} << (next & 63));
    while (words == 0) {
        if (++block == words_.size())
            return length_;
        words = words_[block];
    }
    const auto found = static_cast<int>(block) * 64 + std::countr_zero(words);
    return found * 64 + std::countr_zero(ticks_[static_cast<std::size_t>(found)]);
}
