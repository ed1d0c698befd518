// SPDX-License-Identifier: GPL-3.0-or-later
// Experiment files read in-process: the files refused with their one line,
// and the files accepted with the study they give, which must be the one of
// the command line they stand for.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include "Options.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a directory of its own with room for one experiment file. A test with a table
// writes that same file again for each row, so a row must be parsed before the next one is
// written.
class ExperimentFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test's name keep tests apart that run at the same time in several
        // processes, as parallel test runners start them.
        dir_ = fs::temp_directory_path()
            / ("zelcalc-experiment-" + std::to_string(getpid()) + "-" + test->name());
        fs::create_directories(dir_);
    }
    // Runs after a failed assertion as well, so the files do not pile up in the temporary
    // directory.
    void TearDown() override { fs::remove_all(dir_); }

    // The command line with --config naming a file of these contents.
    CommandLine WithFile(const std::string& contents, std::vector<std::string> args = {})
    {
        // The stream is a temporary that is closed at the end of this statement, so the contents
        // are on disk before the parser opens the file. Opening truncates what an earlier row
        // wrote, and binary mode keeps each byte as given, such as the \xff of the invalid UTF-8
        // row.
        std::ofstream(File(), std::ios::binary) << contents;
        // --config goes in front, and the row's own arguments follow it.
        args.insert(args.begin(), {"--config", File()});
        return ParseCommandLine(args, 4);
    }
    // The path holds the process id and so differs from run to run; expected messages that quote
    // it have to be put together with this at run time.
    std::string File() const { return (dir_ / "study.toml").string(); }

private:
    fs::path dir_;
};

struct BadFile
{
    const char* contents;
    const char* message; // after "--config: 'FILE'"
};

