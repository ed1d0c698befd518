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

// Each word tempered and turned into a draw exactly as the standard generator
// and UnitInterval give it: the top 53 bits of the tempered word as two
// halves, each made a double by placing it in the mantissa of 2^52 (exact,
// as both are below 2^52), then joined and scaled by 2^-53 (exact too).
ZELCALC_VECTOR_KERNEL void DrawsOf(const std::uint64_t* words, double* draws)
{
    constexpr std::uint64_t TwoTo52 = 0x4330000000000000ULL; // the bits of 2^52
    for (int k = 0; k < StateSize; ++k) {
        std::uint64_t y = words[k];
        y ^= (y >> 29) & 0x5555555555555555ULL;
        y ^= (y << 17) & 0x71D67FFFEDA60000ULL;
        y ^= (y << 37) & 0xFFF7EEE000000000ULL;
        y ^= y >> 43;
        const std::uint64_t bits = y >> 11;
        const double high = std::bit_cast<double>((bits >> 32) | TwoTo52) - 0x1p52;
        const double low = std::bit_cast<double>((bits & 0xFFFFFFFFULL) | TwoTo52) - 0x1p52;
        draws[k] = (high * 0x1p32 + low) * 0x1p-53;
    }
}

// floor(r * range) of a product that is never negative is its truncation.
ZELCALC_VECTOR_KERNEL void TimesOf(const double* draws, int count, double range, Tick* out)
{
    for (int k = 0; k < count; ++k)
        out[k] = static_cast<Tick>(draws[k] * range);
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
    DrawsOf(state_.words.data(), draws_.data());
}

void FastRandom::Twist()
{
    TwistWords(state_.words.data());
    DrawsOf(state_.words.data(), draws_.data());
    state_.next = 0;
}

void FastRandom::FillTimes(Tick* out, int count, Tick range)
{
    while (count > 0) {
        if (state_.next == StateSize)
            Twist();
        const int chunk = std::min(count, StateSize - state_.next);
        TimesOf(draws_.data() + state_.next, chunk, static_cast<double>(range), out);
        state_.next += chunk;
        out += chunk;
        count -= chunk;
    }
}
