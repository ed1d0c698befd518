#include <benchmark/benchmark.h>

#include "FastGeneration.h"
#include "HeadlessRun.h"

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
    HeadlessRun run(random);
    for (auto _ : state) {
        run.RunGeneration();
        benchmark::DoNotOptimize(run.Statistics());
    }
    GenerationsPerSecond(state);
}
BENCHMARK(BM_EngineGeneration);

// The fast path: the same generations, set-up included.
void BM_FastGeneration(benchmark::State& state)
{
    FastRun run(1);
    for (auto _ : state) {
        run.SetUp();
        benchmark::DoNotOptimize(run.Evaluate());
    }
    GenerationsPerSecond(state);
}
BENCHMARK(BM_FastGeneration);

// The set-up alone, to see where the fast path's time goes.
void BM_FastSetUp(benchmark::State& state)
{
    FastRun run(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(run.SetUp());
        run.Evaluate();
    }
}
BENCHMARK(BM_FastSetUp);

} // namespace
