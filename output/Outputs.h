// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "OutputFile.h"

// An output file an option asks for.
struct OutputRequest
{
    std::string option; // "--plot"
    std::string path;
    bool open = true; // false: only checked, as it is written later, time and again
    // A regular file, or none there yet, never a device or a FIFO: what is
    // written there is to be read back.
    bool fileOnly = false;
};

// Every output of a run, resolved and opened before its first generation,
// by option (those to open). An output that cannot be written (or is not a
// file where it must be), two outputs that are one file,
// or an output that is also where standard output goes (which would lose one
// of them) make it fail, with one line naming the options.
using OpenOutputs = std::map<std::string, std::unique_ptr<OutputFile>>;
bool OpenAllOutputs(
    const std::vector<OutputRequest>& requests, OpenOutputs& outputs, std::string& error);
