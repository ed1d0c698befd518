#include "FastRandom.h"

#include <algorithm>

#include "Rules.h"

FastRandom::FastRandom(std::uint64_t seed)
{
    auto& words = state_.words;
    words[0] = seed;
    for (int i = 1; i < StateSize; ++i) {
        const std::uint64_t previous = words[i - 1];
        words[i] = 6364136223846793005ULL * (previous ^ (previous >> 62))
            + static_cast<std::uint64_t>(i);
    }
    state_.next = StateSize;
}

double FastRandom::Next()
{
    return UnitInterval(NextBits());
}

void FastRandom::Twist()
{
    constexpr int Shift = 156;
    constexpr std::uint64_t Upper = 0xFFFFFFFF80000000ULL;
    constexpr std::uint64_t Lower = 0x7FFFFFFFULL;
    constexpr std::uint64_t Matrix = 0xB5026F5AA96619E9ULL;
    const auto mix = [](std::uint64_t high, std::uint64_t low, std::uint64_t far) {
        const std::uint64_t y = (high & Upper) | (low & Lower);
        return far ^ (y >> 1) ^ ((0 - (y & 1)) & Matrix);
    };
    std::uint64_t* words = state_.words.data();
    for (int i = 0; i < StateSize - Shift; ++i)
        words[i] = mix(words[i], words[i + 1], words[i + Shift]);
    // The second half in an even number of steps, so that it is vectorised
    // like the first; the last two words follow one by one (the very last
    // one wraps round to the new first word).
    for (int i = StateSize - Shift; i < StateSize - 2; ++i)
        words[i] = mix(words[i], words[i + 1], words[i + Shift - StateSize]);
    words[StateSize - 2] = mix(words[StateSize - 2], words[StateSize - 1], words[Shift - 2]);
    words[StateSize - 1] = mix(words[StateSize - 1], words[0], words[Shift - 1]);
    state_.next = 0;
}

void FastRandom::FillTimes(Tick* out, int count, Tick range)
{
    const auto scale = static_cast<double>(range);
    while (count > 0) {
        if (state_.next == StateSize)
            Twist();
        const int chunk = std::min(count, StateSize - state_.next);
        const std::uint64_t* words = state_.words.data() + state_.next;
        // floor(r * range) of a product that is never negative is its truncation.
        for (int k = 0; k < chunk; ++k)
            out[k] = static_cast<Tick>(UnitInterval(Temper(words[k])) * scale);
        state_.next += chunk;
        out += chunk;
        count -= chunk;
    }
}
