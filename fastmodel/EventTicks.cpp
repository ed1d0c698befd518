#include "EventTicks.h"

#include <algorithm>
#include <bit>

namespace {

constexpr std::uint64_t Top = std::uint64_t {1} << 63;
constexpr Tick MostTicksInTwoLevels = 63 * 64;

// The lowest set bit of a word that is not zero; Top keeps a zero word from
// costing a branch (its answer is then 63, which the caller does not use).
int Lowest(std::uint64_t word)
{
    return std::countr_zero(word | Top);
}

} // namespace

EventTicks::EventTicks(Tick ticks)
    : length_(ticks),
      twoLevels_(ticks <= MostTicksInTwoLevels),
      // Room for the ticks past the end that a query may start from, and in
      // the two-level form for every word a query may look at.
      ticks_(std::max<std::size_t>(static_cast<std::size_t>(ticks) / 64 + 2, 64)),
      words_(ticks_.size() / 64 + 1)
{
}

void EventTicks::Clear(const Tick* added, int count)
{
    for (int k = 0; k < count; ++k) {
        const auto word = static_cast<std::size_t>(added[k] >> 6);
        ticks_[word] = 0;
        words_[word >> 6] = 0;
    }
    blocks_ = 0;
}

Tick EventTicks::FirstAfterInTwo(Tick t) const
{
    const Tick from = std::clamp(t + 1, 0, length_);
    const int word = from >> 6;
    const std::uint64_t here
        = ticks_[static_cast<std::size_t>(word)] & (~std::uint64_t {0} << (from & 63));
    // The next word with an event; word 63 is always empty.
    const int next = Lowest(words_[0] & (~std::uint64_t {1} << word));
    const Tick inNext = next * 64 + Lowest(ticks_[static_cast<std::size_t>(next)]);
    const Tick inHere = word * 64 + Lowest(here);
    return here != 0 ? inHere : inNext;
}

Tick EventTicks::FirstAfterInThree(Tick t) const
{
    const Tick from = std::max(t + 1, 0);
    if (from >= length_)
        return length_;
    const int word = from >> 6;
    if (const std::uint64_t here
        = ticks_[static_cast<std::size_t>(word)] & (~std::uint64_t {0} << (from & 63)))
        return word * 64 + std::countr_zero(here);
    const auto lowestIn
        = [this](int w) { return w * 64 + std::countr_zero(ticks_[static_cast<std::size_t>(w)]); };
    const int nextWord = word + 1;
    const int block = nextWord >> 6;
    if (const std::uint64_t inBlock
        = words_[static_cast<std::size_t>(block)] & (~std::uint64_t {0} << (nextWord & 63)))
        return lowestIn(block * 64 + std::countr_zero(inBlock));
    const int nextBlock = block + 1;
    if (nextBlock >= 64)
        return length_;
    const std::uint64_t later = blocks_ & (~std::uint64_t {0} << nextBlock);
    if (later == 0)
        return length_;
    const int b = std::countr_zero(later);
    return lowestIn(b * 64 + std::countr_zero(words_[static_cast<std::size_t>(b)]));
}
