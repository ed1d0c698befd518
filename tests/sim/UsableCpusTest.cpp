// SPDX-License-Identifier: GPL-3.0-or-later
// The default number of threads: the CPUs a process may use.
#include "UsableCpus.h"

#include <gtest/gtest.h>
#include <optional>
#include <sched.h>
#include <string>

struct QuotaCase
{
    const char* name;
    std::string cpuMax; // as cgroup v2 writes it
    std::optional<unsigned> cpus;
};

class QuotaText : public ::testing::TestWithParam<QuotaCase>
{
};

TEST_P(QuotaText, GivesTheCpusRoundedUp)
{
    EXPECT_EQ(CpusOfQuota(GetParam().cpuMax), GetParam().cpus);
}

INSTANTIATE_TEST_SUITE_P(Table, QuotaText,
    ::testing::Values(QuotaCase {"no_limit", "max 100000", std::nullopt},
        QuotaCase {"two_cpus", "200000 100000", 2U},
        QuotaCase {"a_part_of_one_counts_as_one", "50000 100000", 1U},
        QuotaCase {"one_and_a_half_round_up", "150000 100000", 2U},
        QuotaCase {"empty_file", "", std::nullopt},
        QuotaCase {"not_numbers", "lots 100000", std::nullopt},
        QuotaCase {"no_period", "200000", std::nullopt},
        QuotaCase {"zero_period", "200000 0", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QuotaText, VersionOneWritesMinusOneForNone)
{
    EXPECT_EQ(CpusOfQuota("-1", "100000"), std::nullopt);
    EXPECT_EQ(CpusOfQuota("300000", "100000"), 3U);
}

// A process limited to one CPU (as by `taskset -c K`) runs one thread by
// default, however many the machine has.
TEST(UsableCpus, FollowTheAffinityMask)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    int first = 0;
    while (!CPU_ISSET(first, &all))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned limited = UsableCpus();
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(limited, 1U);
    EXPECT_LE(UsableCpus(), static_cast<unsigned>(CPU_COUNT(&all)));
    EXPECT_GE(UsableCpus(), 1U);
}