// Two kinds of message are told apart by how they go on after the file's name: a text that cannot
// be read as TOML gives a line and a column, while a key or a type that does not fit an option
// gives a colon and the key.
TEST_F(ExperimentFile, RefusesWhatIsNotTomlOrNotAnOption)
{
    // Columns count from 1. In "runs = 5" the second value starts after seven characters, hence
    // column 8, and the quotes of "runs" move it to 10. The seed stops at column 28, behind 7 + 20
    // characters: it is over the largest signed 64-bit integer, the limit of a TOML integer here,
    // so a seed that large has to be a string.
    const BadFile cases[] = {
        // Not TOML: the parser's words, at the line and column it stopped.
        // A key set twice, in the words of a value given twice, named as written.
        {"runs = 3\ntimelines = 10\nruns = 5\n", " line 3, column 8: 'runs' comes twice"},
        {"runs = 3\nruns = 5\n", " line 2, column 8: 'runs' comes twice"},
        {"runs = 3\n\"runs\" = 5\n", " line 2, column 10: '\"runs\"' comes twice"},
        {"[s]\nx = 1\n  x = 2\n", " line 3, column 7: 'x' comes twice"},
        {"[a]\nb = 1\n[a]\n", " line 3, column 1: 'a' comes twice"},
        {"x = {a = 1, a = 2}\n",
            " line 1, column 17: Error while parsing key-value pair: cannot redefine existing "
            "integer 'a'"},
        {"runs = = 3\n",
            " line 1, column 8: Error while parsing value: could not determine value type"},
        {"=\n",
            " line 1, column 1: Error while parsing root table: expected keys, tables, whitespace "
            "or comments, saw '='"},
        {"[\n",
            " line 1, column 2: Error while parsing key: expected bare key starting character or "
            "string delimiter, saw '\\n'"},
        {"checkpoint = \"ck\n",
            " line 1, column 17: Error while parsing string: unescaped control characters other "
            "than TAB (U+0009) are explicitly prohibited"},
        {"ab\n", " line 1, column 3: Error while parsing key-value pair: expected '=', saw '\\n'"},
        {"\xff = 1\n", " line 1, column 1: Encountered invalid utf-8 sequence"},
        {"seed = 18446744073709551615\n",
            " line 1, column 28: Error while parsing decimal integer: '18446744073709551615' is "
            "not "
            "representable in 64 bits"},
        // Keys that are no option of a study.
        {"runs = 3\nspeed = 9\n", ": unknown key 'speed'; did you mean seed?"},
        {"--every = 2\nper-generation = true\n", ": unknown key '--every'; did you mean every?"},
        {"[section]\nx = 1\n", ": unknown key 'section.x'"},
        {"study.runs = 2\n", ": unknown key 'study.runs'"},
        {"[a.b]\nc = 1\n", ": unknown key 'a.b.c'"},
        {"[empty]\n", ": unknown key 'empty'"},
        {"[[x]]\n", ": unknown key 'x'"},
        // A quoted key may hold what would break the message's line.
        {"\"a\\nb\\u0001\" = 1\n", ": unknown key 'a\\nb\\x01'"},
        {"help = true\n", ": unknown key 'help'"},
        {"sead = 5\n", ": unknown key 'sead'; did you mean seed?"},
        {"config = \"other.toml\"\n", ": unknown key 'config'"},
        {"[[runs]]\n", ": 'runs' takes one value, not an array"},
        // Values of another type than the option's.
        {"runs = [2, 4]\n", ": 'runs' takes one value, not an array"},
        {"runs = []\n", ": 'runs' takes one value, not an array"},
        {"format = [\"json\"]\n", ": 'format' takes one value, not an array"},
        {"timelines = [[10, 20], 40]\n",
            ": 'timelines' takes an array of integers, not one holding an array"},
        {"timelines = [10, \"20\"]\n",
            ": 'timelines' takes an array of integers, not one holding a string"},
        {"timelines = [{a = 1}]\n",
            ": 'timelines' takes an array of integers, not one holding a table"},
        {"timelines = []\n", ": 'timelines' takes at least one value, not an empty array"},
        {"ticks = 1.5\n",
            ": 'ticks' takes an integer, an array of integers or a string, not a float"},
        {"per-generation = 4\n", ": 'per-generation' takes true or false, not an integer"},
        {"groups = \"true\"\n", ": 'groups' takes true or false, not a string"},
        {"runs = \"4\"\n", ": 'runs' takes an integer, not a string"},
        {"runs = 4.0\n", ": 'runs' takes an integer, not a float"},
        {"runs = true\n", ": 'runs' takes an integer, not a boolean"},
        {"seed = 1.0\n", ": 'seed' takes an integer or a string of digits, not a float"},
        {"until-halfwidth = \"0.1\"\n", ": 'until-halfwidth' takes a number, not a string"},
        {"format = 1\n", ": 'format' takes a string, not an integer"},
        {"plot = 2026-12-25\n", ": 'plot' takes a string, not a date"},
        {"[runs]\nx = 1\n", ": 'runs' takes an integer, not a table"},
        {"plot = \"a\\nb.png\"\n", ": 'plot' takes a string without control characters"},
        {"seed = \"1\\u00002\"\n", ": 'seed' takes a string without control characters"},
        // Of several problems, the first in the file.
        {"zeta = 1\nalpha = 2\n", ": unknown key 'zeta'"},
    };
    for (const BadFile& c : cases) {
        const CommandLine line = WithFile(c.contents);
        // The contents are printed on a mismatch, since the error alone need not show which row it
        // belongs to.
        EXPECT_EQ(line.error, "--config: '" + File() + "'" + c.message) << c.contents;
    }
}

