// SPDX-License-Identifier: GPL-3.0-or-later
// The usage texts: their free paragraphs here, the lines of the options from
// the table of options.
#include <string>

#include "OptionTable.h"

namespace {

// Counted from 0, with the two leading spaces included.
constexpr std::size_t HelpColumn = 20;

// "  --runs R          independent runs ...": the option and its value name,
// then its help from column 20 (two spaces further when they reach it), and
// the help's other lines indented to that column.
std::string OptionLine(const OptionRow& row)
{
    std::string line = std::string("  ") + row.name;
    // An option without a value has an empty value name, not a null one: the pointer is read
    // without a check.
    if (*row.valueName != '\0')
        line += std::string(" ") + row.valueName;
    // "  --runs R" has 10 characters, so 10 spaces follow. A text of 19 still gets one space; from
    // 20 on it gets two, so that the help never touches the name.
    line += line.size() < HelpColumn ? std::string(HelpColumn - line.size(), ' ') : "  ";
    // The indent goes in after every line break, so a help text that ended in one would leave a
    // line of 20 blanks. The last line end is added after the loop instead.
    for (const char* at = row.help; *at != '\0'; ++at) {
        line += *at;
        if (*at == '\n')
            line += std::string(HelpColumn, ' ');
    }
    return line + "\n";
}

// Keeps the order of the table; a group without rows gives an empty string.
std::string OptionLines(std::span<const OptionRow> rows, OptionGroup group)
{
    std::string lines;
    for (const OptionRow& row : rows) {
        if (row.group == group)
            lines += OptionLine(row);
    }
    return lines;
}

} // namespace

std::string Usage()
{
    // A row whose group is none of the three named below would be missing from the help without
    // notice.
    const std::span<const OptionRow> rows = StudyOptionRows();
    return "usage: zelcalc-sim [options]\n"
           "       zelcalc-sim merge [--format F] [--allow-missing] FILE... (see merge --help)\n"
           "Runs the Calculator For Ulmora model without a window, as fast as it goes,\n"
           "and reports the three ratios against their theoretical values.\n"
           "\n"
           "The model's sizes and the generations may each take one value or a list to\n"
           "sweep: 50,100,200 or a range first:last:step such as 10:500:10; several\n"
           "swept parameters give every combination, all on the same run seeds.\n"
        + OptionLines(rows, OptionGroup::Sweep) + "\n" + OptionLines(rows, OptionGroup::Main)
        + "\n"
          "Studies that outgrow one invocation:\n"
        + OptionLines(rows, OptionGroup::Parts)
        + "\n"
          "Ctrl-C, SIGTERM and SIGHUP stop after the current generation; the results so far\n"
          "are written, marked as partial. A second one ends the program at once.\n"
          "\n"
          "Exit status: 0 done, 1 an output could not be written or a population could not\n"
          "be built, 2 bad arguments, an unusable output or a checkpoint refused, 128 + N\n"
          "stopped by signal N (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP).\n";
}

// Only the option lines come from the table. The usage line and the exit statuses are written out
// by hand and must be changed along with the options and the codes.
std::string MergeUsage()
{
    return "usage: zelcalc-sim merge [--format F] [--allow-missing] FILE|FOLDER...\n"
           "Merges the JSON results of the shards of one study (the files given, and every\n"
           "file in a folder given) into the report of the whole study, with the intervals\n"
           "and tests over all its runs: byte for byte the report that one invocation of\n"
           "the study gives.\n"
        + OptionLines(MergeOptionRows(), OptionGroup::Merge)
        + "\n"
          "The files must be of one study: the same versions of the tool and the model,\n"
          "the same sizes, sweep, generations, runs and seed, and no run twice; each one's\n"
          "runs must add up as a run's results do. A run that a stopped shard did not\n"
          "finish counts as missing. Per-generation rows stay in the shards' files; the\n"
          "merged report is the summary.\n"
          "\n"
          "Exit status: 0 done, 1 the report could not be written, 2 bad arguments or\n"
          "files that cannot be read or are not of one study.\n";
}
