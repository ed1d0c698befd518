// SPDX-License-Identifier: GPL-3.0-or-later
#include "ContinuedRandom.h"

#include "FastRandom.h"

// Hands each draw on to a private FastRandom, copied once from a pointer that must not be null.
ContinuedRandom::ContinuedRandom(const std::shared_ptr<const FastRandom>& generator)
    : generator_(std::make_unique<FastRandom>(*generator))
{
}

// Defined here because unique_ptr needs the complete FastRandom to delete it.
ContinuedRandom::~ContinuedRandom() = default;

double ContinuedRandom::Next()
{
    return generator_->Next();
}
