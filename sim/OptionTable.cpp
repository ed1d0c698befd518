// SPDX-License-Identifier: GPL-3.0-or-later
#include "OptionTable.h"

#include <algorithm>
#include <limits>

#include "OptionValues.h"
#include "SweepValues.h"

namespace {

using Row = const OptionRow&;
using Text = const std::string&;
using Line = CommandLine&;
using Written = std::optional<std::string>;

// The largest 64-bit number, so that the seed rows set no upper limit of their own.
constexpr std::uint64_t AnySeed = std::numeric_limits<std::uint64_t>::max();

// Reads a list of values into the experiment's vector that the row points to, which lets one
// function serve --timelines, --range, --ticks and --generations with their own bounds. Such a row
// must therefore set values. Like every store function here it returns the problem as text, and an
// empty string when there is none.
std::string Sweep(Row row, Text text, Line line)
{
    return ReadValues(text, row.lowest, row.highest, line.options.experiment.*row.values);
}

// The counterpart of Sweep, through the same member pointer. It gives a text even for a value the
// user did not set, unlike the write functions below that return an empty optional.
Written SweepWritten(Row row, const Options& o)
{
    return ValuesText(o.experiment.*row.values);
}

// The field is a template argument, so each instance is a plain function that a row can name as
// its store. It fits only the experiment's std::uint64_t members; optional, narrower or signed
// targets go through Counted and a local variable.
template <std::uint64_t Experiment::*Field> std::string CountOf(Row row, Text text, Line line)
{
    return ReadCount(text, row.lowest, row.highest, line.options.experiment.*Field);
}

// A count that goes elsewhere than into a field of the experiment.
std::string Counted(Row row, Text text, std::uint64_t& count)
{
    return ReadCount(text, row.lowest, row.highest, count);
}

// Passes an empty list of file endings, where --plot and --chart pass theirs. The target is a
// member of Options and not of the experiment.
template <std::string Options::*Field> std::string FileOf(Row, Text text, Line line)
{
    return ReadFileName(text, {}, line.options.*Field);
}

// One row an option; the usage text lists them in this order. A declarative
// table: its length is the number of options.
const OptionRow StudyRows[] = {
    {.name = "--timelines",
        .valueName = "N",
        .help = "timelines per population (default 50; 5 to 500)",
        .group = OptionGroup::Sweep,
        .kind = ValueKind::Sweep,
        .lowest = FewestTimelines,
        .highest = MostTimelines,
        .values = &Experiment::timelines,
        .readOrder = 1,
        .reportOrder = 1,
        .store = Sweep,
        .write = SweepWritten},
    {.name = "--range",
        .valueName = "R",
        .help = "fresh times 0 to R - 1 (default 900; 50 to 100000, at least 2N)",
        .group = OptionGroup::Sweep,
        .kind = ValueKind::Sweep,
        .lowest = ShortestSpan,
        .highest = LongestSpan,
        .values = &Experiment::range,
        .readOrder = 2,
        .reportOrder = 2,
        .store = Sweep,
        .write = SweepWritten},
    {.name = "--ticks",
        .valueName = "L",
        .help = "ticks per generation (default 600; 50 to 100000)",
        .group = OptionGroup::Sweep,
        .kind = ValueKind::Sweep,
        .lowest = ShortestSpan,
        .highest = LongestSpan,
        .values = &Experiment::ticks,
        .readOrder = 3,
        .reportOrder = 3,
        .store = Sweep,
        .write = SweepWritten},
    {.name = "--generations",
        .valueName = "G",
        .help = "generations per run (default 1000)",
        .group = OptionGroup::Sweep,
        .kind = ValueKind::Sweep,
        .lowest = 1,
        .highest = MostGenerations,
        .values = &Experiment::generations,
        .readOrder = 4,
        .reportOrder = 4,
        .store = Sweep,
        .write = SweepWritten},
    {.name = "--runs",
        .valueName = "R",
        .help = "independent runs at every point (default 1)",
        .kind = ValueKind::Count,
        .lowest = 1,
        .highest = MostRuns,
        .readOrder = 5,
        .reportOrder = 5,
        .store = CountOf<&Experiment::runs>,
        .write
        = [](Row, const Options& o) -> Written { return std::to_string(o.experiment.runs); }},
    {.name = "--seed",
        .valueName = "S",
        .help = "the seed the runs' generator seeds derive from (default:\n"
                "taken from the clock, printed)",
        .kind = ValueKind::Seed,
        .highest = AnySeed,
        .readOrder = 7,
        .reportOrder = 9,
        .store = CountOf<&Experiment::seed>,
        .write = [](Row, const Options& o) -> Written {
            // A generator seed replaces the study's seed. The two write functions test the same
            // optional in opposite ways, so exactly one of the two seeds is written.
            if (o.experiment.generatorSeed)
                return {};
            return std::to_string(o.experiment.seed);
        }},
    {.name = "--generator-seed",
        .valueName = "G",
        .help = "one run on exactly this generator seed (as a report prints\n"
                "it for each run): replays that run",
        .kind = ValueKind::Seed,
        .highest = AnySeed,
        .readOrder = 8,
        .reportOrder = 8,
        .store =
            [](Row row, Text text, Line line) {
                // Read into a local first: the optional gets a value only when the text was
                // accepted. A bad text thus leaves it as it was, and does not switch the run to
                // generator seed 0.
                std::uint64_t seed = 0;
                std::string problem = Counted(row, text, seed);
                if (problem.empty())
                    line.options.experiment.generatorSeed = seed;
                return problem;
            },
        .write = [](Row, const Options& o) -> Written {
            // Tests whether a seed is present, not whether it differs from zero, so generator seed
            // 0 is written as 0.
            if (!o.experiment.generatorSeed)
                return {};
            return std::to_string(*o.experiment.generatorSeed);
        }},
    {.name = "--threads",
        .valueName = "T",
        .help = "worker threads (default: the CPUs this process may use);\n"
                "results do not depend on it",
        .kind = ValueKind::Count,
        .lowest = 1,
        .highest = MostThreads,
        .readOrder = 6,
        .store =
            [](Row row, Text text, Line line) {
                // ReadCount works on 64 bits, while the option is an unsigned. The value is
                // narrowed only after the count has been accepted within the row's bounds, 1 to
                // MostThreads.
                std::uint64_t threads = 0;
                std::string problem = Counted(row, text, threads);
                if (problem.empty())
                    line.options.threads = static_cast<unsigned>(threads);
                return problem;
            }},
    {.name = "--config",
        .valueName = "FILE",
        .help = "an experiment file (TOML): every option is a key, as in\n"
                "runs = 30 or timelines = [50, 100]; options given here win",
        .kind = ValueKind::Text,
        .inFile = false},
    {.name = "--format",
        .valueName = "F",
        .help = "text (default), json or csv",
        .kind = ValueKind::Text,
        .readOrder = 10,
        .reportOrder = 11,
        .store = [](Row, Text text, Line line) { return ReadFormat(text, line.options.format); },
        .write = [](Row, const Options& o) -> Written { return FormatName(o.format); }},
    {.name = "--per-generation",
        .help = "the twelve statistics after every generation (json or csv),\n"
                "written as they are computed",
        .readOrder = 21,
        .reportOrder = 12,
        .store =
            [](Row, Text, Line line) {
                // A flag has no value to read, so the text is ignored and storing cannot fail; the
                // empty string returned means that there is no problem.
                line.options.perGeneration = true;
                return std::string();
            },
        .write = [](Row, const Options& o) -> Written {
            if (!o.perGeneration)
                return {};
            // An empty text is not the same as the empty optional above: the option is there, but
            // has no value to show.
            return "";
        }},
    {.name = "--every",
        .valueName = "K",
        .help = "with --per-generation: every K-th generation only",
        .kind = ValueKind::Count,
        .lowest = 1,
        .highest = MostGenerations,
        .readOrder = 12,
        .reportOrder = 13,
        .store =
            [](Row row, Text text, Line line) {
                // The step is kept signed, so the accepted count is converted after the check. The
                // lower bound of 1 keeps out 0, which would be no step at all.
                std::uint64_t every = 0;
                std::string problem = Counted(row, text, every);
                if (problem.empty())
                    line.options.every = static_cast<std::int64_t>(every);
                return problem;
            },
        .write = [](Row, const Options& o) -> Written {
            // A step of 1 means every generation and is left out, so giving --every 1 writes the
            // same as not giving it; a step of 10 is written as 10.
            if (o.every == 1)
                return {};
            return std::to_string(o.every);
        }},
    {.name = "--plot",
        .valueName = "FILE",
        .help = "the three ratios, .png or .svg: over the generations, or\n"
                "against the parameter a study sweeps",
        .kind = ValueKind::Text,
        .readOrder = 18,
        .store =
            [](Row, Text text, Line line) {
                // Two endings are passed here, but only .png for --chart.
                return ReadFileName(text, {".png", ".svg"}, line.options.plotFile);
            }},
    {.name = "--chart",
        .valueName = "FILE.png",
        .help = "the timeline chart of one generation as the window draws it\n"
                "(needs --generation, a seed and one run)",
        .kind = ValueKind::Text,
        .readOrder = 19,
        .store = [](Row, Text text,
                     Line line) { return ReadFileName(text, {".png"}, line.options.chartFile); }},
    {.name = "--generation",
        .valueName = "G",
        .help = "the generation for --chart, counted from 1",
        .kind = ValueKind::Count,
        .lowest = 1,
        .highest = MostGenerations,
        .readOrder = 9,
        .store =
            [](Row row, Text text, Line line) {
                // Kept as typed, counted from 1, without a shift to an index from 0; code that
                // uses it as an index has to subtract 1 itself.
                std::uint64_t generation = 0;
                std::string problem = Counted(row, text, generation);
                if (problem.empty())
                    line.options.chartGeneration = generation;
                return problem;
            }},
    {.name = "--groups",
        .help = "with --chart: the group view's colours",
        .readOrder = 22,
        .store =
            [](Row, Text, Line line) {
                // Only sets the flag. That it goes with --chart is not checked here, since a store
                // function handles one option at a time.
                line.options.groups = true;
                return std::string();
            }},
    {.name = "--trace",
        .valueName = "FILE",
        .help = "every generation's population, events and groups, then the\n"
                "statistics (one run at the window's sizes)",
        .kind = ValueKind::Text,
        .readOrder = 20,
        .store = FileOf<&Options::traceFile>},
    {.name = "--version", .help = "the program's version", .inFile = false},
    {.name = "--help", .alias = "-h", .help = "this text", .inFile = false},
    {.name = "--shard",
        .valueName = "K/N",
        .help = "only the runs r with r mod N = K - 1, on the seeds they have\n"
                "in the whole study (needs --seed); merge the shards' JSON",
        .group = OptionGroup::Parts,
        .kind = ValueKind::Text,
        .readOrder = 11,
        .reportOrder = 10,
        .store =
            [](Row, Text text, Line line) {
                // Filled as a local and stored whole, so a text with a good K and a bad N cannot
                // leave half a shard in the experiment. As an example, 2/3 selects the runs 1, 4,
                // 7 and so on, the same rule by which MissingText finds the shard of a run.
                Shard shard;
                std::string problem = ReadShard(text, MostRuns, shard);
                if (problem.empty())
                    line.options.experiment.shard = shard;
                return problem;
            },
        .write = [](Row, const Options& o) -> Written {
            const std::optional<Shard>& shard = o.experiment.shard;
            if (!shard)
                return {};
            // Gives back the form that the option takes, with no shift of the index: index 2 and
            // count 3 become 2/3.
            return std::to_string(shard->index) + "/" + std::to_string(shard->count);
        }},
    {.name = "--until-halfwidth",
        .valueName = "X",
        .help = "add runs, --runs at a time, until every ratio's 95%\n"
                "half-width is at most X at every point (needs --max-runs);\n"
                "one X for all three ratios, each in its own unit: for the\n"
                "noetic reduction, a percentage, X is in percentage points",
        .group = OptionGroup::Parts,
        .kind = ValueKind::Number,
        .readOrder = 13,
        .reportOrder = 6,
        .store =
            [](Row, Text text, Line line) {
                // Storing a value also switches the stopping rule on for the write functions, as
                // both this row and --max-runs test whether the optional is set. It must therefore
                // stay unset when the text is refused.
                double halfWidth = 0.0;
                std::string problem = ReadPositiveNumber(text, halfWidth);
                if (problem.empty())
                    line.options.experiment.untilHalfWidth = halfWidth;
                return problem;
            },
        .write = [](Row, const Options& o) -> Written {
            if (!o.experiment.untilHalfWidth)
                return {};
            // std::to_string would cut the number to six decimals and show a half-width of
            // 0.0000004 as 0.000000.
            return NumberText(*o.experiment.untilHalfWidth);
        }},
    {.name = "--max-runs",
        .valueName = "M",
        .help = "the most runs at every point for --until-halfwidth",
        .group = OptionGroup::Parts,
        .kind = ValueKind::Count,
        .lowest = 1,
        .highest = MostRuns,
        .readOrder = 14,
        .reportOrder = 7,
        .store = CountOf<&Experiment::maxRuns>,
        .write = [](Row, const Options& o) -> Written {
            // The maximum is a plain number and cannot show whether it was given, so the presence
            // of the half-width decides. Without --until-halfwidth no maximum is written, whatever
            // the field holds.
            if (!o.experiment.untilHalfWidth)
                return {};
            return std::to_string(o.experiment.maxRuns);
        }},
    {.name = "--checkpoint",
        .valueName = "FILE",
        .help = "keep the study's state in FILE (needs a seed): 2 seconds\n"
                "after the start, then every minute, and when a signal stops\n"
                "it; with --per-generation the rows written so far go to\n"
                "FILE.output",
        .group = OptionGroup::Parts,
        .kind = ValueKind::Text,
        .readOrder = 15,
        .store = FileOf<&Options::checkpointFile>},
    {.name = "--checkpoint-every",
        .valueName = "S",
        .help = "seconds of wall time between checkpoints (default 60)",
        .group = OptionGroup::Parts,
        .kind = ValueKind::Number,
        .readOrder = 17,
        .store
        = [](Row, Text text,
              Line line) { return ReadPositiveNumber(text, line.options.checkpointSeconds); }},
    {.name = "--resume",
        .valueName = "FILE",
        .help = "go on from a checkpoint, given the options it was made with;\n"
                "the outputs are those of a study that ran through",
        .group = OptionGroup::Parts,
        .kind = ValueKind::Text,
        .readOrder = 16,
        .store = FileOf<&Options::resumeFile>},
};

// A table of its own, because --format and --help occur in both commands and --format has to store
// into line.merge here and not into line.options. The lookups below search only the study's table.
const OptionRow MergeRows[] = {
    {.name = "--format",
        .valueName = "F",
        .help = "text (default), json or csv",
        .group = OptionGroup::Merge,
        .kind = ValueKind::Text,
        .store = [](Row, Text text, Line line) { return ReadFormat(text, line.merge.format); }},
    {.name = "--allow-missing",
        .help = "merge although runs are missing, and name them in the report",
        .group = OptionGroup::Merge,
        .store =
            [](Row, Text, Line line) {
                // Ends up as the allowMissing argument of MergeStudyParts, which otherwise refuses
                // a study that lacks runs.
                line.merge.allowMissing = true;
                return std::string();
            }},
    {.name = "--help", .alias = "-h", .help = "this text", .group = OptionGroup::Merge},
};

} // namespace

