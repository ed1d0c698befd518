#include "FastRandom.h"

#include <algorithm>

FastRandom::FastRandom(std::uint64_t seed)
{
    state_[0] = seed;
    for (int i = 1; i < StateSize; ++i) {
        const std::uint64_t previous = state_[i - 1];
        state_[i] = 6364136223846793005ULL * (previous ^ (previous >> 62))
            + static_cast<std::uint64_t>(i);
    }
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
    for (int i = 0; i < StateSize - Shift; ++i)
        state_[i] = mix(state_[i], state_[i + 1], state_[i + Shift]);
    // The second half in an even number of steps, so that it is vectorised
    // like the first; the last two words follow one by one (the very last
    // one wraps round to the new first word).
    for (int i = StateSize - Shift; i < StateSize - 2; ++i)
        state_[i] = mix(state_[i], state_[i + 1], state_[i + Shift - StateSize]);
    state_[StateSize - 2] = mix(state_[StateSize - 2], state_[StateSize - 1], state_[Shift - 2]);
    state_[StateSize - 1] = mix(state_[StateSize - 1], state_[0], state_[Shift - 1]);
    index_ = 0;
}

void FastRandom::Fill(double* out, int count)
{
    while (count > 0) {
        if (index_ == StateSize)
            Twist();
        const int chunk = std::min(count, StateSize - index_);
        const std::uint64_t* state = state_ + index_;
        for (int k = 0; k < chunk; ++k)
            out[k] = UnitInterval(Temper(state[k]));
        index_ += chunk;
        out += chunk;
        count -= chunk;
    }
}
