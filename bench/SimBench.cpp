#include <algorithm>
#include <benchmark/benchmark.h>
#include <thread>

#include "Batch.h"
#include "EngineRun.h"
#include "FastRun.h"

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

// Whole batches: 30 runs of 2,000 generations on 1 thread and on all cores;
// the ratio of the two rates is the speed-up.
void BM_Batch(benchmark::State& state)
{
    BatchSettings settings;
    settings.points = {{ModelSizes {}, 2000}};
    for (std::uint64_t run = 0; run < 30; ++run)
        settings.seeds.push_back(1 + run);
    settings.threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(RunBatch(settings));
    state.counters["generations/s"]
        = benchmark::Counter(static_cast<double>(state.iterations() * TotalGenerations(settings)),
            benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Batch)
    ->Arg(1)
    ->Arg(static_cast<int>(std::max(1U, std::thread::hardware_concurrency())))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