// Once keys and types fit, the values go through the same checks as arguments. The messages then
// name the option with its dashes and leave out the file, so here a row's message is the whole
// error.
TEST_F(ExperimentFile, ChecksItsValuesAsTheCommandLineDoes)
{
    // TOML numbers appear in the messages as they would have been typed, -3 and -0.5 for example.
    // A string for a list option is read by the rules of the command line, so "1,000,000" gets the
    // same separators hint as it does there.
    const BadFile cases[] = {
        {"timelines = [10, 2]\n", "--timelines: must be at least 5: '2'"},
        {"ticks = \"600:100\"\n",
            "--ticks: a range is first:last or first:last:step, with first no greater than last "
            "and a step of 1 or more: '600:100'"},
        {"runs = -3\n", "--runs: must not be negative: '-3'"},
        {"runs = 0\n", "--runs: must be at least 1: '0'"},
        {"seed = \"12x\"\n", "--seed: not a whole number: '12x'"},
        {"until-halfwidth = -0.5\nmax-runs = 3\n",
            "--until-halfwidth: not a number above 0: '-0.5'"},
        {"checkpoint = \"\"\nseed = 1\n", "--checkpoint: needs a file name"},
        {"format = \"xml\"\n", "--format: must be text, json or csv: 'xml'"},
        {"per-generation = true\n", "--per-generation: needs --format json or --format csv"},
        {"every = 2\n", "--every: only with --per-generation"},
        {"generations = \"1,000,000\"\n",
            "--generations: must be at least 1: '000'; write 1000000, without thousands "
            "separators"},
        {"seed = 1\ngenerator-seed = 2\n", "--generator-seed: not with --seed"},
    };
    for (const BadFile& c : cases)
        EXPECT_EQ(WithFile(c.contents).error, c.message) << c.contents;
}

// The text of a file read as the file would be, without the file: the
// reader that a caller with the text in hand (a fuzzer) uses.
TEST(ExperimentText, IsReadAsItsFileWouldBe)
{
    // This path does not exist and does not need to: the name is used in the message, while the
    // text comes from the first argument.
    EXPECT_EQ(ParseExperimentText("runs = = 3\n", "no/such/study.toml", 4).error,
        "--config: 'no/such/study.toml' line 1, column 8: Error while parsing value: could not "
        "determine value type");
    EXPECT_EQ(ParseExperimentText("runs = []\n", "s.toml", 4).error,
        "--config: 's.toml': 'runs' takes one value, not an array");
    // A broken rule between options is reported without the file's name, just as when the text
    // comes from a file.
    EXPECT_EQ(ParseExperimentText("every = 2\n", "s.toml", 4).error,
        "--every: only with --per-generation");
    const CommandLine line
        = ParseExperimentText("timelines = [10, 20]\nruns = 3\nseed = 5\n", "s.toml", 4);
    EXPECT_EQ(line.error, "");
    // Both sides are turned into their reproducing lines, so an array in the text and a comma list
    // in an argument are compared in one form.
    EXPECT_EQ(ReproducingCommandLine(line.options),
        ReproducingCommandLine(
            ParseCommandLine({"--timelines", "10,20", "--runs", "3", "--seed", "5"}, 4).options));
}

// SetUp makes the directory but no file in it, and this test does not call WithFile, so the path
// names a file that is missing.
TEST_F(ExperimentFile, ThatCannotBeReadIsNamed)
{
    const CommandLine line = ParseCommandLine({"--config", File()}, 4);
    // Unlike the errors about contents, this one has no quotes around the path.
    EXPECT_EQ(line.error, "--config: " + File() + " was not readable (missing?)");
}

// All that a command line can set, to compare two lines by.
std::string Everything(const CommandLine& line)
{
    // Adds to the reproducing line what that line leaves out, such as threads and file names. The
    // bars keep neighbours apart, so a name stored in the wrong field changes the text. A missing
    // chart generation is written as 0, which cannot be mistaken for a given one because
    // --generation must be at least 1. The shard and the half-width are compared only as far as
    // ReproducingCommandLine writes them.
    const Options& o = line.options;
    return line.error + "|" + ReproducingCommandLine(o) + "|" + std::to_string(o.threads) + "|"
        + o.plotFile + "|" + o.chartFile + "|" + o.traceFile + "|" + o.checkpointFile + "|"
        + o.resumeFile + "|" + std::to_string(o.checkpointSeconds) + "|" + std::to_string(o.groups)
        + "|" + std::to_string(o.chartGeneration.value_or(0)) + "|"
        + std::to_string(line.seedGiven);
}

