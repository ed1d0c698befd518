// SPDX-License-Identifier: GPL-3.0-or-later
// The hints on their own: which name a slip is nearest, and which texts are
// numbers written with thousands separators.
#include "OptionHints.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Names alike enough to tell a near miss from the nearest.
constexpr std::string_view Names[] = {"--seed", "--generation", "--generations", "--generator-seed",
    "--threads", "--runs", "--help", "--version", "--every"};

struct NearCase
{
    std::string given;
    const char* nearest; // empty: none is near enough
};

TEST(NearestName, IsTheNameWithTheFewestEdits)
{
    const NearCase cases[] = {
        {"--sead", "--seed"}, // a letter changed
        {"--seeds", "--seed"}, // one added
        {"--sed=5", "--seed"}, // one left out, the value aside
        {"--sede", "--seed"}, // two neighbours swapped
        {"--rnus", "--runs"}, {"-seed", "--seed"}, // the dashes do not count
        {"seed", "--seed"}, {"--generatons", "--generations"}, // the nearer of two near names
        {"--generation", "--generation"}, {"--thread", "--threads"}, {"--evrey", "--every"},
        {"--frobnicate", ""}, {"--sxxd", ""}, // two edits are too many for a name of four letters
        {"-x", ""}, {"--", ""}, {"", ""},
        {"--" + std::string(100000, 's'), ""}, // no name is that long
    };
    for (const NearCase& c : cases)
        EXPECT_EQ(NearestName(c.given, Names), c.nearest) << c.given.substr(0, 20);
    EXPECT_EQ(DidYouMean("--sead", Names), "; did you mean --seed?");
    EXPECT_EQ(DidYouMean("--fast", Names), "");
}

struct SeparatedCase
{
    const char* text;
    const char* digits; // of the hint; empty: no hint
};

TEST(SeparatorHint, ReadsOnlyNumbersGroupedInThousands)
{
    const SeparatedCase cases[] = {
        {"1,000,000", "1000000"},
        {"10_000", "10000"},
        {"1'000", "1000"},
        {"1 000", "1000"},
        {"999,999", "999999"},
        {"1000", ""},
        {"1,00", ""},
        {"1,000,00", ""},
        {"1,000_000", ""}, // one separator throughout
        {"1234,000", ""},
        {",000", ""},
        {"1,000,", ""},
        {"1.000", ""}, // a decimal point, perhaps
        {"1,a00", ""},
        {"", ""},
    };
    for (const SeparatedCase& c : cases) {
        const std::string hint = *c.digits == '\0'
            ? std::string()
            : "; write " + std::string(c.digits) + ", without thousands separators";
        EXPECT_EQ(SeparatorHint(c.text), hint) << c.text;
    }
}

} // namespace
