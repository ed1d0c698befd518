// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "StudyMerge.h"

// A JSON report of zelcalc-sim as a part of its study (ReadShardReport), and
// `rows` set when it holds per-generation rows. Throws MergeRefused naming
// the file.
StudyPart ReadStudyPart(const std::string& path, bool* rows = nullptr);

// The study that the reports make together, as RunMerge takes them; a folder
// among `files` stands for the files in it. Throws MergeRefused, also when
// shards or runs are missing and not `allowMissing`.
MergedStudy MergeStudyParts(const std::vector<std::string>& files, bool allowMissing, bool& rows);
