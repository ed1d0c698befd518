// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "StudyMerge.h"

// A JSON report of zelcalc-sim as a part of its study: its experiment (with
// its shard), its runs so far and its run results, read through their
// records; the per-generation rows are skipped, and `rows` set when there
// are some. Throws MergeRefused naming the file.
StudyPart ReadStudyPart(const std::string& path, bool* rows = nullptr);

// The study that the reports' parts make together, as RunMerge takes them.
// Throws MergeRefused, also when runs are missing and not `allowMissing`.
MergedStudy MergeStudyParts(const std::vector<std::string>& files, bool allowMissing, bool& rows);
