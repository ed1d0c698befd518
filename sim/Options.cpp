// SPDX-License-Identifier: GPL-3.0-or-later
#include "Options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "SweepValues.h"

namespace {

// The values as given, on the command line or in the experiment file,
// before they are checked.
struct RawValues
{
    // One string for each value given, unsplit, so "100,200" is a single entry here. An empty
    // vector means the option was not given, and the experiment's own values then stay.
    std::vector<std::string> timelines, range, ticks, generations; // may be swept
    // An unset optional means the option was not given, which is not the same as a given but empty
    // text. The combination checks rely on this to tell an option that was named from one whose
    // value is just the default.
    std::optional<std::string> runs, seed, generatorSeed, threads, format, plot, chart, generation,
        trace, shard, every, untilHalfWidth, maxRuns, checkpoint, checkpointEvery, resume;
    bool perGeneration = false, groups = false, help = false, version = false;
};

// What the merge subcommand is given, kept apart from RawValues because both the main command and
// merge have a --format and a --help of their own.
struct RawMergeValues
{
    std::vector<std::string> files;
    std::optional<std::string> format;
    bool allowMissing = false, help = false;
};

// A parameter that may be swept: its values as given, and its limits.
struct SweptOption
{
    const char* name;
    std::vector<std::string> RawValues::*raw;
    std::vector<std::uint64_t> Experiment::*values;
    std::uint64_t lowest, highest;
};

// Declaring, reading, counting the points and reporting all loop over this table, so a new swept
// parameter needs a row here. The order of the rows matters: it decides which of several bad lists
// is named first, and where the parameters stand in the reproducing command line.
const SweptOption SweptOptions[] = {
    {"--timelines", &RawValues::timelines, &Experiment::timelines, FewestTimelines, MostTimelines},
    {"--range", &RawValues::range, &Experiment::range, ShortestSpan, LongestSpan},
    {"--ticks", &RawValues::ticks, &Experiment::ticks, ShortestSpan, LongestSpan},
    {"--generations", &RawValues::generations, &Experiment::generations, 1, MostGenerations},
};

// Binds every option of the main command to a field of raw. CLI11 keeps references to these fields
// and fills them during the parse, so raw must outlive the call to app.parse. The options take
// plain strings, which leaves checks and error texts to ReadOptionValues.
void Declare(CLI::App& app, RawValues& raw)
{
    // Every option may be given again; the last one counts. A parameter that
    // may be swept takes all its values, from one list or several.
    const auto valued = [&app](const char* name, std::optional<std::string>& value) {
        app.add_option(name, value)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    };
    // A vector option would otherwise go on taking the arguments that follow it; expected(1)
    // limits each occurrence to one. With TakeAll, "--timelines 50 --timelines 100,200" leaves the
    // two entries "50" and "100,200" in the vector.
    for (const SweptOption& swept : SweptOptions)
        app.add_option(swept.name, raw.*swept.raw)
            ->expected(1)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    valued("--runs", raw.runs);
    valued("--seed", raw.seed);
    valued("--generator-seed", raw.generatorSeed);
    valued("--threads", raw.threads);
    valued("--format", raw.format);
    valued("--plot", raw.plot);
    valued("--chart", raw.chart);
    valued("--generation", raw.generation);
    valued("--trace", raw.trace);
    valued("--shard", raw.shard);
    valued("--every", raw.every);
    valued("--until-halfwidth", raw.untilHalfWidth);
    valued("--max-runs", raw.maxRuns);
    valued("--checkpoint", raw.checkpoint);
    valued("--checkpoint-every", raw.checkpointEvery);
    valued("--resume", raw.resume);
    app.add_flag("--per-generation", raw.perGeneration);
    app.add_flag("--groups", raw.groups);
    // An ordinary flag, as CLI11's own help flag is removed in ParseCommandLine: a request for
    // help is then a value to look at after the parse, not an exception.
    app.add_flag("--help,-h", raw.help);
    app.add_flag("--version", raw.version);
    // The keys of the file fill the same fields as the options do. CLI11 uses a key only when its
    // option was not on the command line, so that options given there win.
    app.set_config("--config");
}

// Adds the merge subcommand, with its own fields and help flag. The app owns the returned object;
// the caller uses it to ask whether merge was named and what it could not place. Extras are
// allowed so that ReadMergeValues can report an unknown option in its own words.
CLI::App* DeclareMerge(CLI::App& app, RawMergeValues& raw)
{
    CLI::App* merge = app.add_subcommand("merge");
    merge->set_help_flag();
    merge->allow_extras();
    merge->add_option("files", raw.files);
    merge->add_option("--format", raw.format)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    merge->add_flag("--allow-missing", raw.allowMissing);
    merge->add_flag("--help,-h", raw.help);
    return merge;
}

// Unlike the other readers here, this one takes the optional itself and puts the option's name in
// the reason. When nothing was given it succeeds and leaves format as it was, so the caller's
// default stands. The main command and merge both use it.
std::string ReadFormat(const std::optional<std::string>& text, OutputFormat& format)
{
    if (!text)
        return {};
    if (*text == "text")
        format = OutputFormat::Text;
    else if (*text == "json")
        format = OutputFormat::Json;
    else if (*text == "csv")
        format = OutputFormat::Csv;
    else
        return "--format: must be text, json or csv: '" + *text + "'";
    return {};
}

// A number above 0 (such as 0.01 or 1e-3); otherwise the reason.
std::string ReadPositiveNumber(const std::string& text, double& value)
{
    double read = 0.0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, read);
    // All of the text must be used: for "5x" from_chars reads 5 but stops at the x, so at is not
    // end. It also accepts "inf" and "nan", which is why the value is tested with isfinite as
    // well.
    if (text.empty() || error != std::errc() || at != end || !std::isfinite(read) || read <= 0.0)
        return "not a number above 0: '" + text + "'";
    value = read;
    return {};
}

