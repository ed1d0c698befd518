// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

#include "Types.h"

// The 64-bit Mersenne Twister, giving exactly the numbers of std::mt19937_64
// for the same seed (and so exactly the seeded generator's draws of the
// reference engine). Each block of 312 words is twisted at once, and fresh
// times are made from its words in one loop that tempers each word, turns it
// into a draw and scales it to the range, on vectors.
class FastRandom
{
public:
    static constexpr int StateSize = 312;
    // The whole state: the words of the block and the next one to use.
    struct State
    {
        std::array<std::uint64_t, StateSize> words {};
        int next = StateSize;
        bool operator==(const State&) const = default;
    };

    explicit FastRandom(std::uint64_t seed);
    explicit FastRandom(const State& state);

    // A uniform draw in [0, 1), as the seeded generator gives it.
    double Next();
    // The next `count` fresh times: each floor(r * range) for the next draw r.
    void FillTimes(Tick* out, int count, Tick range);
    // The next `pairs` pairs of fresh times, each pair in order: the earlier
    // time of pair j in first[j], the later in second[j].
    void FillPairs(Tick* first, Tick* second, int pairs, Tick range);
    // The next `count` draws, as Next() gives them one by one.
    void FillDraws(double* out, int count);

    const State& Save() const { return state_; }

private:
    void Twist();

    State state_;
};
