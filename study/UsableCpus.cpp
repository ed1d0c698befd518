// SPDX-License-Identifier: GPL-3.0-or-later
#include "UsableCpus.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <thread>

namespace {

// Works out how many CPUs the process may use as the smaller of two limits, the scheduler's
// affinity mask and the tightest cgroup quota. The quota files are read as text and parsed
// strictly, and whatever is absent or unreadable counts as no limit, so the search needs no check
// of which cgroup version is mounted.
std::optional<long long> Number(const std::string& text)
{
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end)
        return std::nullopt;
    return value;
}

// A file that cannot be opened gives an empty line, which CpusOfQuota then takes as no quota.
std::string FirstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

unsigned AffinityCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    // hardware_concurrency may return 0 when the number is unknown.
    return std::max(1U, std::thread::hardware_concurrency());
}

// The cgroup v2 folder of this process, from "0::/path" in /proc/self/cgroup.
std::string OwnCgroup()
{
    std::ifstream in("/proc/self/cgroup");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("0::", 0) == 0)
            return "/sys/fs/cgroup" + line.substr(3);
    }
    return {};
}

// The tightest quota of the process's cgroup and the cgroups above it; a
// container sees its own cgroup as the root.
std::optional<unsigned> QuotaCpus()
{
    std::optional<unsigned> tightest;
    const auto take = [&tightest](std::optional<unsigned> cpus) {
        if (cpus && (!tightest || *cpus < *tightest))
            tightest = cpus;
    };
    std::string folder = OwnCgroup();
    // Climbs one folder at a time, from /sys/fs/cgroup/a/b over /sys/fs/cgroup/a to the root, as a
    // quota on a parent binds its children too. An empty folder, from a process without a v2
    // entry, skips the loop.
    while (folder.size() >= std::string("/sys/fs/cgroup").size()) {
        take(CpusOfQuota(FirstLine(folder + "/cpu.max")));
        if (folder == "/sys/fs/cgroup")
            break;
        folder = folder.substr(0, folder.rfind('/'));
    }
    take(CpusOfQuota(FirstLine("/sys/fs/cgroup/cpu/cpu.cfs_quota_us"),
        FirstLine("/sys/fs/cgroup/cpu/cpu.cfs_period_us")));
    return tightest;
}

} // namespace

std::optional<unsigned> CpusOfQuota(const std::string& quota, const std::string& period)
{
    const auto q = Number(quota);
    const auto p = Number(period);
    if (!q || !p || *q <= 0 || *p <= 0)
        return std::nullopt;
    // Rounds up: 150000 of 100000 gives 249999 / 100000 = 2.
    return static_cast<unsigned>(std::max<long long>(1, (*q + *p - 1) / *p));
}

std::optional<unsigned> CpusOfQuota(const std::string& cpuMax)
{
    std::istringstream words(cpuMax);
    std::string quota, period;
    if (!(words >> quota >> period) || quota == "max")
        return std::nullopt;
    return CpusOfQuota(quota, period);
}

unsigned UsableCpus()
{
    const unsigned affinity = AffinityCpus();
    const auto quota = QuotaCpus();
    return quota ? std::min(affinity, *quota) : affinity;
}
