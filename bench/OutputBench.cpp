// SPDX-License-Identifier: GPL-3.0-or-later
// A study of one run with and without its per-generation rows, in CSV and in
// JSON, written to /dev/null as zelcalc-sim writes its report: the rows
// should cost no more than the model's generations do (CSV at most 1.5 times
// the same study without rows, JSON twice).
#include <benchmark/benchmark.h>
#include <fcntl.h>

#include "Report.h"
#include "Study.h"

namespace {

constexpr std::uint64_t Generations = 200'000;

// Hands every row to the report, as zelcalc-sim's study command does.
class ToReport final : public StudyObserver
{
public:
    explicit ToReport(Report& report) : report_(report) { }
    bool Row(const RunId& id, std::int64_t generation, const RunStatistics& statistics,
        const GenerationCounts& counts) override
    {
        return report_.Take(id, generation, statistics, counts);
    }

private:
    Report& report_;
};

// Arg 0: the format (0 CSV, 1 JSON); arg 1: with the rows (1) or without (0).
void BM_StudyOutput(benchmark::State& state)
{
    const OutputFormat format = state.range(0) == 0 ? OutputFormat::Csv : OutputFormat::Json;
    const bool rows = state.range(1) != 0;
    CheckedOutput out(open("/dev/null", O_WRONLY));
    Experiment experiment;
    experiment.generations = {Generations};
    experiment.seed = 1;
    StudySettings settings;
    settings.perGeneration = rows;
    ReportContext context;
    context.experiment = experiment;
    context.points = Points(experiment);
    context.runs = 1;
    for (auto _ : state) {
        const auto report = Report::Make(format, rows, out);
        ToReport observer(*report);
        report->Begin(context);
        const StudyResult result = RunStudy(experiment, settings, observer);
        report->End(context, result.runs);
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
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime(); // the study runs on threads of its own

} // namespace
