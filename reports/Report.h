// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CheckedOutput.h"
#include "Experiment.h"
#include "Interval.h"
#include "RunResult.h"
#include "Summary.h"

enum class OutputFormat { Text, Json, Csv };

// What the report says about the study besides its runs.
struct ReportContext
{
    std::string version;
    std::string command; // the command line that makes the same report
    Experiment experiment;
    std::vector<Point> points;
    std::vector<std::string> swept; // the swept parameters
    // The runs at every point that the report covers: the study's, a
    // shard's, or those a stopping rule has done.
    std::uint64_t runs = 0;
    std::optional<Shard> shard;
    std::optional<StoppingOutcome> stopping; // of a study with a stopping rule
    std::vector<RunId> missing; // runs a merge did without
    bool partial = false; // stopped before all generations were done
    std::string stoppedBy; // what stopped it, if anything did
};

// Runs that are missing, of a study of `points` points: "runs 3, 7 (at
// point 1)", a run missing only at some points of a sweep followed by them.
std::string MissingRunsText(const std::vector<RunId>& missing, std::size_t points);

// The report in one of its formats, written to `out`: Begin before the run,
// the statistics after every generation while it goes on (with
// --per-generation), End after it. Every write goes through `out`, which
// keeps the first failure. A resumed study writes again what the report had
// written before it stopped, then goes on from Resume instead of Begin.
class Report : public GenerationSink
{
public:
    static std::unique_ptr<Report> Make(
        OutputFormat format, bool perGeneration, CheckedOutput& out);

    virtual void Begin(const ReportContext& context) = 0;
    virtual void Resume(const ReportContext& context, std::uint64_t rowsWritten) = 0;
    virtual void End(const ReportContext& context, const std::vector<RunResult>& runs) = 0;
    // The per-generation rows written so far.
    std::uint64_t RowsWritten() const { return rows_; }

protected:
    explicit Report(CheckedOutput& out) : out_(out) { }
    CheckedOutput& out_;
    std::uint64_t rows_ = 0;
};
