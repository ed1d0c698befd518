// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <utility>
#include <vector>

// What makes a study's results, as the options that give them: each option's
// name and value (empty for a flag), in one order.
using OptionList = std::vector<std::pair<std::string, std::string>>;

// The first option in which two lists differ, as "--runs 8, not --runs 4"
// (the first list's value first); empty when they are the same.
std::string FirstDifference(const OptionList& first, const OptionList& second);
