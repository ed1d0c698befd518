// SPDX-License-Identifier: GPL-3.0-or-later
#include "StudyRunner.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <exception>
#include <future>
#include <limits>
#include <map>
#include <mutex>

#include "GenerationChart.h"
#include "Options.h"
#include "StudyRuns.h"
#include "SweepValues.h"
#include "UsableCpus.h"

namespace {

using Given = std::map<std::string, std::string>;

// The watch is asked this often while the runs go on.
constexpr auto WatchInterval = std::chrono::milliseconds(100);

struct SweptParameter
{
    const char* option;
    std::vector<std::uint64_t> Experiment::*values;
    std::uint64_t lowest, highest;
};

const SweptParameter Parameters[] = {
    {"--timelines", &Experiment::timelines, FewestTimelines, MostTimelines},
    {"--range", &Experiment::range, ShortestSpan, LongestSpan},
    {"--ticks", &Experiment::ticks, ShortestSpan, LongestSpan},
    {"--generations", &Experiment::generations, 1, MostGenerations},
};

// Clock seeds stay below 2^53, as zelcalc-sim's do.
std::uint64_t SeedFromClock()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    return static_cast<std::uint64_t>(nanoseconds) & ((std::uint64_t {1} << 53) - 1);
}

std::string ReadCountOf(const Given& given, const std::string& option, std::uint64_t lowest,
    std::uint64_t highest, std::uint64_t& value)
{
    const auto found = given.find(option);
    if (found == given.end())
        return {};
    const std::string problem = ReadCount(found->second, lowest, highest, value);
    return problem.empty() ? problem : option + ": " + problem;
}

std::string ReadHalfWidth(const std::string& text, double& value)
{
    double read = 0.0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, read);
    if (text.empty() || error != std::errc() || at != end || !std::isfinite(read) || read <= 0.0)
        return "--until-halfwidth: not a number above 0: '" + text + "'";
    value = read;
    return {};
}

std::string ReadShard(const std::string& text, Shard& shard)
{
    const auto slash = text.find('/');
    std::uint64_t index = 0;
    std::uint64_t count = 0;
    if (slash == std::string::npos || !ReadCount(text.substr(0, slash), 1, MostRuns, index).empty()
        || !ReadCount(text.substr(slash + 1), 1, MostRuns, count).empty() || index > count)
        return "--shard: K/N, shard K of N shards, 1 <= K <= N <= " + std::to_string(MostRuns)
            + ": '" + text + "'";
    shard = {index, count};
    return {};
}

// Each value on its own.
std::string ReadValuesOf(const Given& given, StudyRequest& request)
{
    Experiment& e = request.experiment;
    for (const SweptParameter& swept : Parameters) {
        if (const auto found = given.find(swept.option); found != given.end()) {
            if (std::string problem
                = ReadValues(found->second, swept.lowest, swept.highest, e.*swept.values);
                !problem.empty())
                return std::string(swept.option) + ": " + problem;
        }
    }
    constexpr std::uint64_t any = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t threads = std::min<std::uint64_t>(UsableCpus(), MostThreads);
    std::uint64_t generatorSeed = 0;
    std::uint64_t every = 1;
    for (const std::string& problem : {ReadCountOf(given, "--runs", 1, MostRuns, e.runs),
             ReadCountOf(given, "--threads", 1, MostThreads, threads),
             ReadCountOf(given, "--seed", 0, any, e.seed),
             ReadCountOf(given, "--generator-seed", 0, any, generatorSeed),
             ReadCountOf(given, "--every", 1, MostGenerations, every),
             ReadCountOf(given, "--max-runs", 1, MostRuns, e.maxRuns)}) {
        if (!problem.empty())
            return problem;
    }
    request.threads = static_cast<unsigned>(threads);
    request.every = static_cast<std::int64_t>(every);
    if (given.count("--generator-seed") != 0)
        e.generatorSeed = generatorSeed;
    if (const auto found = given.find("--until-halfwidth"); found != given.end()) {
        double halfWidth = 0.0;
        if (std::string problem = ReadHalfWidth(found->second, halfWidth); !problem.empty())
            return problem;
        e.untilHalfWidth = halfWidth;
    }
    if (const auto found = given.find("--shard"); found != given.end()) {
        Shard shard;
        if (std::string problem = ReadShard(found->second, shard); !problem.empty())
            return problem;
        e.shard = shard;
    }
    request.perGeneration = given.count("--per-generation") != 0;
    return {};
}

// The sizes of the points, and how many there are.
std::string CheckPoints(const Experiment& e)
{
    std::uint64_t points = 1;
    std::string swept;
    for (const SweptParameter& parameter : Parameters) {
        const std::size_t values = (e.*parameter.values).size();
        points = std::min(points * values, MostRuns + 1);
        if (values > 1)
            swept += (swept.empty() ? "" : ", ") + std::string(parameter.option);
    }
    if (points > MostRuns)
        return swept + ": a sweep of more than " + std::to_string(MostRuns) + " points";
    if (points * e.runs > MostRuns)
        return "--runs: " + std::to_string(e.runs) + " runs at each of " + std::to_string(points)
            + " points are more than " + std::to_string(MostRuns) + " runs";
    for (const Point& point : Points(e)) {
        if (std::string problem = SizesProblem(point.sizes); !problem.empty())
            return problem;
    }
    return {};
}