// K/N: shard K of N, counted from 1.
std::string ReadShard(const std::string& text, Shard& shard)
{
    const auto slash = text.find('/');
    std::uint64_t index = 0;
    std::uint64_t count = 0;
    // The missing slash is tested first, because npos + 1 wraps to 0 and the second substr would
    // then take the whole text. For "2/4" both halves are read from 1 up, giving index 2 and count
    // 4; "4/2" has two good counts but fails on index > count.
    if (slash == std::string::npos || !ReadCount(text.substr(0, slash), 1, MostRuns, index).empty()
        || !ReadCount(text.substr(slash + 1), 1, MostRuns, count).empty() || index > count)
        return "K/N, shard K of N shards, 1 <= K <= N <= " + std::to_string(MostRuns) + ": '" + text
            + "'";
    shard = {index, count};
    return {};
}

// Makes one list of all the entries of a swept option: "50" and "100,200" become "50,100,200".
// This way repeated options, lists and the arrays of an experiment file all go through the same
// ReadValues.
std::string Join(const std::vector<std::string>& parts)
{
    std::string joined;
    for (const std::string& part : parts)
        joined += (joined.empty() ? "" : ",") + part;
    return joined;
}

// The values of shards, stopping rules, thinned rows and checkpoints.
std::string ReadStudyValues(const RawValues& raw, Options& o)
{
    Experiment& e = o.experiment;
    if (raw.shard) {
        Shard shard;
        if (std::string problem = ReadShard(*raw.shard, shard); !problem.empty())
            return "--shard: " + problem;
        o.experiment.shard = shard;
    }
    if (raw.every) {
        // ReadCount works on unsigned 64 bits while the option is kept signed, so the value is
        // read into a local and converted once it is within its limits.
        std::uint64_t every = 0;
        if (std::string problem = ReadCount(*raw.every, 1, MostGenerations, every);
            !problem.empty())
            return "--every: " + problem;
        o.every = static_cast<std::int64_t>(every);
    }
    if (raw.untilHalfWidth) {
        double halfWidth = 0.0;
        if (std::string problem = ReadPositiveNumber(*raw.untilHalfWidth, halfWidth);
            !problem.empty())
            return "--until-halfwidth: " + problem;
        e.untilHalfWidth = halfWidth;
    }
    if (raw.maxRuns) {
        if (std::string problem = ReadCount(*raw.maxRuns, 1, MostRuns, e.maxRuns); !problem.empty())
            return "--max-runs: " + problem;
    }
    // Both files follow the same rule. An empty name must be refused here, because from now on an
    // empty checkpointFile or resumeFile stands for an option that was not given.
    for (const auto& [name, text, file] :
        {std::tuple<const char*, const std::optional<std::string>&, std::string&> {
             "--checkpoint", raw.checkpoint, o.checkpointFile},
            {"--resume", raw.resume, o.resumeFile}}) {
        if (text && text->empty())
            return std::string(name) + ": needs a file name";
        if (text)
            file = *text;
    }
    if (raw.checkpointEvery) {
        if (std::string problem = ReadPositiveNumber(*raw.checkpointEvery, o.checkpointSeconds);
            !problem.empty())
            return "--checkpoint-every: " + problem;
    }
    return {};
}

