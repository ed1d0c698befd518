// SPDX-License-Identifier: GPL-3.0-or-later
// The reports of runs made by hand: a sweep's rows carry each point's
// intervals in their own columns, and a run at the counter limit is marked
// saturated, with a warning, in every format.
#include <algorithm>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Ratios.h"
#include "Report.h"
#include "WrittenReport.h"

namespace {

// A run of `point` whose three ratios hold these values, all computed.
RunResult RunWith(std::size_t point, std::uint64_t run, float merged, float exNihilo, float nr)
{
    RunResult r;
    // The seed is 100 plus the run's index, so run 1 has seed 101; the saturation test looks for
    // these seeds in the text and CSV reports. Runs with the same index at different points share
    // a seed and are told apart by `point`.
    r.id = {point, run, 100 + run};
    r.generations = 50;
    r.events = 1000;
    r.lastEventAt = 50;
    r.statistics.vNumEventsTotal = 1000;
    const float values[] = {merged, exNihilo, nr};
    // The values pair with `Ratios` by position, so the parameters must keep that table's order,
    // and the table may hold no more than three entries. The non-zero guard makes each ratio count
    // as computed.
    for (std::size_t k = 0; k < std::size(Ratios); ++k) {
        r.statistics.*Ratios[k].guard = 400;
        r.statistics.*Ratios[k].value = values[k];
    }
    return r;
}

// Points and swept parameters both come from the same experiment, so a run's `id.point` must be an
// index into the points this experiment yields.
ReportContext ContextOf(const Experiment& e)
{
    ReportContext c;
    c.version = "1.0.0";
    c.command = "zelcalc-sim";
    c.experiment = e;
    c.points = Points(e);
    c.swept = SweptParameters(e);
    c.runs = e.runs;
    return c;
}

// Splits at every comma, with no regard for quotes. An empty line gives no fields.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');)
        fields.push_back(field);
    // `getline` yields nothing after a final comma, so "a,b," would give two fields; the empty
    // third is added here to keep the row as long as the header.
    if (!line.empty() && line.back() == ',')
        fields.emplace_back();
    return fields;
}

