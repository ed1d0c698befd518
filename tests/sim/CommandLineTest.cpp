// SPDX-License-Identifier: GPL-3.0-or-later
// The command line read in-process: every combination rule with its one-line
// message, the values that are refused on their own, which of several
// problems is named, and the combinations that must be accepted.
#include <gtest/gtest.h>

#include "Options.h"

namespace {

using Args = std::vector<std::string>;

// One row of a table of refusals: the arguments without the program name, and the whole error line
// expected for them. The tests compare the complete text, so a change of one word or quote in a
// message must be made in its row too.
struct Refused
{
    Args args;
    // The parser's error is a std::string, so comparing it with this pointer compares the
    // characters and not the addresses.
    const char* message;
};

// Joins the arguments with single spaces for a failure message. An empty argument is written as
// '', so that {"--trace", ""} reads as --trace '' and can be told from --trace with its value left
// out.
std::string Shown(const Args& args)
{
    std::string text;
    // An empty text means that no argument has been added yet, which decides whether a space goes
    // first. This holds even after an empty argument, because that one adds two quote characters.
    for (const std::string& arg : args)
        text += (text.empty() ? "" : " ") + (arg.empty() ? std::string("''") : arg);
    return text;
}

// Each row breaks a rule between options whose values are acceptable on their own, or leaves out
// an option that another one depends on.
TEST(CommandLine, RefusesEachBadCombinationWithItsMessage)
{
    // The limits count points times runs. 5:104 holds 104 - 5 + 1 = 100 timelines, and 100 * 10001
    // = 1000100 is just over 1000000; 5:500 holds 496, and 496 * 3000 = 1488000. In the first
    // sweep, 1000:100000:10 gives 9901 ranges, so 496 * 9901 points are far too many. The two
    // --every rows show that giving the option is what counts, not a value that differs from 1.
    const Refused cases[] = {
        {{"--seed", "1", "--generator-seed", "2"}, "--generator-seed: not with --seed"},
        {{"--timelines", "5:500", "--range", "1000:100000:10"},
            "--timelines, --range: a sweep of more than 1000000 points"},
        {{"--timelines", "5:104", "--runs", "10001"},
            "--runs: 10001 runs at each of 100 points are more than 1000000 runs"},
        {{"--timelines", "100", "--range", "150"},
            "--range: 150 fresh times cannot give 100 timelines 200 distinct times (--timelines "
            "100 needs --range 200 or more)"},
        {{"--generator-seed", "5", "--runs", "2"}, "--generator-seed: names one run (--runs 1)"},
        {{"--per-generation"}, "--per-generation: needs --format json or --format csv"},
        {{"--chart", "c.png"}, "--chart: needs --generation G"},
        {{"--chart", "c.png", "--generation", "1"},
            "--chart: needs --seed S or --generator-seed G (the generation must be "
            "reproducible)"},
        {{"--chart", "c.png", "--generation", "1", "--seed", "1", "--timelines", "10,20"},
            "--chart: not with a sweep (--timelines)"},
        {{"--chart", "c.png", "--generation", "1", "--seed", "1", "--ticks", "300"},
            "--chart: only at the window's sizes (--timelines 50 --range 900 --ticks 600)"},
        {{"--chart", "c.png", "--generation", "1", "--seed", "1", "--runs", "2"},
            "--chart: needs a single run (--runs 1)"},
        {{"--generation", "3"}, "--generation: only with --chart"},
        {{"--chart", "c.png", "--generation", "2000", "--seed", "1"},
            "--generation: beyond --generations 1000: '2000'"},
        {{"--groups"}, "--groups: only with --chart"},
        {{"--trace", "t", "--runs", "2"}, "--trace: needs a single run (--runs 1)"},
        {{"--trace", "t", "--range", "800,900"}, "--trace: not with a sweep (--range)"},
        {{"--plot", "p.png", "--timelines", "10,20", "--ticks", "100,200"},
            "--plot: draws a sweep of one parameter, not of --timelines, --ticks"},
        {{"--shard", "1/2", "--generator-seed", "3"},
            "--shard: not with --generator-seed (a single run)"},
        {{"--shard", "1/2"},
            "--shard: needs --seed S (every shard must derive the same run seeds)"},
        {{"--shard", "1/2", "--seed", "1", "--until-halfwidth", "0.1", "--max-runs", "4"},
            "--shard: not with --until-halfwidth (the rule needs every run)"},
        {{"--shard", "3/4", "--seed", "1", "--runs", "2"},
            "--shard: 3/4 holds none of the 2 runs (--runs 2)"},
        {{"--every", "2"}, "--every: only with --per-generation"},
        {{"--every", "1"}, "--every: only with --per-generation"},
        {{"--until-halfwidth", "0.1", "--generator-seed", "1", "--max-runs", "3"},
            "--until-halfwidth: not with --generator-seed (a single run)"},
        {{"--until-halfwidth", "0.1"},
            "--until-halfwidth: needs --max-runs M, the most runs to do"},
        {{"--until-halfwidth", "0.1", "--max-runs", "2", "--runs", "3"},
            "--max-runs: fewer than the 3 runs of every batch (--runs 3)"},
        {{"--until-halfwidth", "0.1", "--max-runs", "3000", "--timelines", "5:500", "--range",
             "1000"},
            "--max-runs: 3000 runs at each of 496 points are more than 1000000 runs"},
        {{"--max-runs", "5"}, "--max-runs: only with --until-halfwidth"},
        {{"--checkpoint", "ck"},
            "--checkpoint: needs --seed S or --generator-seed G (a resumed study must have the "
            "same run seeds)"},
        {{"--checkpoint", "ck", "--seed", "1", "--trace", "t"},
            "--trace: not with --checkpoint (a trace is written in one go)"},
        {{"--resume", "ck"},
            "--resume: needs --seed S or --generator-seed G (a resumed study must have the same "
            "run seeds)"},
        {{"--resume", "ck", "--generator-seed", "1", "--trace", "t"},
            "--trace: not with --resume (a trace is written in one go)"},
        {{"--checkpoint-every", "5"}, "--checkpoint-every: only with --checkpoint or --resume"},
        {{"--checkpoint", "a", "--resume", "b", "--seed", "1"},
            "--checkpoint: with --resume, the checkpoints go on in the resumed file 'b'"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run lists all the rows that fail. The
    // 4 is the number of cores, from which the thread count is taken when --threads is absent.
    for (const Refused& c : cases)
        EXPECT_EQ(ParseCommandLine(c.args, 4).error, c.message) << Shown(c.args);
}

// Here one argument is wrong by itself, whatever else is given. The message begins with the
// option, or with merge for that command's own rules, and quotes the value as it was typed.
TEST(CommandLine, RefusesEachBadValueNamingItsOption)
{
    // The same value can break different rules: -1 is a whole number but negative for --runs, and
    // not a number above 0 for --checkpoint-every. 4097 is the first thread count over the limit.
    // merge counts as the command even after other options, so --runs 2 before it is refused in
    // merge's words.
    const Refused cases[] = {
        {{"--runs"}, "--runs: missing value"},
        {{"--bogus"}, "unknown option: '--bogus' (see --help)"},
        {{"--runs", "x"}, "--runs: not a whole number: 'x'"},
        {{"--runs", "-1"}, "--runs: must not be negative: '-1'"},
        {{"--threads", "4097"}, "--threads: at most 4096: '4097'"},
        {{"--format", "xml"}, "--format: must be text, json or csv: 'xml'"},
        {{"--plot", "p.jpg"}, "--plot: the file must end in .png or .svg: 'p.jpg'"},
        {{"--chart", "c.svg"}, "--chart: the file must end in .png: 'c.svg'"},
        {{"--trace", ""}, "--trace: needs a file name"},
        {{"--checkpoint", ""}, "--checkpoint: needs a file name"},
        {{"--resume", ""}, "--resume: needs a file name"},
        {{"--shard", "3/2"}, "--shard: K/N, shard K of N shards, 1 <= K <= N <= 1000000: '3/2'"},
        {{"--until-halfwidth", "0"}, "--until-halfwidth: not a number above 0: '0'"},
        {{"--checkpoint-every", "-1"}, "--checkpoint-every: not a number above 0: '-1'"},
        {{"--every", "0"}, "--every: must be at least 1: '0'"},
        {{"merge"}, "merge: needs the result files (JSON) to merge"},
        {{"merge", "--bogus", "a.json"}, "merge: unknown option: '--bogus' (see merge --help)"},
        {{"--runs", "2", "merge", "a.json"},
            "merge: takes --format, --allow-missing and result files, not '--runs'"},
        {{"merge", "--format", "xml", "a.json"}, "--format: must be text, json or csv: 'xml'"},
    };
    for (const Refused& c : cases)
        EXPECT_EQ(ParseCommandLine(c.args, 4).error, c.message) << Shown(c.args);
}

// A slip is answered with what was most likely meant: the option a mistyped
// one is nearest, a number without its thousands separators (which would
// otherwise read as a list). Only a refused value has its hint.
TEST(CommandLine, AnswersASlipWithAHint)
{
    // The separators hint needs groups of three digits: 1,000 and 18_446 get it, while 1,00 and
    // 10,2 are refused without it. For a list option the value named is the first bad element:
    // 1,000,000 generations read as 1, 000 and 000, where 1 is allowed and 000 is not, but 1,000
    // as a range already fails at 1, below 50. --fast is near no option, so nothing is suggested.
    const Refused cases[] = {
        {{"--generations", "1,000,000"},
            "--generations: must be at least 1: '000'; write 1000000, without thousands "
            "separators"},
        {{"--range", "1,000"},
            "--range: must be at least 50: '1'; write 1000, without thousands "
            "separators"},
        {{"--runs", "1,000"},
            "--runs: not a whole number: '1,000'; write 1000, without thousands separators"},
        {{"--seed", "18_446"},
            "--seed: not a whole number: '18_446'; write 18446, without thousands separators"},
        {{"--runs", "1.5"}, "--runs: not a whole number: '1.5'"},
        {{"--runs", "1,00"}, "--runs: not a whole number: '1,00'"},
        {{"--timelines", "10,2"}, "--timelines: must be at least 5: '2'"},
        {{"--sead", "5"}, "unknown option: '--sead'; did you mean --seed? (see --help)"},
        {{"--seeds=4"}, "unknown option: '--seeds=4'; did you mean --seed? (see --help)"},
        {{"-seed", "4"}, "unknown option: '-seed'; did you mean --seed? (see --help)"},
        {{"--generatons", "5"},
            "unknown option: '--generatons'; did you mean --generations? (see --help)"},
        {{"--until-halfwith", "0.1"},
            "unknown option: '--until-halfwith'; did you mean --until-halfwidth? (see --help)"},
        {{"--fast"}, "unknown option: '--fast' (see --help)"},
        {{"merge", "--alow-missing", "a.json"},
            "merge: unknown option: '--alow-missing'; did you mean --allow-missing? (see merge "
            "--help)"},
    };
    for (const Refused& c : cases)
        EXPECT_EQ(ParseCommandLine(c.args, 4).error, c.message) << Shown(c.args);
}

// Of several problems the same one is always named: values in their fixed
// order, the clash of the two seeds among them, then the combinations.
TEST(CommandLine, NamesTheSameProblemFirst)
{
    // Each row holds two problems, and the place on the line does not decide between them: --runs
    // 0 is named although the empty --trace stands before it. The two rows with both seeds fix
    // where their clash belongs, after --generation and before --format. An unknown option is
    // named ahead of a bad value, as the --bogus row shows.
    const Refused cases[] = {
        {{"--trace", "", "--runs", "0"}, "--runs: must be at least 1: '0'"},
        {{"--seed", "x", "--threads", "0"}, "--threads: must be at least 1: '0'"},
        {{"--seed", "1", "--generator-seed", "2", "--generation", "0"},
            "--generation: must be at least 1: '0'"},
        {{"--seed", "1", "--generator-seed", "2", "--format", "xml"},
            "--generator-seed: not with --seed"},
        {{"--checkpoint-every", "0", "--resume", ""}, "--resume: needs a file name"},
        {{"--plot", "p.jpg", "--shard", "0/1"},
            "--shard: K/N, shard K of N shards, 1 <= K <= N <= 1000000: '0/1'"},
        {{"--format", "xml", "--bogus"}, "unknown option: '--bogus' (see --help)"},
        {{"--groups", "--per-generation"}, "--per-generation: needs --format json or --format csv"},
    };
    for (const Refused& c : cases)
        EXPECT_EQ(ParseCommandLine(c.args, 4).error, c.message) << Shown(c.args);
}

// Cuts a line at each space, with no quoting, so it suits only arguments that hold no spaces
// themselves. Two spaces in a row would give an empty argument between them; an empty text gives
// no arguments at all.
Args Split(const std::string& text)
{
    Args args;
    for (std::size_t at = 0; at < text.size();) {
        // After the last word find returns npos. Capping it at the size matters for the step
        // below: npos + 1 would wrap to 0 and the loop would start over without end.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        args.push_back(text.substr(at, end - at));
        // Steps over the space. After the last word this is one past the size, which ends the
        // loop.
        at = end + 1;
    }
    return args;
}

// Every accepted line, and the line that reproduces its report, which must
// read back into the same report options.
TEST(CommandLine, AcceptsTheCombinationsThatGoTogether)
{
    // Among these are values at their limits, such as shard 2/2 of 2 runs and the largest 64-bit
    // generator seed, an option given twice, the --name=value form, and a checkpoint and a resume
    // that name the same file, where two different names are refused.
    const Args accepted[] = {
        {},
        {"--every", "3", "--per-generation", "--format", "csv"},
        {"--chart", "c.png", "--generation", "5", "--generator-seed", "9", "--groups"},
        {"--shard", "2/2", "--seed", "1", "--runs", "2"},
        {"--until-halfwidth", "0.1", "--max-runs", "4", "--runs", "2", "--seed", "1"},
        {"--trace", "t", "--seed", "1"},
        {"--plot", "p.svg", "--generations", "5:50:5"},
        {"--checkpoint", "ck", "--checkpoint-every", "5", "--seed", "1"},
        {"--checkpoint", "ck", "--resume", "ck", "--seed", "1"},
        {"--generator-seed", "18446744073709551615"},
        {"--runs", "3", "--runs", "2", "--timelines", "10", "--timelines", "20,30"},
        {"--runs=2", "--format=json", "--per-generation"},
        {"--help"},
        {"--version"},
        {"merge", "--allow-missing", "a.json", "b.json"},
    };
    // The ASSERTs leave the whole test at the first line that is refused, since the options of a
    // refused line say nothing about the round trip.
    for (const Args& args : accepted) {
        const CommandLine line = ParseCommandLine(args, 4);
        ASSERT_EQ(line.error, "") << Shown(args);
        const std::string again = ReproducingCommandLine(line.options);
        // The reproducing line starts with the program's name, which is no argument: the text
        // after the first space is what gets parsed. Without any space, npos + 1 would be 0 and
        // the name itself would be read as an argument.
        const CommandLine reproduced
            = ParseCommandLine(Split(again.substr(again.find(' ') + 1)), 4);
        ASSERT_EQ(reproduced.error, "") << again;
        // Compared through ReportOptions and not field by field, because the reproducing line
        // leaves out options such as --threads and --plot, which the second parse therefore cannot
        // give back.
        EXPECT_EQ(ReportOptions(reproduced.options), ReportOptions(line.options)) << again;
    }
}

// Follows values from the text into the fields of Options, then back into text, so that an option
// stored in the wrong field shows up.
TEST(CommandLine, PutsEachValueInItsPlace)
{
    // The 16 cores differ from --threads 2, so a thread count of 2 can only have come from the
    // option.
    const CommandLine line = ParseCommandLine(Split("--timelines 10,20 --range 1000 --ticks 300 "
                                                    "--generations 7 --runs 3 --seed 5 --threads 2 "
                                                    "--format json --per-generation --every 2 "
                                                    "--plot p.png --resume r.ck "
                                                    "--checkpoint-every 1.5"),
        16);
    ASSERT_EQ(line.error, "");
    const Options& o = line.options;
    EXPECT_EQ(o.experiment.timelines, (std::vector<std::uint64_t> {10, 20}));
    // The four swept parameters are lists even when one value is given, so a single value is a
    // list of one.
    EXPECT_EQ(o.experiment.range, std::vector<std::uint64_t> {1000});
    EXPECT_EQ(o.experiment.ticks, std::vector<std::uint64_t> {300});
    EXPECT_EQ(o.experiment.generations, std::vector<std::uint64_t> {7});
    EXPECT_EQ(o.experiment.runs, 3U);
    EXPECT_EQ(o.experiment.seed, 5U);
    EXPECT_TRUE(line.seedGiven);
    EXPECT_EQ(o.threads, 2U);
    EXPECT_EQ(o.format, OutputFormat::Json);
    EXPECT_TRUE(o.perGeneration);
    EXPECT_EQ(o.every, 2);
    EXPECT_EQ(o.plotFile, "p.png");
    EXPECT_EQ(o.resumeFile, "r.ck");
    EXPECT_EQ(o.checkpointFile, "r.ck"); // a resumed study keeps its checkpoint up to date
    // 1.5 has an exact binary form, so comparing for equality is sound here; a value like 0.1
    // would depend on how both sides were rounded.
    EXPECT_EQ(o.checkpointSeconds, 1.5);
    // The exact text also fixes the order of the options and what is left out: --threads, --plot,
    // --resume and --checkpoint-every were given above and do not come back.
    EXPECT_EQ(ReproducingCommandLine(o),
        "zelcalc-sim --timelines 10,20 --range 1000 --ticks 300 --generations 7 --runs 3 --seed 5 "
        "--format json --per-generation --every 2");
}

// The second argument of the parser stands for the machine's core count, which lets the test
// choose it freely and not depend on where it runs.
TEST(CommandLine, TakesTheThreadsFromTheCoresUnlessGiven)
{
    // A core count of 0 is what the standard library reports when it cannot tell, and it must
    // still give one thread.
    EXPECT_EQ(ParseCommandLine({}, 0).options.threads, 1U);
    EXPECT_EQ(ParseCommandLine({}, 6).options.threads, 6U);
    // The count taken from the cores is cut down to MostThreads without an error, whereas a
    // --threads value over the limit is refused.
    EXPECT_EQ(ParseCommandLine({}, 100000).options.threads, MostThreads);
    EXPECT_EQ(ParseCommandLine({"--threads", "3"}, 6).options.threads, 3U);
}

} // namespace
