#pragma once

#include <cstdint>

#include "RandomSource.h"

// The 64-bit Mersenne Twister, giving exactly the numbers of
// std::mt19937_64 for the same seed (and so exactly SeededRandom's draws),
// with a branch-free state update: the standard library's version branches
// on a random bit, which costs more than the rest of a draw.
class FastRandom
{
public:
    explicit FastRandom(std::uint64_t seed);

    std::uint64_t NextBits()
    {
        if (index_ == StateSize)
            Twist();
        return Temper(state_[index_++]);
    }
    // The same value as SeededRandom::Next.
    double Next() { return UnitInterval(NextBits()); }
    // The next `count` values of Next, in order.
    void Fill(double* out, int count);

private:
    static constexpr int StateSize = 312;
    void Twist();
    static std::uint64_t Temper(std::uint64_t y)
    {
        y ^= (y >> 29) & 0x5555555555555555ULL;
        y ^= (y << 17) & 0x71D67FFFEDA60000ULL;
        y ^= (y << 37) & 0xFFF7EEE000000000ULL;
        return y ^ (y >> 43);
    }

    std::uint64_t state_[StateSize];
    int index_ = StateSize;
};

// FastRandom behind the engine's interface, so that the engine can carry on
// a run where the fast path left it. Reseeding leaves it running, as
// SeededRandom does.
class FastRandomSource final : public RandomSource
{
public:
    explicit FastRandomSource(FastRandom& random) : random_(random) { }
    double Next() override { return random_.Next(); }
    void Reseed() override { }

private:
    FastRandom& random_;
};
