// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "Experiment.h"
#include "StudyState.h"

// What in a study's state no run of `points` can hold, in a few words
// ("run 2 of point 0: a carried death time of 2147483647, not within
// -1800 .. 299"); empty when every value is within its limits. The state
// must fit the points (FitsPoints). The limits are those every genuine run
// keeps, and they leave room for the model's arithmetic on the next
// generations: times within the range a run's times can reach after its
// generations, counters and counts from 0 to what its generations can add
// up to, statistics and plot samples finite.
std::string StateOutOfLimits(const StudyState& state, const std::vector<Point>& points);