TEST(CsvSweepRows, EachIntervalColumnHoldsItsOwnBound)
{
    Experiment e;
    e.timelines = {20, 30};
    e.runs = 3;
    // Within a point each ratio varies over its three runs, which gives its interval a width. The
    // means also differ between ratios, at point 1 for instance 3, 1 and about 52.7, so values
    // written under another ratio's columns would not match.
    const std::vector<RunResult> runs
        = {RunWith(0, 0, 2.0F, 0.5F, 40.0F), RunWith(0, 1, 3.0F, 1.0F, 50.0F),
            RunWith(0, 2, 3.5F, 2.0F, 48.0F), RunWith(1, 0, 1.0F, 1.0F, 55.0F),
            RunWith(1, 1, 5.0F, 1.25F, 51.0F), RunWith(1, 2, 3.0F, 0.75F, 52.0F)};
    const std::string csv = Written(OutputFormat::Csv, ContextOf(e), runs);
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(csv);
    for (std::string line; std::getline(lines, line);) {
        // Lines starting with '#' are left out, so the first row kept is the header and row 1 + p
        // belongs to point p.
        if (!line.empty() && line[0] != '#')
            rows.push_back(Fields(line));
    }
    ASSERT_EQ(rows.size(), 3U) << csv;
    const std::vector<std::string>& header = rows[0];
    // Columns are found by name, so the checks hold whatever order the report puts them in.
    const auto column = [&](const std::string& name) {
        const auto at = std::find(header.begin(), header.end(), name);
        EXPECT_NE(at, header.end()) << name;
        return static_cast<std::size_t>(at - header.begin());
    };
    for (std::size_t p = 0; p < 2; ++p) {
        const std::vector<std::string>& row = rows[1 + p];
        ASSERT_EQ(row.size(), header.size());
        EXPECT_EQ(row[column("timelines")], p == 0 ? "20" : "30");
        for (std::size_t k = 0; k < std::size(Ratios); ++k) {
            std::vector<double> values;
            for (const RunResult& r : runs) {
                if (r.id.point == p)
                    values.push_back(static_cast<double>(r.statistics.*Ratios[k].value));
            }
            // The expectation comes from `MeanWithInterval` itself: what is tested is that each
            // figure reaches its own column and survives being written as text, not the statistics
            // behind it.
            const Interval expected = MeanWithInterval(values, Ratios[k].theory);
            // With a zero width the low and high bounds would coincide, and exchanged columns
            // would go unnoticed.
            ASSERT_GT(expected.halfWidth, 0.0);
            const std::string name = Ratios[k].name;
            const double mean = std::stod(row[column(name + "_mean")]);
            const double low = std::stod(row[column(name + "_ci95_low")]);
            const double high = std::stod(row[column(name + "_ci95_high")]);
            EXPECT_DOUBLE_EQ(mean, expected.mean) << name << " at point " << p;
            EXPECT_DOUBLE_EQ(low, expected.low) << name << " at point " << p;
            EXPECT_DOUBLE_EQ(high, expected.high) << name << " at point " << p;
            EXPECT_LT(low, mean);
            EXPECT_LT(mean, high);
            EXPECT_DOUBLE_EQ(std::stod(row[column(name + "_t")]), expected.t);
            EXPECT_DOUBLE_EQ(std::stod(row[column(name + "_p_value")]), expected.pValue);
        }
    }
    // The JSON report's points say the same.
    const nlohmann::json json
        = nlohmann::json::parse(Written(OutputFormat::Json, ContextOf(e), runs));
    // The CSV bounds were checked above, so agreeing with them ties the JSON to the same expected
    // values.
    for (std::size_t p = 0; p < 2; ++p) {
        for (const Ratio& ratio : Ratios) {
            const nlohmann::json& entry = json["points"][p]["ratios"][ratio.name];
            EXPECT_DOUBLE_EQ(std::stod(rows[1 + p][column(std::string(ratio.name) + "_ci95_high")]),
                entry["ci95_high"].get<double>())
                << ratio.name << " at point " << p;
        }
    }
}

// A run whose counter stopped at the limit after generation 4000, beside
// one that did not reach it.
TEST(SaturatedRun, IsMarkedAndWarnedOfInEveryFormat)
{
    Experiment e;
    e.runs = 2;
    std::vector<RunResult> runs
        = {RunWith(0, 0, 3.0F, 1.0F, 50.0F), RunWith(0, 1, 3.0F, 1.0F, 50.0F)};
    // Only the second run is marked; the first keeps the default and serves as the contrast in
    // every format below.
    runs[1].saturatedAt = 4000;
    runs[1].statistics.vNumPassedTotal = 2147483647;
    const ReportContext c = ContextOf(e);

    const std::string text = Written(OutputFormat::Text, c, runs);
    EXPECT_NE(text.find("warning: run with generator seed 101 reached the 32-bit counter limit "
                        "2147483647 after generation 4000; its ratios are distorted from there on "
                        "(use more runs with fewer generations)\n"),
        std::string::npos)
        << text;
    // The warning must name the saturated run alone.
    EXPECT_EQ(text.find("generator seed 100 reached"), std::string::npos) << text;

    const nlohmann::json json = nlohmann::json::parse(Written(OutputFormat::Json, c, runs));
    ASSERT_EQ(json["run_results"].size(), 2U);
    EXPECT_EQ(json["run_results"][0]["saturated"], false);
    // A run that never saturated has null here, not a generation number.
    EXPECT_TRUE(json["run_results"][0]["saturated_at"].is_null());
    EXPECT_EQ(json["run_results"][1]["saturated"], true);
    EXPECT_EQ(json["run_results"][1]["saturated_at"], 4000);

    const std::string csv = Written(OutputFormat::Csv, c, runs);
    // The leading newline ties the match to the start of a row: run 0, seed 100, 50 generations
    // and 1000 events, as `RunWith` set them.
    EXPECT_NE(csv.find("\n0,100,50,1000,0,false,"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\n1,101,50,1000,0,true,"), std::string::npos) << csv;
}

} // namespace
