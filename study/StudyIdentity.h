// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Experiment.h"

// What makes a study's results, field by field, as the options that set
// them: each option's name and value (empty for a flag), in one order.
using OptionList = std::vector<std::pair<std::string, std::string>>;

// The experiment's fields in that form: the sizes and generations, the runs,
// the stopping rule, the seed (or the generator seed) and the shard.
OptionList ExperimentOptions(const Experiment& experiment);

// The first option in which two lists differ, as "--runs 8, not --runs 4"
// (the first list's value first); empty when they are the same.
std::string FirstDifference(const OptionList& first, const OptionList& second);
