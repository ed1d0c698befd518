// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Experiment.h"
#include "RecordFields.h"

// An experiment as reports and checkpoints keep it: each swept parameter as
// its list of values, the runs, the seed (and the generator seed) also as
// text, and the stopping rule, null when there is none. The shard is kept
// on its own: {"index", "count"}. from_json throws RecordDamaged.
void to_json(Json& json, const Experiment& experiment);
void from_json(const Json& json, Experiment& experiment);
void to_json(Json& json, const Shard& shard);
void from_json(const Json& json, Shard& shard);

// A 64-bit number under `name`, and as text under `name`_text: readers that
// hold JSON numbers as doubles lose the digits above 2^53.
void AddSeed(Json& object, const char* name, std::uint64_t seed);
