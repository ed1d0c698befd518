// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "OptionTable.h"

// One key of an experiment file as the option it stands for, its values
// written as the command line gives them.
struct FileValue
{
    const OptionRow* option = nullptr;
    std::vector<std::string> texts; // one, or a sweep's values
    bool on = false; // a flag's value
};

struct ExperimentFile
{
    std::vector<FileValue> values; // in the order of the file
    std::string error; // one line naming the file; empty when it is read
};

// Reads the text of a TOML experiment file whose keys are the study's
// options without their dashes ("runs = 30"), each of the type its option
// takes; `name` names the file in the error. The values are not checked
// yet: ParseCommandLine reads them as it reads the command line's.
ExperimentFile ParseExperimentFile(std::string_view text, const std::string& name);

// The file at `path` read and parsed.
ExperimentFile ReadExperimentFile(const std::string& path);