// The checks of each value on its own; the first failure, naming its option.
std::string ReadOptionValues(const RawValues& raw, CommandLine& line, unsigned cores)
{
    Options& o = line.options;
    Experiment& e = o.experiment;
    // A parameter that was not given is skipped and keeps the list the experiment started with.
    // The limits come from the table and hold for each value alone; whether the values fit
    // together is tested later, point by point.
    for (const SweptOption& swept : SweptOptions) {
        const std::vector<std::string>& given = raw.*swept.raw;
        if (given.empty())
            continue;
        if (std::string problem
            = ReadValues(Join(given), swept.lowest, swept.highest, e.*swept.values);
            !problem.empty())
            return std::string(swept.name) + ": " + problem;
    }
    // Reads an optional count into target and puts the option's name before the reason. An option
    // that was not given counts as success and leaves target alone, so each target must hold its
    // default before the call.
    const auto count
        = [](const char* name, const std::optional<std::string>& text, std::uint64_t lowest,
              std::uint64_t highest, std::uint64_t& target) -> std::string {
        if (!text)
            return {};
        const std::string problem = ReadCount(*text, lowest, highest, target);
        return problem.empty() ? problem : std::string(name) + ": " + problem;
    };
    // The default when --threads is not given: the machine's cores, at most MostThreads, and 1
    // when cores is 0. The count below overwrites it only if the option was given.
    std::uint64_t threads = cores == 0 ? 1 : std::min<std::uint64_t>(cores, MostThreads);
    // Read into locals because the fields they go to are optional: they are set further down only
    // when the option was given, so that a generator seed of 0 remains different from none at all.
    std::uint64_t generatorSeed = 0;
    std::uint64_t generation = 0;
    constexpr std::uint64_t any = std::numeric_limits<std::uint64_t>::max();
    // The braces run all five reads from left to right before the loop looks at any result. Of
    // several bad values the one named is therefore the first in this list, not the first on the
    // command line.
    for (const std::string& problem : {count("--runs", raw.runs, 1, MostRuns, e.runs),
             count("--threads", raw.threads, 1, MostThreads, threads),
             count("--seed", raw.seed, 0, any, e.seed),
             count("--generator-seed", raw.generatorSeed, 0, any, generatorSeed),
             count("--generation", raw.generation, 1, MostGenerations, generation)}) {
        if (!problem.empty())
            return problem;
    }
    o.threads = static_cast<unsigned>(threads);
    // Two ways to fix the seeds that would contradict each other: --seed is what the runs'
    // generator seeds derive from, --generator-seed is the generator seed of one run.
    if (raw.seed && raw.generatorSeed)
        return "--generator-seed: not with --seed";
    // Records that the seeds were chosen by the user. The chart and the checkpoints need this,
    // since a seed that was not given is taken from the clock and differs from one invocation to
    // the next.
    line.seedGiven = raw.seed.has_value() || raw.generatorSeed.has_value();
    if (raw.generatorSeed)
        e.generatorSeed = generatorSeed;
    if (raw.generation)
        o.chartGeneration = generation;

    if (std::string problem = ReadFormat(raw.format, o.format); !problem.empty())
        return problem;
    if (std::string problem = ReadStudyValues(raw, o); !problem.empty())
        return problem;
    if (raw.plot) {
        if (!raw.plot->ends_with(".png") && !raw.plot->ends_with(".svg"))
            return "--plot: the file must end in .png or .svg: '" + *raw.plot + "'";
        o.plotFile = *raw.plot;
    }
    if (raw.chart) {
        if (!raw.chart->ends_with(".png"))
            return "--chart: the file must end in .png: '" + *raw.chart + "'";
        o.chartFile = *raw.chart;
    }
    if (raw.trace) {
        if (raw.trace->empty())
            return "--trace: needs a file name";
        o.traceFile = *raw.trace;
    }
    o.perGeneration = raw.perGeneration;
    o.groups = raw.groups;
    return {};
}

