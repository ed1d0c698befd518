#pragma once

#include <cstdint>
#include <random>

// Uniform draws in [0, 1) for building populations. The engine is handed one
// of these so that runs can be reproduced (seeded) or fresh (clock-seeded).
class RandomSource
{
public:
    virtual ~RandomSource() = default;
    virtual double Next() = 0;
    virtual void Reseed() = 0;
};

// Maps a 64-bit engine output to [0, 1) using its top 53 bits.
inline double UnitInterval(std::uint64_t bits)
{
    return static_cast<double>(bits >> 11) * 0x1.0p-53;
}

// The program's generator: reseeded from the high-resolution clock.
class ClockSeededRandom final : public RandomSource
{
public:
    ClockSeededRandom();
    double Next() override { return UnitInterval(engine_()); }
    void Reseed() override;

private:
    std::mt19937_64 engine_;
};

// A reproducible stream: reseeding leaves it running where it is.
class SeededRandom final : public RandomSource
{
public:
    explicit SeededRandom(std::uint64_t seed) : engine_(seed) { }
    double Next() override { return UnitInterval(engine_()); }
    void Reseed() override { }

private:
    std::mt19937_64 engine_;
};
