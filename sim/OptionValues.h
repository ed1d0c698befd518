// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "Experiment.h"
#include "Report.h"

// The readers of single values that are not counts; each gives the reason a
// value cannot be read, without the option's name, or nothing.

// text, json or csv.
std::string ReadFormat(const std::string& text, OutputFormat& format);
std::string FormatName(OutputFormat format);

// A number above 0 (such as 0.01 or 1e-3).
std::string ReadPositiveNumber(const std::string& text, double& value);

// K/N: shard K of N, counted from 1, N at most `most`.
std::string ReadShard(const std::string& text, std::uint64_t most, Shard& shard);

// A file name that ends in one of `endings` (".png", ".svg"), or any name
// when there are none; never empty.
std::string ReadFileName(
    const std::string& text, std::initializer_list<const char*> endings, std::string& file);