// Writes parameter names, which come without dashes, as options for a message: "timelines" and
// "ticks" become "--timelines, --ticks".
std::string SweptText(const std::vector<std::string>& swept)
{
    std::string text;
    for (const std::string& name : swept)
        text += (text.empty() ? "--" : ", --") + name;
    return text;
}

// What the trace and the chart need: one run of the window's own model.
std::string CheckOneWindowRun(const Options& o, const char* option)
{
    const Experiment& e = o.experiment;
    const std::string name = option;
    // The sweep is ruled out first: only then does the first point stand for the whole study in
    // the size check that follows.
    if (!SweptParameters(e).empty())
        return name + ": not with a sweep (" + SweptText(SweptParameters(e)) + ")";
    if (!Points(e).front().sizes.IsReference())
        return name + ": only at the window's sizes (--timelines 50 --range 900 --ticks 600)";
    if (e.runs != 1)
        return name + ": needs a single run (--runs 1)";
    return {};
}

// The checks of shards, stopping rules, thinned rows and checkpoints.
std::string CheckStudyCombinations(const CommandLine& line, const RawValues& raw)
{
    const Options& o = line.options;
    const Experiment& e = o.experiment;
    // Not line.seedGiven, which is also true for --generator-seed: shards need the seed from which
    // the runs' seeds derive.
    const bool derivedSeeds = raw.seed.has_value();
    if (e.shard) {
        if (e.generatorSeed)
            return "--shard: not with --generator-seed (a single run)";
        if (!derivedSeeds)
            return "--shard: needs --seed S (every shard must derive the same run seeds)";
        if (e.untilHalfWidth)
            return "--shard: not with --until-halfwidth (the rule needs every run)";
        // With more shards than runs some shards stay empty. Shard 5/8 takes the runs with r mod 8
        // = 4, and a study of 3 runs has none, so it is refused here instead of giving an empty
        // result.
        if (RunsOfShard(*e.shard, e.runs) == 0)
            return "--shard: " + std::to_string(e.shard->index) + "/"
                + std::to_string(e.shard->count) + " holds none of the " + std::to_string(e.runs)
                + " runs (--runs " + std::to_string(e.runs) + ")";
    }
    // Looks at the raw option, because o.every has a usable value even when --every was not given.
    if (raw.every && !o.perGeneration)
        return "--every: only with --per-generation";
    if (e.untilHalfWidth) {
        if (e.generatorSeed)
            return "--until-halfwidth: not with --generator-seed (a single run)";
        // The reader accepts only 1 and above for --max-runs, so a 0 here means that it was not
        // given.
        if (e.maxRuns == 0)
            return "--until-halfwidth: needs --max-runs M, the most runs to do";
        // --runs is the size of a batch under this rule, so a smaller maximum could not hold even
        // the first batch: --runs 30 needs --max-runs 30 or more.
        if (e.maxRuns < e.runs)
            return "--max-runs: fewer than the " + std::to_string(e.runs)
                + " runs of every batch (--runs " + std::to_string(e.runs) + ")";
        // The same limit that CheckCombinations puts on points times --runs, now for the most runs
        // the rule may reach: 10 points with --max-runs 200 count as 2000 runs. Making the list of
        // points is affordable here because CheckCombinations has already limited its length.
        if (Points(e).size() * e.maxRuns > MostRuns)
            return "--max-runs: " + std::to_string(e.maxRuns) + " runs at each of "
                + std::to_string(Points(e).size()) + " points are more than "
                + std::to_string(MostRuns) + " runs";
    } else if (raw.maxRuns) {
        return "--max-runs: only with --until-halfwidth";
    }
    // Either file turns checkpoints on, since a resumed study goes on writing them to the file it
    // came from.
    const bool checkpoints = !o.checkpointFile.empty() || !o.resumeFile.empty();
    for (const auto& [name, file] :
        {std::pair<const char*, const std::string&> {"--checkpoint", o.checkpointFile},
            {"--resume", o.resumeFile}}) {
        if (file.empty())
            continue;
        if (!line.seedGiven)
            return std::string(name)
                + ": needs --seed S or --generator-seed G (a resumed study must have the same "
                  "run seeds)";
        if (!o.traceFile.empty())
            return std::string("--trace: not with ") + name + " (a trace is written in one go)";
    }
    if (raw.checkpointEvery && !checkpoints)
        return "--checkpoint-every: only with --checkpoint or --resume";
    // Naming the same file twice is accepted. This compares the options as given; ParseCommandLine
    // fills in the checkpoint file of a resumed study only after this check.
    if (raw.checkpoint && raw.resume && *raw.checkpoint != *raw.resume)
        return "--checkpoint: with --resume, the checkpoints go on in the resumed file '"
            + *raw.resume + "'";
    return {};
}

