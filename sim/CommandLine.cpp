// SPDX-License-Identifier: GPL-3.0-or-later
// The command line read through the table of options: CLI11 parses it, the
// experiment file fills in what it leaves out, then every value is read and
// the combination rules are checked.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <functional>

#include "CombinationRules.h"
#include "ExperimentFile.h"
#include "OptionHints.h"
#include "OptionTable.h"
#include "Options.h"

namespace {

// An option's value as given, before it is read.
struct RawValue
{
    std::optional<std::string> one; // an option with one value: the last one given
    std::vector<std::string> all; // a sweep's values, from one list or several
    bool on = false; // a flag
    const CLI::Option* option = nullptr;

    bool Present() const { return one.has_value() || !all.empty() || on; }
};

// Every option may be given again; the last one counts. A parameter that
// may be swept takes all its values, from one list or several.
std::vector<RawValue> Declare(CLI::App& app, std::span<const OptionRow> rows)
{
    std::vector<RawValue> raw(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const OptionRow& row = rows[i];
        const std::string names = row.alias ? std::string(row.name) + "," + row.alias : row.name;
        if (row.kind == ValueKind::Flag)
            raw[i].option = app.add_flag(names, raw[i].on);
        else if (row.kind == ValueKind::Sweep)
            raw[i].option = app.add_option(names, raw[i].all)
                                ->expected(1)
                                ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        else
            raw[i].option = app.add_option(names, raw[i].one)
                                ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }
    return raw;
}

std::size_t IndexOf(std::span<const OptionRow> rows, std::string_view name)
{
    return static_cast<std::size_t>(std::find_if(rows.begin(), rows.end(),
                                        [name](const OptionRow& row) { return row.name == name; })
        - rows.begin());
}

// Reads the experiment file that --config names.
using FileReader = std::function<ExperimentFile(const std::string& name)>;

// The experiment file's keys, for the options the command line left out.
std::string AddExperimentFile(ExperimentFile file, std::vector<RawValue>& raw)
{
    if (!file.error.empty())
        return "--config: " + file.error;
    const std::span<const OptionRow> rows = StudyOptionRows();
    for (FileValue& value : file.values) {
        RawValue& target = raw[static_cast<std::size_t>(value.option - rows.data())];
        if (target.option->count() > 0)
            continue;
        if (value.option->kind == ValueKind::Sweep)
            target.all = std::move(value.texts);
        else if (value.option->kind == ValueKind::Flag)
            target.on = value.on;
        else
            target.one = value.texts.front();
    }
    return {};
}

std::string Join(const std::vector<std::string>& parts)
{
    std::string joined;
    for (const std::string& part : parts)
        joined += (joined.empty() ? "" : ",") + part;
    return joined;
}

// The rows of a table that have a place in one order, in that order.
std::vector<const OptionRow*> InOrder(std::span<const OptionRow> rows, int OptionRow::*place)
{
    std::vector<const OptionRow*> ordered;
    for (const OptionRow& row : rows) {
        if (row.*place > 0)
            ordered.push_back(&row);
    }
    std::sort(ordered.begin(), ordered.end(),
        [place](const OptionRow* a, const OptionRow* b) { return a->*place < b->*place; });
    return ordered;
}

// One option's value read into the command line; the reason, naming it.
std::string ReadValue(const OptionRow& row, const RawValue& raw, CommandLine& line)
{
    if (!raw.Present())
        return {};
    const std::string text = row.kind == ValueKind::Sweep ? Join(raw.all) : raw.one.value_or("");
    const std::string problem = row.store(row, text, line);
    if (problem.empty())
        return {};
    const bool numbers = row.kind == ValueKind::Count || row.kind == ValueKind::Seed
        || row.kind == ValueKind::Sweep;
    return std::string(row.name) + ": " + problem + (numbers ? SeparatorHint(text) : "");
}

// Every value in its order, each checked on its own, and the rules about
// options that go together; the first problem.
std::string ReadValues(const std::vector<RawValue>& raw, CommandLine& line, unsigned cores)
{
    const std::span<const OptionRow> rows = StudyOptionRows();
    std::set<std::string, std::less<>> given;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (raw[i].Present())
            given.emplace(rows[i].name);
    }
    line.seedGiven = given.contains("--seed") || given.contains("--generator-seed");
    line.options.threads
        = cores == 0 ? 1U : static_cast<unsigned>(std::min<std::uint64_t>(cores, MostThreads));
    const GivenLine facts {line, given};
    for (const OptionRow* row : InOrder(rows, &OptionRow::readOrder)) {
        if (std::string problem = CheckCombinations(facts, row->readOrder); !problem.empty())
            return problem;
        if (std::string problem
            = ReadValue(*row, raw[static_cast<std::size_t>(row - rows.data())], line);
            !problem.empty())
            return problem;
    }
    return CheckCombinations(facts, 0);
}

// "--generations: 1 required TEXT missing" names its option before the colon.
std::string OptionNamed(const std::string& message)
{
    return message.substr(0, message.find(':'));
}

