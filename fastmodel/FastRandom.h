#pragma once

#include <array>
#include <cstdint>

#include "Types.h"

// The 64-bit Mersenne Twister, giving exactly the numbers of std::mt19937_64
// for the same seed (and so exactly the seeded generator's draws of the
// reference engine), with a branch-free state update: the standard library's
// version branches on a random bit, which costs more than the rest of a draw.
class FastRandom
{
public:
    static constexpr int StateSize = 312;
    // The whole state: the words of the twisted block and the next to use.
    struct State
    {
        std::array<std::uint64_t, StateSize> words {};
        int next = StateSize;
        bool operator==(const State&) const = default;
    };

    explicit FastRandom(std::uint64_t seed);
    explicit FastRandom(const State& state) : state_(state) { }

    std::uint64_t NextBits()
    {
        if (state_.next == StateSize)
            Twist();
        return Temper(state_.words[state_.next++]);
    }
    // A uniform draw in [0, 1), as the seeded generator gives it.
    double Next();
    // The next `count` fresh times: each floor(r * range) for the next draw r.
    void FillTimes(Tick* out, int count, Tick range);

    const State& Save() const { return state_; }

private:
    void Twist();
    static std::uint64_t Temper(std::uint64_t y)
    {
        y ^= (y >> 29) & 0x5555555555555555ULL;
        y ^= (y << 17) & 0x71D67FFFEDA60000ULL;
        y ^= (y << 37) & 0xFFF7EEE000000000ULL;
        return y ^ (y >> 43);
    }

    State state_;
};
