#include <benchmark/benchmark.h>

#include "HeadlessRun.h"

// One whole generation: set-up and 600 ticks, no drawing.
static void BM_Generation(benchmark::State& state)
{
    SeededRandom random(1);
    HeadlessRun run(random);
    for (auto _ : state) {
        run.RunGeneration();
        benchmark::DoNotOptimize(run.Statistics());
    }
    state.counters["generations/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Generation);
