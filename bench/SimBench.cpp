// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <benchmark/benchmark.h>
#include <thread>

#include "DuplicateRemover.h"
#include "EngineRun.h"
#include "FastForward.h"
#include "FastRandom.h"
#include "FastRun.h"
#include "Study.h"

namespace {

void GenerationsPerSecond(benchmark::State& state)
{
    state.counters["generations/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// The tick-by-tick engine: set-up and all 600 ticks of a generation.
void BM_EngineGeneration(benchmark::State& state)
{
    SeededRandom random(1);
    EngineRun run(random);
    for (auto _ : state) {
        run.RunGeneration();
        benchmark::DoNotOptimize(run.Statistics());
    }
    GenerationsPerSecond(state);
}
BENCHMARK(BM_EngineGeneration);

// The fast model: the same generations, set-up included.
void BM_FastGeneration(benchmark::State& state)
{
    const ModelSizes sizes;
    FastRun run(sizes, 1);
    FastWorkspace workspace(sizes);
    for (auto _ : state) {
        run.SetUpGeneration(workspace);
        benchmark::DoNotOptimize(run.EvaluateGeneration(workspace));
    }
    GenerationsPerSecond(state);
}
BENCHMARK(BM_FastGeneration);

// The steps of a generation at the default sizes, each alone: the draws of
// one attempt, and the duplicate removal of populations drawn beforehand
// (each copied into place first, which adds about 10 ns); the evaluation
// costs what BM_FastGeneration adds to the two.
void BM_FastDraws(benchmark::State& state)
{
    const ModelSizes sizes;
    FastRandom random(1);
    std::vector<Tick> first(static_cast<std::size_t>(sizes.timelines));
    std::vector<Tick> second(first.size());
    for (auto _ : state) {
        random.FillPairs(first.data(), second.data(), sizes.timelines, sizes.freshTimes);
        benchmark::DoNotOptimize(first.data());
        benchmark::DoNotOptimize(second.data());
    }
}
BENCHMARK(BM_FastDraws);

void BM_FastDuplicateRemoval(benchmark::State& state)
{
    const ModelSizes sizes;
    const auto slots = static_cast<std::size_t>(sizes.timelines);
    constexpr std::size_t Populations = 1024;
    FastRandom random(1);
    std::vector<Tick> births(slots * Populations), deaths(births.size());
    random.FillPairs(
        births.data(), deaths.data(), static_cast<int>(births.size()), sizes.freshTimes);
    std::vector<Tick> birth(slots), death(slots);
    DuplicateRemover remover(sizes);
    std::size_t next = 0;
    for (auto _ : state) {
        std::copy_n(
            births.begin() + static_cast<std::ptrdiff_t>(slots * next), slots, birth.begin());
        std::copy_n(
            deaths.begin() + static_cast<std::ptrdiff_t>(slots * next), slots, death.begin());
        benchmark::DoNotOptimize(remover.Remove(birth, death));
        next = (next + 1) % Populations;
    }
}
BENCHMARK(BM_FastDuplicateRemoval);

// The fast model at other sizes: timelines, range of fresh times and ticks of
// a generation. A generation should cost no more than a constant for each
// timeline and each event, whatever the range and the length: the time per
// (timelines + events) should stay about level down the table.
void BM_FastGenerationAtSizes(benchmark::State& state)
{
    ModelSizes sizes;
    sizes.timelines = static_cast<int>(state.range(0));
    sizes.freshTimes = static_cast<Tick>(state.range(1));
    sizes.ticksPerGeneration = static_cast<Tick>(state.range(2));
    FastRun run(sizes, 1);
    FastWorkspace workspace(sizes);
    std::int64_t events = 0;
    for (auto _ : state) {
        run.SetUpGeneration(workspace);
        events += run.EvaluateGeneration(workspace).events;
    }
    GenerationsPerSecond(state);
    const auto generations = static_cast<double>(state.iterations());
    state.counters["events"] = static_cast<double>(events) / generations;
    state.counters["per(timelines+events)"]
        = benchmark::Counter(generations * sizes.timelines + static_cast<double>(events),
            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Ranges that leave room for twice the timelines' times at least twice over,
// so that every set-up succeeds.
void AtSizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"timelines", "range", "ticks"});
    for (const std::int64_t timelines : {5, 50, 500}) {
        for (const std::int64_t range : {50, 900, 5000, 100000}) {
            if (range < 4 * timelines)
                continue;
            for (const std::int64_t ticks : {50, 600, 100000})
                b->Args({timelines, range, ticks});
        }
    }
}
BENCHMARK(BM_FastGenerationAtSizes)->Apply(AtSizes);

// Whole studies: 30 runs of 2,000 generations on 1 thread and on all cores;
// the ratio of the two rates is the speed-up.
void BM_Study(benchmark::State& state)
{
    Experiment experiment;
    experiment.generations = {2000};
    experiment.runs = 30;
    experiment.seed = 1;
    StudySettings settings;
    settings.threads = static_cast<unsigned>(state.range(0));
    StudyObserver quiet;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunStudy(experiment, settings, quiet));
    state.counters["generations/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * 30 * 2000), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Study)
    ->Arg(1)
    ->Arg(static_cast<int>(std::max(1U, std::thread::hardware_concurrency())))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The window's replay, which runs a seeded run's generations up to the one
// asked for through the fast model in portions of 4,096 as the window does,
// against zelcalc-sim's one thread over the same generations of one run:
// the two rates should be alike.
constexpr std::int64_t ReplayedGenerations = 100'000;

void BM_ReplayFastForward(benchmark::State& state)
{
    for (auto _ : state) {
        FastForward forward(1, ReplayedGenerations + 1);
        while (!forward.Advance(4096)) { }
        benchmark::DoNotOptimize(forward.Start());
    }
    state.counters["generations/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * ReplayedGenerations), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplayFastForward)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_StudyOfOneRun(benchmark::State& state)
{
    Experiment experiment;
    experiment.generations = {static_cast<std::uint64_t>(ReplayedGenerations)};
    experiment.runs = 1;
    experiment.seed = 1;
    StudySettings settings;
    StudyObserver quiet;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunStudy(experiment, settings, quiet));
    state.counters["generations/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * ReplayedGenerations), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StudyOfOneRun)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
