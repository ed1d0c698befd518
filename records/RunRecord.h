// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RecordFields.h"
#include "RunResult.h"
#include "RunStatistics.h"

// The twelve statistics by their names, an average not yet computed as
// null (it holds 0 until it is).
void to_json(Json& json, const RunStatistics& statistics);
void from_json(const Json& json, RunStatistics& statistics);

// A run's result as reports keep it: its point, run and seed (also as text),
// the generations, events and attempts, whether and where a counter
// saturated, its last event's generation (null before any) and its
// statistics. from_json throws RecordDamaged.
void to_json(Json& json, const RunResult& result);
void from_json(const Json& json, RunResult& result);
