#include "Options.h"

#include <charconv>
#include <functional>
#include <map>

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
           "  --per-generation  the twelve statistics after every generation (json or csv)\n"
           "  --plot FILE       convergence plot of the three ratios, .png or .svg\n"
           "  --chart FILE.png  the timeline chart of one generation as the window draws it\n"
           "                    (needs --generation, --seed and one run)\n"
           "  --generation G    the generation for --chart, counted from 1\n"
           "  --groups          with --chart: the group view's colours\n"
           "  --trace FILE      every generation's population, events and groups, then the\n"
           "                    statistics (one run)\n"
           "  --help            this text\n"
           "\n"
           "Exit status: 0 done, 2 bad arguments or unwritable output, 130 interrupted.\n";
}

ParsedOptions ParseOptions(const std::vector<std::string>& args, unsigned cores)
{
    ParsedOptions parsed;
    Options& o = parsed.options;
    o.threads = cores == 0 ? 1 : cores;
    std::string& error = parsed.error;

    // Options that take a value, each with what it does with the value.
    using Setter = std::function<std::string(const std::string&)>;
    const auto count = [](std::uint64_t& target, std::uint64_t lowest) {
        return [&target, lowest](const std::string& value) -> std::string {
            const auto number = Number(value);
            if (!number && value.size() > 1 && value[0] == '-' && Number(value.substr(1)))
                return "must not be negative: '" + value + "'";
            if (!number)
                return "not a whole number: '" + value + "'";
            if (*number < lowest)
                return "must be at least " + std::to_string(lowest) + ": '" + value + "'";
            target = *number;
            return {};
        };
    };
    std::uint64_t threads = o.threads;
    std::uint64_t seed = 0;
    std::uint64_t generation = 0;
    bool seedGiven = false, generationGiven = false;
    const std::map<std::string, Setter> valued = {
        {"--generations", count(o.generations, 1)},
        {"--runs", count(o.runs, 1)},
        {"--threads", count(threads, 1)},
        {"--seed",
            [&](const std::string& v) {
                seedGiven = true;
                return count(seed, 0)(v);
            }},
        {"--generation",
            [&](const std::string& v) {
                generationGiven = true;
                return count(generation, 1)(v);
            }},
        {"--format",
            [&](const std::string& v) -> std::string {
                if (v == "text")
                    o.format = OutputFormat::Text;
                else if (v == "json")
                    o.format = OutputFormat::Json;
                else if (v == "csv")
                    o.format = OutputFormat::Csv;
                else
                    return "must be text, json or csv: '" + v + "'";
                return {};
            }},
        {"--plot",
            [&](const std::string& v) -> std::string {
                if (!EndsWith(v, ".png") && !EndsWith(v, ".svg"))
                    return "the file must end in .png or .svg: '" + v + "'";
                o.plotFile = v;
                return {};
            }},
        {"--chart",
            [&](const std::string& v) -> std::string {
                if (!EndsWith(v, ".png"))
                    return "the file must end in .png: '" + v + "'";
                o.chartFile = v;
                return {};
            }},
        {"--trace",
            [&](const std::string& v) -> std::string {
                if (v.empty())
                    return "needs a file name";
                o.traceFile = v;
                return {};
            }},
    };

    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& arg = args[k];
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            return parsed;
        }
        if (arg == "--per-generation") {
            o.perGeneration = true;
            continue;
        }
        if (arg == "--groups") {
            o.groups = true;
            continue;
        }
        std::string name = arg, value;
        bool hasValue = false;
        if (const auto equals = arg.find('=');
            arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
            hasValue = true;
        }
        const auto option = valued.find(name);
        if (option == valued.end()) {
            error = "unknown option: '" + arg + "' (see --help)";
            return parsed;
        }
        if (!hasValue) {
            if (k + 1 == args.size()) {
                error = name + ": missing value";
                return parsed;
            }
            value = args[++k];
        }
        if (const std::string problem = option->second(value); !problem.empty()) {
            error.append(name).append(": ").append(problem);
            return parsed;
        }
    }

    if (threads > 4096) {
        error = "--threads: at most 4096: '" + std::to_string(threads) + "'";
        return parsed;
    }
    o.threads = static_cast<unsigned>(threads);
    if (seedGiven)
        o.seed = seed;
    if (generationGiven)
        o.chartGeneration = generation;

    if (o.perGeneration && o.format == OutputFormat::Text)
        error = "--per-generation: needs --format json or --format csv";
    else if (!o.chartFile.empty() && !o.chartGeneration)
        error = "--chart: needs --generation G";
    else if (!o.chartFile.empty() && !o.seed)
        error = "--chart: needs --seed S (the generation must be reproducible)";
    else if (!o.chartFile.empty() && o.runs != 1)
        error = "--chart: needs a single run (--runs 1)";
    else if (o.chartGeneration && o.chartFile.empty())
        error = "--generation: only with --chart";
    else if (o.chartGeneration && *o.chartGeneration > o.generations)
        error = "--generation: beyond --generations " + std::to_string(o.generations) + ": '"
            + std::to_string(*o.chartGeneration) + "'";
    else if (o.groups && o.chartFile.empty())
        error = "--groups: only with --chart";
    else if (!o.traceFile.empty() && o.runs != 1)
        error = "--trace: needs a single run (--runs 1)";
    return parsed;
}
