// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <random>

#include "Rules.h"

// Uniform draws in [0, 1) for building populations. The engine is handed one
// of these so that runs can be reproduced (seeded) or fresh (clock-seeded).
class RandomSource
{
public:
    virtual ~RandomSource() = default;
    virtual double Next() = 0;
    virtual void Reseed() = 0;
};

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