// The checks of options that go together.
std::string CheckCombinations(const CommandLine& line)
{
    const Options& o = line.options;
    const Experiment& e = o.experiment;
    // The count of points first: their list could be too long to make.
    std::uint64_t points = 1;
    // The count is cut to MostRuns + 1 after every factor, so it cannot grow from one list to the
    // next, yet still shows that the limit was passed. Three timelines and two ticks, with one
    // value for the other two, give 3 * 2 = 6 points.
    for (const SweptOption& swept : SweptOptions)
        points = std::min(points * (e.*swept.values).size(), MostRuns + 1);
    if (points > MostRuns)
        return SweptText(SweptParameters(e)) + ": a sweep of more than " + std::to_string(MostRuns)
            + " points";
    // The work is limited as a whole, not only the sweep: 20 points with 30 runs each count as 600
    // runs.
    if (points * e.runs > MostRuns)
        return "--runs: " + std::to_string(e.runs) + " runs at each of " + std::to_string(points)
            + " points are more than " + std::to_string(MostRuns) + " runs";
    // Values that are each within their limits can still clash at a point: --timelines 500 with
    // --range 900 falls short of the 2N = 1000 fresh times the usage asks for. Every combination
    // is tested before any run starts.
    for (const Point& point : Points(e)) {
        if (std::string problem = SizesProblem(point.sizes); !problem.empty())
            return problem;
    }
    if (e.generatorSeed && e.runs != 1)
        return "--generator-seed: names one run (--runs 1)";
    if (o.perGeneration && o.format == OutputFormat::Text)
        return "--per-generation: needs --format json or --format csv";
    // The chart shows one generation of one run, so it needs the generation's number, a seed that
    // can be given again, and a study without a sweep at the window's sizes.
    if (!o.chartFile.empty()) {
        if (!o.chartGeneration)
            return "--chart: needs --generation G";
        if (!line.seedGiven)
            return "--chart: needs --seed S or --generator-seed G (the generation must be "
                   "reproducible)";
        if (std::string problem = CheckOneWindowRun(o, "--chart"); !problem.empty())
            return problem;
    }
    if (o.chartGeneration && o.chartFile.empty())
        return "--generation: only with --chart";
    // A chart generation without a chart file has just been refused, and a chart with a sweep
    // before that, so the first entry of generations is the one that counts here.
    if (o.chartGeneration && *o.chartGeneration > e.generations.front())
        return "--generation: beyond --generations " + std::to_string(e.generations.front()) + ": '"
            + std::to_string(*o.chartGeneration) + "'";
    if (o.groups && o.chartFile.empty())
        return "--groups: only with --chart";
    if (!o.traceFile.empty()) {
        if (std::string problem = CheckOneWindowRun(o, "--trace"); !problem.empty())
            return problem;
    }
    // A study without a sweep passes too: its plot runs over the generations. Two swept parameters
    // would leave no single axis to draw against.
    if (!o.plotFile.empty() && SweptParameters(e).size() > 1)
        return "--plot: draws a sweep of one parameter, not of " + SweptText(SweptParameters(e));
    return {};
}