// The options that go together, or not.
std::string CheckCombinations(const Given& given, const StudyRequest& request)
{
    const Experiment& e = request.experiment;
    if (std::string problem = CheckPoints(e); !problem.empty())
        return problem;
    const bool seed = given.count("--seed") != 0;
    if (seed && e.generatorSeed)
        return "--generator-seed: not with --seed";
    if (e.generatorSeed && e.runs != 1)
        return "--generator-seed: names one run (--runs 1)";
    if (e.shard) {
        if (e.generatorSeed)
            return "--shard: not with --generator-seed (a single run)";
        if (!seed)
            return "--shard: needs --seed S (every shard must derive the same run seeds)";
        if (e.untilHalfWidth)
            return "--shard: not with --until-halfwidth (the rule needs every run)";
        if (RunsOfShard(*e.shard, e.runs) == 0)
            return "--shard: " + std::to_string(e.shard->index) + "/"
                + std::to_string(e.shard->count) + " holds none of the " + std::to_string(e.runs)
                + " runs (--runs " + std::to_string(e.runs) + ")";
    }
    if (given.count("--every") != 0 && !request.perGeneration)
        return "--every: only with --per-generation";
    if (e.untilHalfWidth) {
        if (e.generatorSeed)
            return "--until-halfwidth: not with --generator-seed (a single run)";
        if (e.maxRuns == 0)
            return "--until-halfwidth: needs --max-runs M, the most runs to do";
        if (e.maxRuns < e.runs)
            return "--max-runs: fewer than the " + std::to_string(e.runs)
                + " runs of every batch (--runs " + std::to_string(e.runs) + ")";
        if (Points(e).size() * e.maxRuns > MostRuns)
            return "--max-runs: " + std::to_string(e.maxRuns) + " runs at each of "
                + std::to_string(Points(e).size()) + " points are more than "
                + std::to_string(MostRuns) + " runs";
    } else if (given.count("--max-runs") != 0) {
        return "--max-runs: only with --until-halfwidth";
    }
    return {};
}

// Takes the rows as the batch hands them on, in its order.
class RowCollector final : public GenerationSink
{
public:
    explicit RowCollector(std::vector<GenerationRow>& rows) : rows_(rows) { }
    bool Take(const RunId& id, std::int64_t generation, const RunStatistics& statistics,
        const GenerationCounts& counts) override
    {
        const std::lock_guard lock(mutex_);
        rows_.push_back({id, generation, statistics, counts});
        return true;
    }

private:
    std::mutex mutex_;
    std::vector<GenerationRow>& rows_;
};

// Runs `work` on a thread of its own while this one asks the watch; once it
// says no, `stop` is set and the work is awaited. The watch's own exception
// stops the work too and comes back once the work is over.
template <class Work>
auto Watched(Work work, std::atomic<bool>& stop, const std::function<bool()>& ask)
{
    auto done = std::async(std::launch::async, std::move(work));
    std::exception_ptr failure;
    while (done.wait_for(WatchInterval) != std::future_status::ready) {
        if (stop.load())
            continue;
        try {
            if (!ask())
                stop.store(true);
        } catch (...) {
            failure = std::current_exception();
            stop.store(true);
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    return done.get();
}

} // namespace

std::string ReadStudyRequest(
    const std::vector<std::pair<std::string, std::string>>& arguments, StudyRequest& request)
{
    const Given given(arguments.begin(), arguments.end());
    request = StudyRequest {};
    if (std::string problem = ReadValuesOf(given, request); !problem.empty())
        return problem;
    if (std::string problem = CheckCombinations(given, request); !problem.empty())
        return problem;
    if (given.count("--seed") == 0 && given.count("--generator-seed") == 0) {
        request.experiment.seed = SeedFromClock();
        request.experiment.seedFromClock = true;
    }
    return {};
}

StudyOutcome RunRequestedStudy(const StudyRequest& request, const StudyWatch& watch)
{
    StudyOutcome outcome;
    outcome.points = Points(request.experiment);
    RowCollector rows(outcome.rows);
    std::atomic<bool> stop {false};
    std::atomic<std::int64_t> progress {0};
    BatchSettings settings;
    settings.points = outcome.points;
    settings.threads = request.threads;
    settings.perGeneration = request.perGeneration ? &rows : nullptr;
    settings.every = request.every;
    settings.stop = &stop;
    settings.progress = &progress;
    StudyRuns runs(request.experiment, settings);
    const std::int64_t total = runs.TotalGenerations();
    Watched([&runs] { return runs.Go(); }, stop, [&] { return watch(progress.load(), total); });
    outcome.runs = runs.Finish();
    for (const RunResult& r : outcome.runs) {
        outcome.partial
            |= r.generations < static_cast<std::int64_t>(outcome.points[r.id.point].generations);
    }
    outcome.summaries = Summarize(outcome.points.size(), outcome.runs);
    outcome.runsPerPoint = runs.Runs();
    outcome.stopping = runs.Stopping();
    return outcome;
}

std::optional<ChartRaster> DrawChart(
    std::uint64_t seed, std::int64_t generation, bool groups, const StudyWatch& watch)
{
    std::atomic<bool> stop {false};
    return Watched([&] { return DrawGenerationChart(seed, generation, groups, stop); }, stop,
        [&] { return watch(0, 0); });
}
