// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

// How many CPUs this process may keep busy at once: the CPUs its affinity
// mask lets it run on (what `taskset`, a batch scheduler or a container
// grants), fewer where a cgroup CPU quota allows less time than that; at
// least 1. The default number of a study's threads.
unsigned UsableCpus();

// The CPUs a cgroup quota grants, rounded up, from the text of a cgroup v2
// `cpu.max` file ("200000 100000": 2) or of cgroup v1's quota and period
// ("-1" for none); std::nullopt where it sets no limit or does not read.
std::optional<unsigned> CpusOfQuota(const std::string& cpuMax);
std::optional<unsigned> CpusOfQuota(const std::string& quota, const std::string& period);
