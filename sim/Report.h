#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Batch.h"
#include "CheckedOutput.h"
#include "Interval.h"
#include "Options.h"

// What the report says about the batch besides the runs themselves.
struct ReportContext
{
    std::string version;
    std::string command; // the whole command line
    std::uint64_t seed = 0;
    bool seedFromClock = false;
    std::uint64_t runs = 0;
    std::uint64_t generationsPerRun = 0;
    bool partial = false; // stopped before all generations were done
    std::string stoppedBy; // the signal that stopped it, if one did
};

// The report in one of its formats, written to `out`: Begin before the run,
// the statistics after every generation while it goes on (with
// --per-generation), End after it. Every write goes through `out`, which
// keeps the first failure.
class Report : public GenerationSink
{
public:
    static std::unique_ptr<Report> Make(
        OutputFormat format, bool perGeneration, CheckedOutput& out);

    virtual void Begin(const ReportContext& context) = 0;
    virtual void End(const ReportContext& context, const std::vector<RunResult>& runs) = 0;

protected:
    explicit Report(CheckedOutput& out) : out_(out) { }
    CheckedOutput& out_;
};

// The three reports as whole texts, for a batch without per-generation rows.
std::string TextReport(const ReportContext& context, const std::vector<RunResult>& runs);
std::string JsonReport(const ReportContext& context, const std::vector<RunResult>& runs);
std::string CsvReport(const ReportContext& context, const std::vector<RunResult>& runs);
