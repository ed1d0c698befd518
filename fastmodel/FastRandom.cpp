// SPDX-License-Identifier: GPL-3.0-or-later
#include "FastRandom.h"

#include <algorithm>
#include <bit>

#include "VectorKernel.h"

namespace {

constexpr int StateSize = FastRandom::StateSize;

ZELCALC_VECTOR_KERNEL void TwistWords(std::uint64_t* words)
{
    constexpr int Shift = 156;
    constexpr std::uint64_t Upper = 0xFFFFFFFF80000000ULL;
    constexpr std::uint64_t Lower = 0x7FFFFFFFULL;
    constexpr std::uint64_t Matrix = 0xB5026F5AA96619E9ULL;
    const auto mix = [](std::uint64_t high, std::uint64_t low, std::uint64_t far) {
        const std::uint64_t y = (high & Upper) | (low & Lower);
        return far ^ (y >> 1) ^ ((0 - (y & 1)) & Matrix);
    };
    for (int i = 0; i < StateSize - Shift; ++i)
        words[i] = mix(words[i], words[i + 1], words[i + Shift]);
    // The second half in an even number of steps, so that it runs on vectors
    // like the first; the last two words follow one by one (the very last
    // one wraps round to the new first word).
    for (int i = StateSize - Shift; i < StateSize - 2; ++i)
        words[i] = mix(words[i], words[i + 1], words[i + Shift - StateSize]);
    words[StateSize - 2] = mix(words[StateSize - 2], words[StateSize - 1], words[Shift - 2]);
    words[StateSize - 1] = mix(words[StateSize - 1], words[0], words[Shift - 1]);
}

// A word of the block tempered as the standard generator tempers it, and
// its top 53 bits, the draw's, as a double in units of 2^-64 (the draw times
// 2^64, exact, as 53 bits are), made without a vector instruction for it and
// with as few shifts as can be, vector shifts being the scarcest of the
// processor's steps here: the top 21 bits (the ones the last step of the
// tempering shifts down) placed in the mantissa of 2^95, the next 32 kept
// where they are in the mantissa of 2^52, the two offsets taken off, the
// halves added (every step exact).
inline double ScaledDraw(std::uint64_t y)
{
    y ^= (y >> 29) & 0x5555555555555555ULL;
    y ^= (y << 17) & 0x71D67FFFEDA60000ULL;
    y ^= (y << 37) & 0xFFF7EEE000000000ULL;
    const std::uint64_t top = y >> 43; // the last step leaves these bits as they are
    y ^= top;
    constexpr std::uint64_t TwoTo95 = 0x45E0000000000000ULL; // the bits of 2^95
    constexpr std::uint64_t TwoTo52 = 0x4330000000000000ULL; // the bits of 2^52
    constexpr std::uint64_t Bits11To42 = 0x000007FFFFFFF800ULL;
    const double high = std::bit_cast<double>(top | TwoTo95) - (0x1p95 + 0x1p52);
    const auto low = std::bit_cast<double>((y & Bits11To42) | TwoTo52);
    return high + low;
}

// floor(r * range) for each word's draw r = ScaledDraw * 2^-64. Scaling by
// a power of two is exact, so ScaledDraw * (range * 2^-64) rounds to the
// same double as r * range; a product that is never negative floors by
// truncation.
ZELCALC_VECTOR_KERNEL void TimesOf(const std::uint64_t* words, int count, Tick range, Tick* out)
{
    const double scale = static_cast<double>(range) * 0x1p-64;
    for (int k = 0; k < count; ++k)
        out[k] = static_cast<Tick>(ScaledDraw(words[k]) * scale);
}

} // namespace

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

FastRandom::FastRandom(const State& state) : state_(state)
{
}

double FastRandom::Next()
{
    if (state_.next == StateSize)
        Twist();
    return ScaledDraw(state_.words[static_cast<std::size_t>(state_.next++)]) * 0x1p-64;
}

void FastRandom::Twist()
{
    TwistWords(state_.words.data());
    state_.next = 0;
}

void FastRandom::FillTimes(Tick* out, int count, Tick range)
{
    while (count > 0) {
        if (state_.next == StateSize)
            Twist();
        const int chunk = std::min(count, StateSize - state_.next);
        TimesOf(state_.words.data() + state_.next, chunk, range, out);
        state_.next += chunk;
        out += chunk;
        count -= chunk;
    }
}