// "--generations: 1 required TEXT missing" names its option before the colon.
std::string OptionNamed(const std::string& message)
{
    // The example gives "--generations". In a message without a colon find returns npos, and
    // substr then keeps the whole text.
    return message.substr(0, message.find(':'));
}

// CLI11's words for a key it does not know: "INI was not able to parse KEY".
std::string ConfigProblem(const std::string& message)
{
    const std::string unknown = "INI was not able to parse ";
    // rfind with position 0 only tests the beginning of the message. What follows the prefix is
    // the key, so "INI was not able to parse foo" becomes "unknown key 'foo'"; other messages pass
    // through unchanged.
    if (message.rfind(unknown, 0) == 0)
        return "unknown key '" + message.substr(unknown.size()) + "'";
    return message;
}

// The reverse of ReadFormat, for the reproducing command line. Text leaves the switch and shares
// the return below it, which also gives the function a result after all the cases.
std::string FormatName(OutputFormat format)
{
    switch (format) {
    case OutputFormat::Json:
        return "json";
    case OutputFormat::Csv:
        return "csv";
    case OutputFormat::Text:
        break;
    }
    return "text";
}

} // namespace

// The limits and defaults are written out in this text, not taken from constants such as
// MostTimelines, so a change to SweptOptions or to a default has to be made here as well.
std::string Usage()
{
    return "usage: zelcalc-sim [options]\n"
           "       zelcalc-sim merge [--format F] [--allow-missing] FILE... (see merge --help)\n"
           "Runs the Calculator For Ulmora model without a window, as fast as it goes,\n"
           "and reports the three ratios against their theoretical values.\n"
           "\n"
           "The model's sizes and the generations may each take one value or a list to\n"
           "sweep: 50,100,200 or a range first:last:step such as 10:500:10; several\n"
           "swept parameters give every combination, all on the same run seeds.\n"
           "  --timelines N     timelines per population (default 50; 5 to 500)\n"
           "  --range R         fresh times 0 to R - 1 (default 900; 50 to 100000, at least 2N)\n"
           "  --ticks L         ticks per generation (default 600; 50 to 100000)\n"
           "  --generations G   generations per run (default 1000)\n"
           "\n"
           "  --runs R          independent runs at every point (default 1)\n"
           "  --seed S          the seed the runs' generator seeds derive from (default:\n"
           "                    taken from the clock, printed)\n"
           "  --generator-seed G  one run on exactly this generator seed (as a report prints\n"
           "                    it for each run): replays that run\n"
           "  --threads T       worker threads (default: the machine's cores); results do\n"
           "                    not depend on it\n"
           "  --config FILE     an experiment file (TOML): every option is a key, as in\n"
           "                    runs = 30 or timelines = [50, 100]; options given here win\n"
           "  --format F        text (default), json or csv\n"
           "  --per-generation  the twelve statistics after every generation (json or csv),\n"
           "                    written as they are computed\n"
           "  --every K         with --per-generation: every K-th generation only\n"
           "  --plot FILE       the three ratios, .png or .svg: over the generations, or\n"
           "                    against the parameter a study sweeps\n"
           "  --chart FILE.png  the timeline chart of one generation as the window draws it\n"
           "                    (needs --generation, a seed and one run)\n"
           "  --generation G    the generation for --chart, counted from 1\n"
           "  --groups          with --chart: the group view's colours\n"
           "  --trace FILE      every generation's population, events and groups, then the\n"
           "                    statistics (one run at the window's sizes)\n"
           "  --version         the program's version\n"
           "  --help            this text\n"
           "\n"
           "Studies that outgrow one invocation:\n"
           "  --shard K/N       only the runs r with r mod N = K - 1, on the seeds they have\n"
           "                    in the whole study (needs --seed); merge the shards' JSON\n"
           "  --until-halfwidth X  add runs, --runs at a time, until every ratio's 95%\n"
           "                    half-width is at most X at every point (needs --max-runs)\n"
           "  --max-runs M      the most runs at every point for --until-halfwidth\n"
           "  --checkpoint FILE keep the study's state in FILE (needs a seed): every minute\n"
           "                    and when a signal stops it; with --per-generation the rows\n"
           "                    written so far go to FILE.output\n"
           "  --checkpoint-every S  seconds of wall time between checkpoints (default 60)\n"
           "  --resume FILE     go on from a checkpoint, given the options it was made with;\n"
           "                    the outputs are those of a study that ran through\n"
           "\n"
           "Ctrl-C, SIGTERM and SIGHUP stop after the current generation; the results so far\n"
           "are written, marked as partial. A second one ends the program at once.\n"
           "\n"
           "Exit status: 0 done, 1 an output could not be written or a population could not\n"
           "be built, 2 bad arguments, an unusable output or a checkpoint refused, 128 + N\n"
           "stopped by signal N (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP).\n";
}

