// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Options.h"

// What an option takes: nothing (a flag), a count, a seed (a count of up to
// 64 bits), a number above 0, a text such as a file name, or a sweep's
// values.
enum class ValueKind : std::uint8_t { Flag, Count, Seed, Number, Text, Sweep };

// Where an option stands in the usage text.
enum class OptionGroup : std::uint8_t { Sweep, Main, Parts, Merge };

struct OptionRow;

// Checks an option's value, as given, and puts it in its place; otherwise
// the reason, without the option's name.
using StoreValue
    = std::string (*)(const OptionRow& row, const std::string& text, CommandLine& line);

// The option's value as the reproducing command line writes it (empty for
// a flag that is on), or nothing when it is left out.
using WriteValue = std::optional<std::string> (*)(const OptionRow& row, const Options& options);

// One option of the command line, declared once: parsing, the experiment
// file, the usage text and the report's command line all read it from here.
struct OptionRow
{
    const char* name; // "--runs"
    const char* alias = nullptr; // a short name ("-h"), left out of the usage
    const char* valueName = ""; // "R" in the usage; empty for a flag
    const char* help = ""; // its lines in the usage, '\n' between them
    OptionGroup group = OptionGroup::Main;
    ValueKind kind = ValueKind::Flag;
    bool inFile = true; // whether an experiment file may hold it as a key
    std::uint64_t lowest = 0, highest = 0; // the limits of a count or a sweep's values
    std::vector<std::uint64_t> Experiment::*values = nullptr; // a sweep's parameter
    // The order in which values are read, so that of several bad values the
    // same one is always named; 0 for options that are not read as values.
    int readOrder = 0;
    int reportOrder = 0; // the place in the reproducing command line; 0 when left out
    StoreValue store = nullptr;
    WriteValue write = nullptr;

    // The key of an experiment file: the name without its dashes.
    std::string_view Key() const { return std::string_view(name).substr(2); }
};

// The options of a study, in the order of the usage text.
std::span<const OptionRow> StudyOptionRows();

// The options of `zelcalc-sim merge`, in the order of its usage text.
std::span<const OptionRow> MergeOptionRows();

// The study's option by its name, or nullptr.
const OptionRow* FindStudyOption(std::string_view name);

// The names of these options ("--runs").
std::vector<std::string_view> NamesOf(std::span<const OptionRow> rows);

// The keys an experiment file may hold ("runs").
std::vector<std::string_view> FileKeys();

// The study's option by its key in an experiment file, or nullptr.
const OptionRow* FindStudyKey(std::string_view key);