struct MergeCommand
{
    CLI::App* app = nullptr;
    std::vector<RawValue> raw;
    std::vector<std::string> files;
};

// The merge subcommand's values; the main options are not its own.
std::string ReadMergeValues(const CLI::App& app, const MergeCommand& merge, CommandLine& line)
{
    for (const CLI::Option* option : app.get_options()) {
        if (option->count() > 0)
            return "merge: takes --format, --allow-missing and result files, not '"
                + option->get_name() + "'";
    }
    for (const std::string& extra : merge.app->remaining()) {
        if (extra != "--")
            return "merge: unknown option: '" + extra + "'"
                + DidYouMean(extra, NamesOf(MergeOptionRows())) + " (see merge --help)";
    }
    if (merge.files.empty())
        return "merge: needs the result files (JSON) to merge";
    line.merge.files = merge.files;
    const std::span<const OptionRow> rows = MergeOptionRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].store == nullptr)
            continue;
        if (std::string problem = ReadValue(rows[i], merge.raw[i], line); !problem.empty())
            return problem;
    }
    return {};
}

// What the parsed line asks for, when it is not a study to run.
std::optional<Request> Asked(const MergeCommand& merge, const std::vector<RawValue>& raw)
{
    const std::span<const OptionRow> rows = StudyOptionRows();
    if (merge.app->parsed())
        return merge.raw[IndexOf(MergeOptionRows(), "--help")].on ? Request::MergeHelp
                                                                  : Request::Merge;
    if (raw[IndexOf(rows, "--help")].on)
        return Request::Help;
    if (raw[IndexOf(rows, "--version")].on)
        return Request::Version;
    return std::nullopt;
}

// The command line up to the values: CLI11's parse, the experiment file and
// the requests that are not a study; empty error and no request for a study.
std::string Parse(const std::vector<std::string>& args, const FileReader& readFile, CLI::App& app,
    MergeCommand& merge, std::vector<RawValue>& raw, CommandLine& result)
{
    std::vector<std::string> reversed(args.rbegin(), args.rend()); // as CLI11 takes them
    try {
        app.parse(reversed);
    } catch (const CLI::ArgumentMismatch& e) {
        return OptionNamed(e.what()) + ": missing value";
    } catch (const CLI::ParseError& e) {
        return e.what();
    }
    const std::optional<std::string>& config = raw[IndexOf(StudyOptionRows(), "--config")].one;
    if (config) {
        if (std::string problem = AddExperimentFile(readFile(*config), raw); !problem.empty())
            return problem;
    }
    if (const std::optional<Request> asked = Asked(merge, raw)) {
        result.request = *asked;
        return *asked == Request::Merge ? ReadMergeValues(app, merge, result) : std::string();
    }
    if (const auto extras = app.remaining(); !extras.empty())
        return "unknown option: '" + extras.front() + "'"
            + DidYouMean(extras.front(), NamesOf(StudyOptionRows())) + " (see --help)";
    return {};
}

CommandLine ParseWith(
    const std::vector<std::string>& args, unsigned cores, const FileReader& readFile)
{
    CommandLine result;
    CLI::App app;
    app.set_help_flag();
    app.allow_extras();
    std::vector<RawValue> raw = Declare(app, StudyOptionRows());
    MergeCommand merge;
    merge.app = app.add_subcommand("merge");
    merge.app->set_help_flag();
    merge.app->allow_extras();
    merge.app->add_option("files", merge.files);
    merge.raw = Declare(*merge.app, MergeOptionRows());
    result.error = Parse(args, readFile, app, merge, raw, result);
    if (!result.error.empty() || result.request != Request::Run)
        return result;
    result.error = ReadValues(raw, result, cores);
    // A resumed study keeps its checkpoint up to date.
    if (result.options.checkpointFile.empty())
        result.options.checkpointFile = result.options.resumeFile;
    return result;
}

} // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args, unsigned cores)
{
    return ParseWith(args, cores, ReadExperimentFile);
}

CommandLine ParseExperimentText(std::string_view text, const std::string& name, unsigned cores)
{
    return ParseWith({"--config", name}, cores,
        [text](const std::string& named) { return ParseExperimentFile(text, named); });
}

OptionList ReportOptions(const Options& options)
{
    OptionList written;
    for (const OptionRow* row : InOrder(StudyOptionRows(), &OptionRow::reportOrder)) {
        if (std::optional<std::string> value = row->write(*row, options))
            written.emplace_back(row->name, std::move(*value));
    }
    return written;
}

std::string ReproducingCommandLine(const Options& options)
{
    std::string text = "zelcalc-sim";
    for (const auto& [name, value] : ReportOptions(options))
        text += " " + name + (value.empty() ? "" : " " + value);
    return text;
}

OptionList CheckpointIdentity(const Options& options)
{
    OptionList identity = ReportOptions(options);
    // The plot of a single point needs the samples that only a plotted
    // study keeps.
    if (!options.plotFile.empty())
        identity.emplace_back("--plot", "");
    return identity;
}