// Shown for merge --help, separately from Usage, which mentions merge only in its second line. An
// option added in DeclareMerge needs its lines here.
std::string MergeUsage()
{
    return "usage: zelcalc-sim merge [--format F] [--allow-missing] FILE|FOLDER...\n"
           "Merges the JSON results of the shards of one study (the files given, and every\n"
           "file in a folder given) into the report of the whole study, with the intervals\n"
           "and tests over all its runs: byte for byte the report that one invocation of\n"
           "the study gives.\n"
           "  --format F        text (default), json or csv\n"
           "  --allow-missing   merge although runs are missing, and name them in the report\n"
           "  --help            this text\n"
           "\n"
           "The files must be of one study: the same versions of the tool and the model,\n"
           "the same sizes, sweep, generations, runs and seed, and no run twice; each one's\n"
           "runs must add up as a run's results do. A run that a stopped shard did not\n"
           "finish counts as missing. Per-generation rows stay in the shards' files; the\n"
           "merged report is the summary.\n"
           "\n"
           "Exit status: 0 done, 1 the report could not be written, 2 bad arguments or\n"
           "files that cannot be read or are not of one study.\n";
}

// The merge subcommand's values; the main options are not its own.
void ReadMergeValues(
    const CLI::App& app, const CLI::App& merge, const RawMergeValues& raw, CommandLine& result)
{
    // Options given before the word merge land in the main app, where merge would silently ignore
    // them: "--runs 5 merge a.json" is refused and names --runs. A --help in that place is refused
    // as well.
    for (const CLI::Option* option : app.get_options()) {
        if (option->count() > 0) {
            result.error = "merge: takes --format, --allow-missing and result files, not '"
                + option->get_name() + "'";
            return;
        }
    }
    // The subcommand allows extras, so an unknown option arrives here instead of ending the parse.
    // A bare "--" is only a separator and is passed over.
    for (const std::string& extra : merge.remaining()) {
        if (extra != "--") {
            result.error = "merge: unknown option: '" + extra + "' (see merge --help)";
            return;
        }
    }
    if (raw.files.empty()) {
        result.error = "merge: needs the result files (JSON) to merge";
        return;
    }
    result.merge.files = raw.files;
    result.merge.allowMissing = raw.allowMissing;
    // The last step, so its result can be the error as it is: empty when the format is good or was
    // not given.
    result.error = ReadFormat(raw.format, result.merge.format);
}

