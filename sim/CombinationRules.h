// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "Options.h"

// What the rules look at: the options as read, and the names of those given
// (on the command line or in the experiment file).
struct GivenLine
{
    const CommandLine& line;
    const std::set<std::string, std::less<>>& given;

    bool Given(std::string_view name) const { return given.contains(name); }
    const Options& options() const { return line.options; }
    const Experiment& experiment() const { return line.options.experiment; }
};

// A rule about options that go together: when `breaks`, the one line
// `message` is the command line's error.
struct CombinationRule
{
    bool (*breaks)(const GivenLine& line);
    std::string (*message)(const GivenLine& line);
    // A rule checked among the values: just before the value of this
    // readOrder is read. 0 for a rule checked once every value is read.
    int beforeRead = 0;
};

// The message of the first rule of those checked before `beforeRead` that
// the line breaks; empty when it breaks none.
std::string CheckCombinations(const GivenLine& line, int beforeRead);
