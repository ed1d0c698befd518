#include "Options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <limits>

#include "SweepValues.h"

namespace {

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size()
        && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The values as given, on the command line or in the experiment file,
// before they are checked.
struct RawValues
{
    std::vector<std::string> timelines, range, ticks, generations; // may be swept
    std::optional<std::string> runs, seed, generatorSeed, threads, format, plot, chart, generation,
        trace;
    bool perGeneration = false, groups = false, help = false, version = false;
};

// A parameter that may be swept: its values as given, and its limits.
struct SweptOption
{
    const char* name;
    std::vector<std::string> RawValues::*raw;
    std::vector<std::uint64_t> Experiment::*values;
    std::uint64_t lowest, highest;
};

const SweptOption SweptOptions[] = {
    {"--timelines", &RawValues::timelines, &Experiment::timelines, FewestTimelines, MostTimelines},
    {"--range", &RawValues::range, &Experiment::range, ShortestSpan, LongestSpan},
    {"--ticks", &RawValues::ticks, &Experiment::ticks, ShortestSpan, LongestSpan},
    {"--generations", &RawValues::generations, &Experiment::generations, 1, MostGenerations},
};

void Declare(CLI::App& app, RawValues& raw)
{
    // Every option may be given again; the last one counts. A parameter that
    // may be swept takes all its values, from one list or several.
    const auto valued = [&app](const char* name, std::optional<std::string>& value) {
        app.add_option(name, value)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    };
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
    app.add_flag("--per-generation", raw.perGeneration);
    app.add_flag("--groups", raw.groups);
    app.add_flag("--help,-h", raw.help);
    app.add_flag("--version", raw.version);
    app.set_config("--config");
}

std::string Join(const std::vector<std::string>& parts)
{
    std::string joined;
    for (const std::string& part : parts)
        joined += (joined.empty() ? "" : ",") + part;
    return joined;
}

// The checks of each value on its own; the first failure, naming its option.
std::string ReadOptionValues(const RawValues& raw, CommandLine& line, unsigned cores)
{
    Options& o = line.options;
    Experiment& e = o.experiment;
    for (const SweptOption& swept : SweptOptions) {
        const std::vector<std::string>& given = raw.*swept.raw;
        if (given.empty())
            continue;
        if (std::string problem
            = ReadValues(Join(given), swept.lowest, swept.highest, e.*swept.values);
            !problem.empty())
            return std::string(swept.name) + ": " + problem;
    }
    const auto count
        = [](const char* name, const std::optional<std::string>& text, std::uint64_t lowest,
              std::uint64_t highest, std::uint64_t& target) -> std::string {
        if (!text)
            return {};
        const std::string problem = ReadCount(*text, lowest, highest, target);
        return problem.empty() ? problem : std::string(name) + ": " + problem;
    };
    std::uint64_t threads = cores == 0 ? 1 : std::min<std::uint64_t>(cores, MostThreads);
    std::uint64_t generatorSeed = 0;
    std::uint64_t generation = 0;
    constexpr std::uint64_t any = std::numeric_limits<std::uint64_t>::max();
    for (const std::string& problem : {count("--runs", raw.runs, 1, MostRuns, e.runs),
             count("--threads", raw.threads, 1, MostThreads, threads),
             count("--seed", raw.seed, 0, any, e.seed),
             count("--generator-seed", raw.generatorSeed, 0, any, generatorSeed),
             count("--generation", raw.generation, 1, MostGenerations, generation)}) {
        if (!problem.empty())
            return problem;
    }
    o.threads = static_cast<unsigned>(threads);
    if (raw.seed && raw.generatorSeed)
        return "--generator-seed: not with --seed";
    line.seedGiven = raw.seed.has_value() || raw.generatorSeed.has_value();
    if (raw.generatorSeed)
        e.generatorSeed = generatorSeed;
    if (raw.generation)
        o.chartGeneration = generation;

    if (raw.format) {
        if (*raw.format == "text")
            o.format = OutputFormat::Text;
        else if (*raw.format == "json")
            o.format = OutputFormat::Json;
        else if (*raw.format == "csv")
            o.format = OutputFormat::Csv;
        else
            return "--format: must be text, json or csv: '" + *raw.format + "'";
    }
    if (raw.plot) {
        if (!EndsWith(*raw.plot, ".png") && !EndsWith(*raw.plot, ".svg"))
            return "--plot: the file must end in .png or .svg: '" + *raw.plot + "'";
        o.plotFile = *raw.plot;
    }
    if (raw.chart) {
        if (!EndsWith(*raw.chart, ".png"))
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
    if (!SweptParameters(e).empty())
        return name + ": not with a sweep (" + SweptText(SweptParameters(e)) + ")";
    if (!Points(e).front().sizes.IsReference())
        return name + ": only at the window's sizes (--timelines 50 --range 900 --ticks 600)";
    if (e.runs != 1)
        return name + ": needs a single run (--runs 1)";
    return {};
}

// The checks of options that go together.
std::string CheckCombinations(const CommandLine& line)
{
    const Options& o = line.options;
    const Experiment& e = o.experiment;
    // The count of points first: their list could be too long to make.
    std::uint64_t points = 1;
    for (const SweptOption& swept : SweptOptions)
        points = std::min(points * (e.*swept.values).size(), MostRuns + 1);
    if (points > MostRuns)
        return SweptText(SweptParameters(e)) + ": a sweep of more than " + std::to_string(MostRuns)
            + " points";
    if (points * e.runs > MostRuns)
        return "--runs: " + std::to_string(e.runs) + " runs at each of " + std::to_string(points)
            + " points are more than " + std::to_string(MostRuns) + " runs";
    for (const Point& point : Points(e)) {
        if (std::string problem = SizesProblem(point.sizes); !problem.empty())
            return problem;
    }
    if (e.generatorSeed && e.runs != 1)
        return "--generator-seed: names one run (--runs 1)";
    if (o.perGeneration && o.format == OutputFormat::Text)
        return "--per-generation: needs --format json or --format csv";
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
    if (o.chartGeneration && *o.chartGeneration > e.generations.front())
        return "--generation: beyond --generations " + std::to_string(e.generations.front()) + ": '"
            + std::to_string(*o.chartGeneration) + "'";
    if (o.groups && o.chartFile.empty())
        return "--groups: only with --chart";
    if (!o.traceFile.empty()) {
        if (std::string problem = CheckOneWindowRun(o, "--trace"); !problem.empty())
            return problem;
    }
    if (!o.plotFile.empty() && SweptParameters(e).size() > 1)
        return "--plot: draws a sweep of one parameter, not of " + SweptText(SweptParameters(e));
    return {};
}

// "--generations: 1 required TEXT missing" names its option before the colon.
std::string OptionNamed(const std::string& message)
{
    return message.substr(0, message.find(':'));
}

// CLI11's words for a key it does not know: "INI was not able to parse KEY".
std::string ConfigProblem(const std::string& message)
{
    const std::string unknown = "INI was not able to parse ";
    if (message.rfind(unknown, 0) == 0)
        return "unknown key '" + message.substr(unknown.size()) + "'";
    return message;
}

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

std::string Usage()
{
    return "usage: zelcalc-sim [options]\n"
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
           "Ctrl-C, SIGTERM and SIGHUP stop after the current generation; the results so far\n"
           "are written, marked as partial. A second one ends the program at once.\n"
           "\n"
           "Exit status: 0 done, 1 an output could not be written or a population could not\n"
           "be built, 2 bad arguments or an unusable output, 128 + N stopped by signal N\n"
           "(130 Ctrl-C, 143 SIGTERM, 129 SIGHUP).\n";
}

CommandLine ParseCommandLine(const std::vector<std::string>& args, unsigned cores)
{
    CommandLine result;
    CLI::App app;
    app.set_help_flag();
    app.allow_extras();
    app.allow_config_extras(false);
    RawValues raw;
    Declare(app, raw);
    std::vector<std::string> reversed(args.rbegin(), args.rend()); // as CLI11 takes them
    try {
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
    result.error = ReadOptionValues(raw, result, cores);
    if (result.error.empty())
        result.error = CheckCombinations(result);
    return result;
}

std::string ReproducingCommandLine(const Options& o)
{
    const Experiment& e = o.experiment;
    std::string text = "zelcalc-sim";
    for (const SweptOption& swept : SweptOptions)
        text += std::string(" ") + swept.name + " " + ValuesText(e.*swept.values);
    text += " --runs " + std::to_string(e.runs);
    if (e.generatorSeed)
        text += " --generator-seed " + std::to_string(*e.generatorSeed);
    else
        text += " --seed " + std::to_string(e.seed);
    text += " --format " + FormatName(o.format);
    if (o.perGeneration)
        text += " --per-generation";
    return text;
}
