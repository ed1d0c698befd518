// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

#include "Experiment.h"
#include "RecordFields.h"
#include "StudyState.h"

// Where a study stands, as a checkpoint keeps it: every run's result with its
// statistics exactly (the carry-over flag too), each run under way with its
// generator, population and plot samples, the rows not yet handed on, and
// the plot's samples so far. from_json throws RecordDamaged.
void to_json(Json& json, const StudyState& state);
void from_json(const Json& json, StudyState& state);

// Whether every run of the state is one of the `points` and no further on
// than they ask, and each population is of its point's sizes.
bool FitsPoints(const StudyState& state, const std::vector<Point>& points);