// Parses the arguments into raw strings, decides what is asked for, and only for a study reads and
// checks the values. It does not throw for the parse errors of CLI11: the outcome is in
// result.error, which is empty on success, and callers must look at it before they use the
// options.
CommandLine ParseCommandLine(const std::vector<std::string>& args, unsigned cores)
{
    CommandLine result;
    CLI::App app;
    // Without a name this removes CLI11's built-in help flag, which would throw during the parse.
    // Unknown arguments are collected to be reported below, while unknown keys in the experiment
    // file are made an error.
    app.set_help_flag();
    app.allow_extras();
    app.allow_config_extras(false);
    RawValues raw;
    Declare(app, raw);
    RawMergeValues rawMerge;
    const CLI::App* merge = DeclareMerge(app, rawMerge);
    std::vector<std::string> reversed(args.rbegin(), args.rend()); // as CLI11 takes them
    try {
        // The specific exceptions must be caught before ParseError, their common base, or its
        // handler would take them all and the option's name or the --config prefix would be lost.
        app.parse(reversed);
    } catch (const CLI::ArgumentMismatch& e) {
        result.error = OptionNamed(e.what()) + ": missing value";
        return result;
    } catch (const CLI::FileError& e) {
        result.error = std::string("--config: ") + e.what();
        return result;
    } catch (const CLI::ConfigError& e) {
        result.error = "--config: " + ConfigProblem(e.what());
        return result;
    } catch (const CLI::ParseError& e) {
        result.error = e.what();
        return result;
    }
    // Merge comes first, as none of the study's checks apply to it. Its help skips the check for
    // files, so that "merge --help" works alone.
    if (merge->parsed()) {
        result.request = rawMerge.help ? Request::MergeHelp : Request::Merge;
        if (!rawMerge.help)
            ReadMergeValues(app, *merge, rawMerge, result);
        return result;
    }
    // Help and version are answered before unknown options and bad values are looked at, so
    // "--help --foo" still gives the help text.
    if (raw.help) {
        result.request = Request::Help;
        return result;
    }
    if (raw.version) {
        result.request = Request::Version;
        return result;
    }
    if (const auto extras = app.remaining(); !extras.empty()) {
        result.error = "unknown option: '" + extras.front() + "' (see --help)";
        return result;
    }
    // Each stage runs only if the one before it passed, because it builds on its results: the
    // study checks, for example, make the list of points whose length CheckCombinations limits.
    result.error = ReadOptionValues(raw, result, cores);
    if (result.error.empty())
        result.error = CheckCombinations(result);
    if (result.error.empty())
        result.error = CheckStudyCombinations(result, raw);
    // A resumed study keeps its checkpoint up to date.
    if (result.options.checkpointFile.empty())
        result.options.checkpointFile = result.options.resumeFile;
    return result;
}

// Lists the options that decide the results, as name and value, with an empty value for a flag.
// Threads and the names of output files are left out. The order is fixed by this code and not by
// the user's, so equal studies give equal lists; CheckpointIdentity builds on this.
OptionList ReportOptions(const Options& o)
{
    const Experiment& e = o.experiment;
    OptionList options;
    for (const SweptOption& swept : SweptOptions)
        options.emplace_back(swept.name, ValuesText(e.*swept.values));
    options.emplace_back("--runs", std::to_string(e.runs));
    if (e.untilHalfWidth) {
        options.emplace_back("--until-halfwidth", NumberText(*e.untilHalfWidth));
        options.emplace_back("--max-runs", std::to_string(e.maxRuns));
    }
    // Exactly one of the two is written, as ReadOptionValues refuses them together. A seed taken
    // from the clock also has to appear, or the line would not reproduce the study.
    if (e.generatorSeed)
        options.emplace_back("--generator-seed", std::to_string(*e.generatorSeed));
    else
        options.emplace_back("--seed", std::to_string(e.seed));
    if (e.shard)
        options.emplace_back(
            "--shard", std::to_string(e.shard->index) + "/" + std::to_string(e.shard->count));
    options.emplace_back("--format", FormatName(o.format));
    if (o.perGeneration)
        options.emplace_back("--per-generation", "");
    if (o.every != 1)
        options.emplace_back("--every", std::to_string(o.every));
    return options;
}

std::string ReproducingCommandLine(const Options& o)
{
    std::string text = "zelcalc-sim";
    // A flag has an empty value and adds only its name, without a trailing space: "--format json
    // --per-generation --every 10".
    for (const auto& [name, value] : ReportOptions(o))
        text += " " + name + (value.empty() ? "" : " " + value);
    return text;
}

// The options that tell whether a checkpoint belongs to a study. That a plot is drawn counts, but
// its file name is left empty, so the name alone makes no difference.
OptionList CheckpointIdentity(const Options& options)
{
    OptionList identity = ReportOptions(options);
    // The plot of a single point needs the samples that only a plotted
    // study keeps.
    if (!options.plotFile.empty())
        identity.emplace_back("--plot", "");
    return identity;
}
