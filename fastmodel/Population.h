// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "ModelSizes.h"

// What one generation hands to the next: the times of its timelines and the
// timelines it carries over. A carried timeline is marked as such, rather
// than told by a reserved time, since with long generations a carried time
// can take any value.
struct Population
{
    explicit Population(const ModelSizes& sizes)
        : birth(static_cast<std::size_t>(sizes.timelines)),
          death(static_cast<std::size_t>(sizes.timelines)),
          carried(static_cast<std::size_t>(sizes.timelines)),
          carriedBirth(static_cast<std::size_t>(sizes.timelines)),
          carriedDeath(static_cast<std::size_t>(sizes.timelines))
    {
    }

    std::vector<Tick> birth;
    std::vector<Tick> death;
    // Set (1, else 0) at the end of a generation for the timelines the next
    // one takes in, with their times shifted back by the generation's
    // length. As wide as a time, so that the loops over the timelines that
    // read or set it run on vectors of eight times, not of 32 marks with a
    // long tail of single steps at 50 timelines.
    std::vector<std::int32_t> carried;
    std::vector<Tick> carriedBirth;
    std::vector<Tick> carriedDeath;

    bool operator==(const Population&) const = default;
};
