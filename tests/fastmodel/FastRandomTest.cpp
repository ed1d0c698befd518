// SPDX-License-Identifier: GPL-3.0-or-later
// The fast generator against the standard library's 64-bit Mersenne Twister
// and the reference's conversion of its numbers: fresh times and pairs of
// them at small and the widest ranges, and whole draws (every bit of each),
// taken in pieces that cross the blocks of 312 words, after an even and an
// odd number of single draws, also by a generator resumed from a saved
// state.
#include "FastRandom.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "Rules.h"

namespace {

Tick ReferenceTime(std::mt19937_64& reference, Tick range)
{
    return static_cast<Tick>(std::floor(UnitInterval(reference()) * range));
}

struct Ranges
{
    std::uint64_t seed;
    Tick range;
};

class FreshTimes : public ::testing::TestWithParam<Ranges>
{
};

TEST_P(FreshTimes, MatchTheStandardGeneratorPieceByPiece)
{
    const Ranges sizes = GetParam();
    FastRandom fast(sizes.seed);
    std::mt19937_64 reference(sizes.seed);
    // Pieces of one, of less and more than a block, and one that ends a
    // block exactly after the others.
    for (const int piece : {1, 100, 311, 313, 7, 1000, 140, 5000}) {
        std::vector<Tick> times(static_cast<std::size_t>(piece));
        fast.FillTimes(times.data(), piece, sizes.range);
        for (int k = 0; k < piece; ++k) {
            ASSERT_EQ(times[static_cast<std::size_t>(k)], ReferenceTime(reference, sizes.range))
                << "piece of " << piece << ", time " << k;
        }
    }
}

TEST_P(FreshTimes, PairsMatchTheStandardGeneratorInOrder)
{
    const Ranges sizes = GetParam();
    FastRandom fast(sizes.seed);
    std::mt19937_64 reference(sizes.seed);
    struct Piece
    {
        int singleDrawsBefore;
        int pairs;
    };
    // Pieces of whole vectors and of a few pairs over; the single draws
    // make the pairs fall across the end of a block, one word on each side.
    for (const Piece piece : {Piece {0, 1}, Piece {0, 50}, Piece {1, 50}, Piece {0, 3},
             Piece {0, 157}, Piece {1, 2}, Piece {3, 155}, Piece {0, 1000}}) {
        for (int k = 0; k < piece.singleDrawsBefore; ++k)
            ASSERT_EQ(fast.Next(), UnitInterval(reference()));
        std::vector<Tick> first(static_cast<std::size_t>(piece.pairs));
        std::vector<Tick> second(first.size());
        fast.FillPairs(first.data(), second.data(), piece.pairs, sizes.range);
        for (std::size_t j = 0; j < first.size(); ++j) {
            const Tick a = ReferenceTime(reference, sizes.range);
            const Tick b = ReferenceTime(reference, sizes.range);
            ASSERT_EQ(first[j], std::min(a, b)) << "piece of " << piece.pairs << ", pair " << j;
            ASSERT_EQ(second[j], std::max(a, b)) << "piece of " << piece.pairs << ", pair " << j;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SmallAndWide, FreshTimes,
    ::testing::Values(Ranges {1, 50}, Ranges {1, 900}, Ranges {7, 901}, Ranges {2024, 65536},
        Ranges {5, 99991}, Ranges {123456789, 100000}, Ranges {3, 2147483647}, Ranges {9, 1023},
        Ranges {10, 1025}, Ranges {11, 2046}, Ranges {12, 2050}));

// Times show only a draw's top bits; the draws in blocks show every one.
TEST(Draws, InBlocksMatchTheStandardGeneratorBitForBit)
{
    FastRandom fast(2026);
    std::mt19937_64 reference(2026);
    for (const int piece : {1, 3, 4, 311, 5, 700, 2}) {
        std::vector<double> draws(static_cast<std::size_t>(piece));
        fast.FillDraws(draws.data(), piece);
        for (int k = 0; k < piece; ++k) {
            ASSERT_EQ(draws[static_cast<std::size_t>(k)], UnitInterval(reference()))
                << "piece of " << piece << ", draw " << k;
        }
    }
}

TEST(Draws, BetweenTimesAndAfterResumingMatchTheStandardGenerator)
{
    FastRandom fast(42);
    std::mt19937_64 reference(42);
    std::vector<Tick> times(250);
    for (int round = 0; round < 8; ++round) {
        for (int k = 0; k < 37; ++k)
            ASSERT_EQ(fast.Next(), UnitInterval(reference())) << "round " << round;
        fast.FillTimes(times.data(), static_cast<int>(times.size()), 900);
        for (const Tick t : times)
            ASSERT_EQ(t, ReferenceTime(reference, 900)) << "round " << round;
        FastRandom resumed(fast.Save());
        fast = resumed;
    }
}

} // namespace
