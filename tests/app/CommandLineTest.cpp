// SPDX-License-Identifier: GPL-3.0-or-later
// The calculator's command line, parsed before any window system is there.

#include "CommandLine.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Feeds argument lists to ParseCommandLine and checks its three outcomes: the window starts with
// options, the program ends with a usage error on standard error, or it ends with an answer on
// standard output. Every test goes through Parse, which puts the program's name in front as a
// shell would, so a case lists only what the user typed. Two parameterized suites take accepted
// and rejected lines from tables. Two plain tests compare whole hint messages and the help and
// version texts. The cases share no state, so their order does not matter.
ParsedCommandLine Parse(const std::vector<std::string>& args)
{
    // argv points into the strings of args, which must outlive the call. It has no closing null
    // pointer, so the count is the only end the parser is given.
    std::vector<const char*> argv {"zelcalc"};
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// The defaults are what the parser must report when an option is absent, so a case names only what
// differs: the empty line expects no seed, generation 1 and no convergence view.
struct AcceptedCase
{
    std::vector<std::string> args;
    // No value means that no seed was given, which is not the same as a seed of 0.
    std::optional<std::uint64_t> seed;
    std::int64_t generation = 1;
    bool convergence = false;
};

class AcceptedCommandLine : public ::testing::TestWithParam<AcceptedCase>
{
};

// Both texts must stay empty, so an accepted line cannot pass with a warning.
TEST_P(AcceptedCommandLine, StartsTheWindowWithTheSeed)
{
    const ParsedCommandLine parsed = Parse(GetParam().args);
    EXPECT_FALSE(parsed.exitNow);
    EXPECT_EQ(parsed.options.seed, GetParam().seed);
    EXPECT_EQ(parsed.options.generation, GetParam().generation);
    EXPECT_EQ(parsed.options.convergence, GetParam().convergence);
    EXPECT_EQ(parsed.standardOutput, "");
    EXPECT_EQ(parsed.standardError, "");
}

// The seeds reach both ends of 64 unsigned bits, 0 and 18446744073709551615. Leading zeros stay
// decimal: 0042 is 42, where octal would give 34. The options may come in either order and with a
// space or an equals sign.
INSTANTIATE_TEST_SUITE_P(Seeds, AcceptedCommandLine,
    ::testing::Values(AcceptedCase {{}, std::nullopt}, AcceptedCase {{"--seed", "42"}, 42},
        AcceptedCase {{"--seed=7"}, 7}, AcceptedCase {{"--seed", "0"}, 0},
        AcceptedCase {{"--seed", "18446744073709551615"}, 18446744073709551615ULL},
        AcceptedCase {{"--seed", "0042"}, 42},
        AcceptedCase {{"--seed", "2024", "--generation", "5000"}, 2024, 5000},
        AcceptedCase {{"--generation=1", "--seed=3"}, 3, 1},
        AcceptedCase {{"--seed", "3", "--generation", "1000000000"}, 3, 1000000000},
        AcceptedCase {{"--convergence"}, std::nullopt, 1, true},
        AcceptedCase {{"--seed", "5", "--convergence", "--generation", "9"}, 5, 9, true}));

struct RejectedCase
{
    std::vector<std::string> args;
    // Quotes inside this text are part of the check: a bad value must appear in the message
    // between single quotes.
    const char* named; // what the message must name
};

class RejectedCommandLine : public ::testing::TestWithParam<RejectedCase>
{
};

TEST_P(RejectedCommandLine, EndsWithOneLineAndStatusTwo)
{
    const ParsedCommandLine parsed = Parse(GetParam().args);
    EXPECT_TRUE(parsed.exitNow);
    EXPECT_EQ(parsed.exitStatus, 2);
    EXPECT_EQ(parsed.standardOutput, "");
    const std::string& message = parsed.standardError;
    // This has to stop the test. For an empty message, size() - 1 wraps round to npos, which is
    // also what find returns, so the next check would pass.
    ASSERT_FALSE(message.empty());
    // The first newline is also the last character, so the message is exactly one line and is
    // ended.
    EXPECT_EQ(message.find('\n'), message.size() - 1) << message;
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(message.rfind("zelcalc: ", 0), 0U) << message;
    EXPECT_NE(message.find(GetParam().named), std::string::npos) << message;
}

// The limits are crossed by one: 18446744073709551616 for the seed, 0 and 1000000001 for the
// generation. A generation without a seed must name the missing --seed, not the option that was
// given.
INSTANTIATE_TEST_SUITE_P(Mistakes, RejectedCommandLine,
    ::testing::Values(RejectedCase {{"--frobnicate"}, "--frobnicate"}, RejectedCase {{"-x"}, "-x"},
        RejectedCase {{"replay.trace"}, "replay.trace"}, RejectedCase {{"--seed"}, "--seed"},
        RejectedCase {{"--seed", "abc"}, "'abc'"}, RejectedCase {{"--seed", "-1"}, "'-1'"},
        RejectedCase {{"--seed", "0x10"}, "'0x10'"}, RejectedCase {{"--seed", "1.5"}, "'1.5'"},
        RejectedCase {{"--seed", "+3"}, "'+3'"},
        RejectedCase {{"--seed", "18446744073709551616"}, "18446744073709551616"},
        RejectedCase {{"--seed", "1", "--seed", "2"}, "--seed"},
        RejectedCase {{"--seed", "5", "--bogus"}, "--bogus"},
        RejectedCase {{"--generation", "5"}, "--seed"},
        RejectedCase {{"--seed", "1", "--generation", "0"}, "'0'"},
        RejectedCase {{"--seed", "1", "--generation", "1000000001"}, "'1000000001'"},
        RejectedCase {{"--seed", "1", "--generation", "-2"}, "'-2'"},
        RejectedCase {{"--seed", "1", "--generation", "1e3"}, "'1e3'"},
        RejectedCase {
            {"--seed", "1", "--generation", "99999999999999999999"}, "'99999999999999999999'"},
        RejectedCase {{"--seed", "1", "--generation"}, "--generation"}));

// The whole line of a slip, with what was most likely meant.
struct SlipCase
{
    std::vector<std::string> args;
    const char* message;
};

TEST(CommandLineSlips, AreAnsweredWithAHint)
{
    // A hint is expected only near a known option: --sead gets one, --frobnicate none. Repeats are
    // counted, "twice" for two and "3 times" for three. A number with separators is answered with
    // the same number without them.
    const SlipCase cases[] = {
        {{"--sead", "5"},
            "zelcalc: unknown option: '--sead'; did you mean --seed? (see zelcalc "
            "--help)\n"},
        {{"--seed", "1", "--generaton", "5"},
            "zelcalc: unknown option: '--generaton'; did you mean --generation? (see zelcalc "
            "--help)\n"},
        {{"--convergense"},
            "zelcalc: unknown option: '--convergense'; did you mean --convergence? (see zelcalc "
            "--help)\n"},
        {{"--frobnicate"}, "zelcalc: unknown option: '--frobnicate' (see zelcalc --help)\n"},
        {{"stray"}, "zelcalc: unexpected argument: 'stray' (see zelcalc --help)\n"},
        {{"--seed", "1", "--seed", "2"}, "zelcalc: --seed comes twice (see zelcalc --help)\n"},
        {{"--seed=1", "--generation", "2", "--generation=3", "--generation", "4"},
            "zelcalc: --generation comes 3 times (see zelcalc --help)\n"},
        {{"--seed", "1,000"},
            "zelcalc: --seed: not a whole number of 0 or more: '1,000'; write "
            "1000, without thousands separators (see zelcalc --help)\n"},
        {{"--seed", "1", "--generation", "1_000"},
            "zelcalc: --generation: not a whole number from 1 to 1000000000: '1_000'; write "
            "1000, without thousands separators (see zelcalc --help)\n"},
    };
    for (const SlipCase& c : cases) {
        const ParsedCommandLine parsed = Parse(c.args);
        EXPECT_TRUE(parsed.exitNow);
        // The suite of mistakes compares with a plain 2, so together the two pin the constant's
        // value.
        EXPECT_EQ(parsed.exitStatus, UsageErrorStatus);
        EXPECT_EQ(parsed.standardError, c.message);
    }
}

TEST(CommandLineAnswers, HelpAndVersionGoToStandardOutputWithStatusZero)
{
    // Parse gets one argument, so each spelling must work on its own.
    for (const char* help : {"--help", "-h"}) {
        const ParsedCommandLine parsed = Parse({help});
        EXPECT_TRUE(parsed.exitNow);
        EXPECT_EQ(parsed.exitStatus, 0);
        EXPECT_EQ(parsed.standardError, "");
        EXPECT_NE(parsed.standardOutput.find("Usage: zelcalc"), std::string::npos);
        for (const char* option : {"--seed SEED", "--generation G", "--version", "--help"})
            EXPECT_NE(parsed.standardOutput.find(option), std::string::npos) << option;
    }
    // The version wins over a seed given with it.
    const ParsedCommandLine version = Parse({"--seed", "3", "--version"});
    EXPECT_TRUE(version.exitNow);
    EXPECT_EQ(version.exitStatus, 0);
    // The macro is a string literal joined to its neighbours when compiled. The whole text is
    // compared, so nothing may follow the version.
    EXPECT_EQ(version.standardOutput, "zelcalc " ZELCALC_VERSION "\n");
}

} // namespace