// One accepted file, with two command lines held as plain text and cut at spaces by Words, so no
// argument in them may contain a space.
struct GoodFile
{
    const char* contents;
    const char* extra; // arguments after --config FILE
    const char* same; // the command line that gives the same study
};

// An empty text gives an empty list and not one empty argument, which the rows with "" rely on: an
// empty argument would be handed to the parser as a word of its own.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> args;
    for (std::size_t at = 0; at < text.size();) {
        // The last word has no space after it, so the end is capped at the size; this also keeps
        // the sum below from wrapping round to 0.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        args.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return args;
}

// The expected result is not written out but parsed from an equivalent command line, so this test
// checks that the two agree, not what the values are.
TEST_F(ExperimentFile, GivesTheStudyOfItsCommandLine)
{
    // Arguments beside the file win over it and replace its lists whole: timelines 10 and 20 with
    // --timelines 30 leave 30 alone. A switch set to false is the same as one not given, an empty
    // file the same as an empty command line, and until-halfwidth takes the integer 1 as well as a
    // fraction. The largest 64-bit seed is given as a string, being too large for a TOML integer.
    const GoodFile cases[] = {
        {"# a sweep of the population's size\ntimelines = [10, 20, 40]\nrange = \"400\"\n"
         "generations = 300\nruns = 4\nseed = 11\nthreads = 2\n",
            "",
            "--timelines 10,20,40 --range 400 --generations 300 --runs 4 --seed 11 --threads 2"},
        {"ticks = \"50:900:5\"\ntimelines = \"5,10:100:10,500\"\nrange = 2000\n", "",
            "--ticks 50:900:5 --timelines 5,10:100:10,500 --range 2000"},
        {"runs = 30\nseed = 1\n", "--runs 2 --seed 3", "--runs 2 --seed 3"},
        {"timelines = [10, 20]\n", "--timelines 30", "--timelines 30"},
        {"per-generation = true\nformat = \"csv\"\nevery = 10\n", "",
            "--per-generation --format csv --every 10"},
        {"per-generation = false\n", "", ""},
        {"seed = \"18446744073709551615\"\n", "", "--seed 18446744073709551615"},
        {"generator-seed = 6791897765849424158\nticks = 300\n", "",
            "--generator-seed 6791897765849424158 --ticks 300"},
        {"until-halfwidth = 0.01\nmax-runs = 40\nruns = 10\nseed = 1\n", "",
            "--until-halfwidth 0.01 --max-runs 40 --runs 10 --seed 1"},
        {"until-halfwidth = 1\nmax-runs = 4\n", "", "--until-halfwidth 1 --max-runs 4"},
        {"shard = \"2/3\"\nseed = 4\nruns = 9\n", "", "--shard 2/3 --seed 4 --runs 9"},
        {"chart = \"g.png\"\ngeneration = 40\ngroups = true\nseed = 9\n", "",
            "--chart g.png --generation 40 --groups --seed 9"},
        {"plot = \"p.svg\"\ntrace = \"run.trace\"\nseed = 1\n", "",
            "--plot p.svg --trace run.trace --seed 1"},
        {"checkpoint = \"s.ck\"\ncheckpoint-every = 30\nseed = 2\n", "",
            "--checkpoint s.ck --checkpoint-every 30 --seed 2"},
        {"resume = \"s.ck\"\n\"seed\" = 2\n", "", "--resume s.ck --seed 2"},
        {"", "", ""},
    };
    for (const GoodFile& c : cases) {
        std::vector<std::string> extra = Words(c.extra);
        const CommandLine file = WithFile(c.contents, extra);
        // Checked on its own because Everything includes the error: if both lines were refused
        // with the same message, the comparison below would still hold.
        EXPECT_EQ(file.error, "") << c.contents;
        // The core count of 4 has to match the one in WithFile. Rows without a threads value take
        // their thread count from it, and Everything compares that count.
        EXPECT_EQ(Everything(file), Everything(ParseCommandLine(Words(c.same), 4))) << c.contents;
    }
}

} // namespace
