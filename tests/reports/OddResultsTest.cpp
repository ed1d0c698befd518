// SPDX-License-Identifier: GPL-3.0-or-later
// The reports written from run results a study should never give: infinite,
// NaN and huge averages and counters at their limits, at one point and in a
// sweep, finish in every format with every row there, the JSON still JSON
// and the CSV its header and rows alone.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "Ratios.h"
#include "Report.h"
#include "WrittenReport.h"

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();

struct OddValue
{
    const char* name;
    double value;
};

const OddValue Cases[] = {{"inf", Inf}, {"minus_inf", -Inf},
    {"nan", std::numeric_limits<double>::quiet_NaN()}, {"huge", 1e300}, {"minus_huge", -1e300},
    {"largest_float", std::numeric_limits<float>::max()},
    {"smallest_float", std::numeric_limits<float>::denorm_min()}};

// Three runs at each point, the odd value in every average of the first
// run and of the last, the counters of the first at their limits.
std::vector<RunResult> RunsWith(double odd, std::size_t points)
{
    constexpr std::int32_t Largest = std::numeric_limits<std::int32_t>::max();
    std::vector<RunResult> runs;
    for (std::size_t p = 0; p < points; ++p) {
        for (std::uint64_t run = 0; run < 3; ++run) {
            RunResult r;
            r.id = {p, run, 1000 + run};
            r.generations = 40;
            r.events = 100;
            r.attempts = 40;
            r.lastEventAt = 40;
            RunStatistics& s = r.statistics;
            for (const StatisticField& field : StatisticFields) {
                if (field.count != nullptr)
                    s.*field.count = run == 0 ? Largest : 10;
                else
                    s.*field.average = run == 1 ? 2.0F : static_cast<float>(odd);
            }
            r.saturatedAt = run == 0 ? 1 : 0;
            runs.push_back(r);
        }
    }
    return runs;
}

class OddResults : public ::testing::TestWithParam<OddValue>
{
};

TEST_P(OddResults, EveryFormatFinishesWithEveryRow)
{
    for (const bool sweep : {false, true}) {
        ReportContext context;
        context.experiment.runs = 3;
        context.experiment.generations
            = sweep ? std::vector<std::uint64_t> {40, 41} : std::vector<std::uint64_t> {40};
        context.points = Points(context.experiment);
        context.swept = SweptParameters(context.experiment);
        context.runs = 3;
        const std::vector<RunResult> runs = RunsWith(GetParam().value, context.points.size());
        SCOPED_TRACE(sweep ? "sweep" : "one point");

        const std::string text = Written(OutputFormat::Text, context, runs);
        for (const Ratio& ratio : Ratios)
            EXPECT_NE(text.find(ratio.label), std::string::npos) << text;

        const nlohmann::json json
            = nlohmann::json::parse(Written(OutputFormat::Json, context, runs));
        EXPECT_EQ(json["run_results"].size(), runs.size());
        EXPECT_EQ(json["points"].size(), context.points.size());

        // The header, then a row per run, or a row per point of a sweep.
        const std::string csv = Written(OutputFormat::Csv, context, runs);
        EXPECT_EQ(csv.rfind(sweep ? "timelines,range,ticks,generations,runs," : "run,seed,", 0), 0U)
            << csv;
        EXPECT_EQ(static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n')),
            1 + (sweep ? context.points.size() : runs.size()))
            << csv;
    }
}

INSTANTIATE_TEST_SUITE_P(Values, OddResults, ::testing::ValuesIn(Cases),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
