// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FastRandom.h"
#include "RandomSource.h"

// The engine's generator taken up where the fast model left its own: the
// same draws, one by one, that the fast model would go on to make. Like the
// seeded generator, reseeding leaves it running where it is.
class ContinuedRandom final : public RandomSource
{
public:
    explicit ContinuedRandom(const FastRandom::State& state) : generator_(state) { }
    double Next() override { return generator_.Next(); }
    void Reseed() override { }

private:
    FastRandom generator_;
};
