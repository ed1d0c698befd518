// SPDX-License-Identifier: GPL-3.0-or-later
// The reference engine, written to be read rather than to be fast: its goal
// is a whole generation within about 10 ms on one core.

#include <benchmark/benchmark.h>

#include "ChartRaster.h"
#include "EngineRun.h"

namespace {

void CountGenerations(benchmark::State& state)
{
    state.counters["generations/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// One whole generation: set-up and 600 ticks, no drawing.
void BM_Generation(benchmark::State& state)
{
    SeededRandom random(1);
    EngineRun run(random);
    for (auto _ : state) {
        run.RunGeneration();
        benchmark::DoNotOptimize(run.Statistics());
    }
    CountGenerations(state);
}
BENCHMARK(BM_Generation);

// The set-up alone: attempts of Create50TimeLines and RemoveDuplicates, then
// DefineColors.
void BM_GenerationSetUp(benchmark::State& state)
{
    SeededRandom random(1);
    EngineRun run(random);
    for (auto _ : state) {
        benchmark::DoNotOptimize(run.SetUpGeneration());
        // Carry nothing, so that every set-up starts from fresh draws alike.
        run.Statistics().vGotCarryOver = false;
    }
    CountGenerations(state);
}
BENCHMARK(BM_GenerationSetUp);

// A generation drawn tick by tick into the chart's pixel buffer.
void BM_GenerationWithChart(benchmark::State& state)
{
    SeededRandom random(1);
    ChartRaster raster;
    EngineRun run(random, raster);
    for (auto _ : state) {
        run.SetUpGeneration();
        for (Tick t = 0; t < TicksPerGeneration; ++t) {
            run.EvaluateTick(t);
            run.Engine().UpdateTimeline(t);
        }
        benchmark::DoNotOptimize(raster.Pixels());
    }
    CountGenerations(state);
}
BENCHMARK(BM_GenerationWithChart);

} // namespace
