// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include "RandomSource.h"

class FastRandom;

// The engine's generator taken up where the fast model left its own: the
// same draws, one by one, that the fast model would go on to make. Like the
// seeded generator, reseeding leaves it running where it is.
class ContinuedRandom final : public RandomSource
{
public:
    // From a copy of `generator`, which stays as it is.
    explicit ContinuedRandom(const std::shared_ptr<const FastRandom>& generator);
    ~ContinuedRandom() override;
    ContinuedRandom(const ContinuedRandom&) = delete;
    ContinuedRandom& operator=(const ContinuedRandom&) = delete;

    double Next() override;
    void Reseed() override { }

private:
    std::unique_ptr<FastRandom> generator_;
};
