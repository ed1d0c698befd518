// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

#include <CLI/CLI.hpp>
#include <charconv>

#include "OptionHints.h"

namespace {

// A whole number of 0 or more in decimal digits that fits in 64 bits, as
// zelcalc-sim takes its seeds.
std::string CheckSeed(const std::string& text)
{
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    // The conversion skips no spaces, takes no plus sign and stops at the first character that is
    // no digit: "12x" gives 12 with `stop` at the x, so only `stop == end` shows that the whole
    // text was a number.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (!text.empty() && error == std::errc() && stop == end)
        return {};
    // Digits alone can still fail: 18446744073709551616, one past the limit, ends here rather than
    // being called no number.
    if (error == std::errc::result_out_of_range)
        return "larger than 18446744073709551615: '" + text + "'";
    return "not a whole number of 0 or more: '" + text + "'" + SeparatorHint(text);
}

// A generation counted from 1, in decimal digits, no later than
// LatestGeneration.
std::string CheckGeneration(const std::string& text)
{
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The value is signed, so "-5" converts and is turned away by the lower bound, as "0" is. A
    // number too large for 64 bits sets `error` and gets the same message as any other.
    if (!text.empty() && error == std::errc() && stop == end && value >= 1
        && value <= LatestGeneration)
        return {};
    return "not a whole number from 1 to " + std::to_string(LatestGeneration) + ": '" + text + "'"
        + SeparatorHint(text);
}

// The first mistake the parse let through: an argument that is no option,
// or an option given more than once.
std::string Leftover(const CLI::App& app)
{
    constexpr std::string_view Names[]
        = {"--seed", "--generation", "--convergence", "--help", "--version"};
    // Only the first leftover argument is reported, and before any repeated option.
    if (const std::vector<std::string> extras = app.remaining(); !extras.empty()) {
        const std::string& extra = extras.front();
        if (extra.starts_with('-'))
            return "unknown option: '" + extra + "'" + DidYouMean(extra, Names);
        return "unexpected argument: '" + extra + "'";
    }
    for (const CLI::Option* option : app.get_options()) {
        // The count is of all values given, though the parse keeps the last: "--seed 1 --seed 2"
        // counts 2.
        if (option->count() > 1)
            return GivenMoreThanOnce(option->get_name(), option->count());
    }
    return {};
}

} // namespace

// Mistakes surface in two stages: the parse throws for a bad value or a missing companion option,
// then Leftover looks through what it let pass. The options are converted only after both.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv)
{
    ParsedCommandLine parsed;
    CLI::App app("Calculator For Ulmora: births, deaths and the passage of dead lives into\n"
                 "new ones, run tick by tick in a window.",
        "zelcalc");
    app.footer("SEED is a run's generator seed, as a zelcalc-sim report lists it under \"run\n"
               "seeds\" (not the --seed the report was made with); with it the window shows\n"
               "exactly that run, from its first generation or from generation G on.\n"
               "See zelcalc(1).");
    app.set_version_flag("--version", "zelcalc " ZELCALC_VERSION, "Print the version and exit");
    // Without this, the parse would throw at an unknown argument and Leftover could not word the
    // message.
    app.allow_extras();
    std::string seedText;
    // Taking the last value keeps a repeat from throwing, which leaves it to Leftover.
    CLI::Option* seed
        = app.add_option("--seed", seedText,
                 "Replay the run of this seed at every run start (default: clock seeds)")
              ->type_name("SEED")
              ->check(CheckSeed, "", "seed")
              ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    std::string generationText;
    CLI::Option* generation
        = app.add_option("--generation", generationText,
                 "Begin every run start at this generation of the seed's run (from 1)")
              ->type_name("G")
              ->check(CheckGeneration, "", "generation")
              ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
              ->needs(seed);
    app.add_flag("--convergence", parsed.options.convergence,
        "Open the convergence view beside the window (also the chart's menu, Ctrl+G)");
    // Help and version requests are exceptions derived from ParseError too, so their handlers must
    // come before the general one, or they would end as usage errors.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        parsed.exitNow = true;
        parsed.standardOutput = app.help();
        return parsed;
    } catch (const CLI::CallForVersion& version) {
        parsed.exitNow = true;
        parsed.standardOutput = std::string(version.what()) + "\n";
        return parsed;
    } catch (const CLI::ParseError& error) {
        parsed.exitNow = true;
        parsed.exitStatus = UsageErrorStatus;
        parsed.standardError = std::string("zelcalc: ") + error.what() + " (see zelcalc --help)\n";
        return parsed;
    }
    // Reached only when the parse succeeded, so in "--sed 3 --seed x" the bad seed is what gets
    // reported.
    if (const std::string mistake = Leftover(app); !mistake.empty()) {
        parsed.exitNow = true;
        parsed.exitStatus = UsageErrorStatus;
        parsed.standardError = "zelcalc: " + mistake + " (see zelcalc --help)\n";
        return parsed;
    }
    // CheckSeed has already passed the text, so the conversion cannot throw; with no --seed the
    // optional stays empty.
    if (seed->count() > 0)
        parsed.options.seed = std::stoull(seedText);
    if (generation->count() > 0)
        parsed.options.generation = std::stoll(generationText);
    return parsed;
}
