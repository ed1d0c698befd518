// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Ratios.h"
#include "Report.h"
#include "RunResult.h"

// What the three report formats share: the texts of the shard, the stopping
// rule, the missing runs and a partial study, the warnings about runs.
namespace report {

inline constexpr const char* ParameterNames[] = {"timelines", "range", "ticks", "generations"};

std::string PartialNote(const ReportContext& c);
std::string RatioCaption(const Ratio& ratio);
std::string SaturationWarnings(const std::vector<RunResult>& runs);
std::string EventlessWarnings(const std::vector<RunResult>& runs);
std::int64_t Total(const std::vector<RunResult>& runs, std::int64_t RunResult::*field);
// "2/4, the runs r with r mod 4 = 1: 3 of the 10 runs"
std::string ShardText(const ReportContext& c);
std::string StoppingText(const ReportContext& c);
std::string MissingText(const ReportContext& c);

} // namespace report
