#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Batch.h"
#include "CheckedOutput.h"
#include "Experiment.h"
#include "Interval.h"
#include "Options.h"

// What the report says about the study besides its runs.
struct ReportContext
{
    std::string version;
    std::string command; // the command line that makes the same report
    Experiment experiment;
    std::vector<Point> points;
    std::vector<std::string> swept; // the swept parameters
    bool partial = false; // stopped before all generations were done
    std::string stoppedBy; // what stopped it, if anything did
};

// A point's runs taken together.
struct PointSummary
{
    std::size_t runs = 0; // that simulated a generation or more
    std::int64_t generations = 0;
    std::int64_t events = 0;
    std::vector<Interval> ratios; // in the order of Ratios
};
// `runs` holds every run, point by point.
std::vector<PointSummary> Summarize(
    const ReportContext& context, const std::vector<RunResult>& runs);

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
