#include "Options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <limits>

namespace {

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size()
        && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A whole number of 0 or more, digits only.
std::optional<std::uint64_t> Number(const std::string& text)
{
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

bool AllDigits(const std::string& text)
{
    return !text.empty()
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A count from `lowest` to `highest`; otherwise the reason, without the
// option's name.
std::string ReadCount(
    const std::string& text, std::uint64_t lowest, std::uint64_t highest, std::uint64_t& value)
{
    const auto number = Number(text);
    if (!number && text.size() > 1 && text[0] == '-' && AllDigits(text.substr(1)))
        return "must not be negative: '" + text + "'";
    if (!number && AllDigits(text))
        return "at most " + std::to_string(highest) + ": '" + text + "'";
    if (!number)
        return "not a whole number: '" + text + "'";
    if (*number < lowest)
        return "must be at least " + std::to_string(lowest) + ": '" + text + "'";
    if (*number > highest)
        return "at most " + std::to_string(highest) + ": '" + text + "'";
    value = *number;
    return {};
}

// The values as given on the command line, before they are checked.
struct RawValues
{
    std::optional<std::string> generations, runs, seed, threads, format, plot, chart, generation,
        trace;
    bool perGeneration = false, groups = false, help = false, version = false;
};

void Declare(CLI::App& app, RawValues& raw)
{
    // Every option may be given again; the last one counts.
    const auto valued = [&app](const char* name, std::optional<std::string>& value) {
        app.add_option(name, value)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    };
    valued("--generations", raw.generations);
    valued("--runs", raw.runs);
    valued("--seed", raw.seed);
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
}

// The checks of each value on its own; the first failure, naming its option.
std::string ReadValues(const RawValues& raw, Options& o, unsigned cores)
{
    const auto count
        = [](const char* name, const std::optional<std::string>& text, std::uint64_t lowest,
              std::uint64_t highest, std::uint64_t& target) -> std::string {
        if (!text)
            return {};
        const std::string problem = ReadCount(*text, lowest, highest, target);
        return problem.empty() ? problem : std::string(name) + ": " + problem;
    };
    std::uint64_t threads = cores == 0 ? 1 : std::min<std::uint64_t>(cores, MostThreads);
    std::uint64_t seed = 0;
    std::uint64_t generation = 0;
    constexpr std::uint64_t any = std::numeric_limits<std::uint64_t>::max();
    for (std::string problem :
        {count("--generations", raw.generations, 1, MostGenerations, o.generations),
            count("--runs", raw.runs, 1, MostRuns, o.runs),
            count("--threads", raw.threads, 1, MostThreads, threads),
            count("--seed", raw.seed, 0, any, seed),
            count("--generation", raw.generation, 1, MostGenerations, generation)}) {
        if (!problem.empty())
            return problem;
    }
    o.threads = static_cast<unsigned>(threads);
    if (raw.seed)
        o.seed = seed;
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

// The checks of options that go together.
std::string CheckCombinations(const Options& o)
{
    if (o.perGeneration && o.format == OutputFormat::Text)
        return "--per-generation: needs --format json or --format csv";
    if (!o.chartFile.empty() && !o.chartGeneration)
        return "--chart: needs --generation G";
    if (!o.chartFile.empty() && !o.seed)
        return "--chart: needs --seed S (the generation must be reproducible)";
    if (!o.chartFile.empty() && o.runs != 1)
        return "--chart: needs a single run (--runs 1)";
    if (o.chartGeneration && o.chartFile.empty())
        return "--generation: only with --chart";
    if (o.chartGeneration && *o.chartGeneration > o.generations)
        return "--generation: beyond --generations " + std::to_string(o.generations) + ": '"
            + std::to_string(*o.chartGeneration) + "'";
    if (o.groups && o.chartFile.empty())
        return "--groups: only with --chart";
    if (!o.traceFile.empty() && o.runs != 1)
        return "--trace: needs a single run (--runs 1)";
    return {};
}

// "--generations: 1 required TEXT missing" names its option before the colon.
std::string OptionNamed(const std::string& message)
{
    return message.substr(0, message.find(':'));
}

std::string ShellQuoted(const std::string& word)
{
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("-_=./,:+%@", c);
    });
    if (plain)
        return word;
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string(R"('\'')") : std::string(1, c);
    return quoted + "'";
}

} // namespace

std::string Usage()
{
    return "usage: zelcalc-sim [options]\n"
           "Runs the Calculator For Ulmora model without a window, as fast as it goes,\n"
           "and reports the three ratios against their theoretical values.\n"
           "\n"
           "  --generations N   generations per run (default 1000)\n"
           "  --runs R          independent runs (default 1)\n"
           "  --seed S          run r uses seed S + r (default: taken from the clock, printed)\n"
           "  --threads T       worker threads (default: the machine's cores); results do\n"
           "                    not depend on it\n"
           "  --format F        text (default), json or csv\n"
           "  --per-generation  the twelve statistics after every generation (json or csv),\n"
           "                    written as they are computed\n"
           "  --plot FILE       convergence plot of the three ratios, .png or .svg\n"
           "  --chart FILE.png  the timeline chart of one generation as the window draws it\n"
           "                    (needs --generation, --seed and one run)\n"
           "  --generation G    the generation for --chart, counted from 1\n"
           "  --groups          with --chart: the group view's colours\n"
           "  --trace FILE      every generation's population, events and groups, then the\n"
           "                    statistics (one run)\n"
           "  --version         the program's version\n"
           "  --help            this text\n"
           "\n"
           "Ctrl-C, SIGTERM and SIGHUP stop after the current generation; the results so far\n"
           "are written, marked as partial. A second one ends the program at once.\n"
           "\n"
           "Exit status: 0 done, 1 an output could not be written, 2 bad arguments or an\n"
           "unusable output, 128 + N stopped by signal N (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP).\n";
}

CommandLine ParseCommandLine(const std::vector<std::string>& args, unsigned cores)
{
    CommandLine result;
    CLI::App app;
    app.set_help_flag();
    app.allow_extras();
    RawValues raw;
    Declare(app, raw);
    std::vector<std::string> reversed(args.rbegin(), args.rend()); // as CLI11 takes them
    try {
        app.parse(reversed);
    } catch (const CLI::ArgumentMismatch& e) {
        result.error = OptionNamed(e.what()) + ": missing value";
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
    result.error = ReadValues(raw, result.options, cores);
    if (result.error.empty())
        result.error = CheckCombinations(result.options);
    return result;
}

std::string CommandLineText(const std::vector<std::string>& args)
{
    std::string text = "zelcalc-sim";
    for (const std::string& arg : args)
        text += " " + ShellQuoted(arg);
    return text;
}
