// SPDX-License-Identifier: GPL-3.0-or-later
// A study of one run with and without its per-generation rows, in CSV and in
// JSON, written to /dev/null: the rows should cost no more than the model's
// generations do (CSV at most 1.5 times the same study without rows, JSON
// twice).
#include <benchmark/benchmark.h>
#include <fcntl.h>

#include "Batch.h"
#include "Report.h"

namespace {

constexpr std::uint64_t Generations = 200'000;

// Arg 0: the format (0 CSV, 1 JSON); arg 1: with the rows (1) or without (0).
void BM_StudyOutput(benchmark::State& state)
{
    const OutputFormat format = state.range(0) == 0 ? OutputFormat::Csv : OutputFormat::Json;
    const bool rows = state.range(1) != 0;
    CheckedOutput out(open("/dev/null", O_WRONLY));
    ReportContext context;
    context.points = {{ModelSizes {}, Generations}};
    context.runs = 1;
    BatchSettings settings;
    settings.points = context.points;
    settings.seeds = {1};
    for (auto _ : state) {
        const auto report = Report::Make(format, rows, out);
        settings.perGeneration = rows ? report.get() : nullptr;
        report->Begin(context);
        const std::vector<RunResult> results = RunBatch(settings);
        report->End(context, results);
        out.Flush();
    }
    if (!out.Close())
        state.SkipWithError(out.Error().c_str());
    state.SetLabel(
        std::string(format == OutputFormat::Csv ? "csv" : "json") + (rows ? " rows" : " no rows"));
    state.counters["generations/s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * Generations), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StudyOutput)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"json", "rows"})
    ->Unit(benchmark::kMillisecond);

} // namespace