// A view of the static table, valid for the whole program. The rows stand in the order of the
// usage text, which is not that of readOrder: --threads comes after both seed rows, yet has 6
// against their 7 and 8. A caller that needs the reading or the report order must sort by that
// field. The rows --config, --version and --help name no store function, so a caller must not
// count on one in every row.
std::span<const OptionRow> StudyOptionRows()
{
    return StudyRows;
}

std::span<const OptionRow> MergeOptionRows()
{
    return MergeRows;
}

// Takes the name with its dashes and compares it with the full name only: the alias -h finds
// nothing here, and neither does a shortened name. The result points into the static table, so it
// stays valid and is not to be freed; it is null for an unknown name.
const OptionRow* FindStudyOption(std::string_view name)
{
    const auto found = std::find_if(std::begin(StudyRows), std::end(StudyRows),
        [name](const OptionRow& row) { return row.name == name; });
    return found == std::end(StudyRows) ? nullptr : &*found;
}

// Looks up a key of an experiment file. It does not look at inFile, so it can also return a row
// that FileKeys leaves out; the caller has to test inFile before it accepts the key. An unknown
// key gives null.
const OptionRow* FindStudyKey(std::string_view key)
{
    const auto found = std::find_if(std::begin(StudyRows), std::end(StudyRows),
        [key](const OptionRow& row) { return row.Key() == key; });
    return found == std::end(StudyRows) ? nullptr : &*found;
}

// Lists the names in table order, without aliases. The views refer to the names in the rows, so
// the rows must outlive the list.
std::vector<std::string_view> NamesOf(std::span<const OptionRow> rows)
{
    std::vector<std::string_view> names;
    for (const OptionRow& row : rows)
        names.emplace_back(row.name);
    return names;
}

std::vector<std::string_view> FileKeys()
{
    std::vector<std::string_view> keys;
    for (const OptionRow& row : StudyRows) {
        // Leaves out --config, --version and --help, which set inFile to false: they make sense
        // only on the command line.
        if (row.inFile)
            keys.push_back(row.Key());
    }
    return keys;
}
