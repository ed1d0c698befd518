// SPDX-License-Identifier: GPL-3.0-or-later
// A sweep of the range as the program reports it: each point's own range in
// the text, the JSON, the CSV and the sweep plot's axis, apart from its ticks.
#include <nlohmann/json.hpp>

#include "ProgramFixture.h"

namespace {

using Json = nlohmann::json;

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST_F(Program, ASweepOfTheRangeReportsEachPointsRange)
{
    const std::string study
        = "--range 300,450,700 --ticks 200 --timelines 20 --generations 50 --runs 2 --seed 1";
    const std::vector<int> ranges = {300, 450, 700};

    const Result json = Run(study + " --format json");
    ASSERT_EQ(json.status, 0) << json.err;
    const Json report = Json::parse(json.out);
    ASSERT_EQ(report["points"].size(), ranges.size());
    for (std::size_t p = 0; p < ranges.size(); ++p) {
        EXPECT_EQ(report["points"][p]["range"], ranges[p]) << "point " << p;
        EXPECT_EQ(report["points"][p]["ticks"], 200) << "point " << p;
    }

    const Result csv = Run(study + " --format csv");
    ASSERT_EQ(csv.status, 0) << csv.err;
    for (const int range : ranges) {
        EXPECT_NE(csv.out.find("\n20," + std::to_string(range) + ",200,50,2,"), std::string::npos)
            << csv.out;
    }

    // Each ratio's table has a row a point, led by its range.
    const Result text = Run(study);
    ASSERT_EQ(text.status, 0) << text.err;
    for (const int range : ranges)
        EXPECT_EQ(Count(text.out, "\n" + std::to_string(range) + "   "), 3U) << text.out;

    // The plot's axis spans the swept ranges, in each of its three panels.
    const Result plot = Run(study + " --plot '" + InDir("sweep.svg") + "'");
    ASSERT_EQ(plot.status, 0) << plot.err;
    const std::string svg = ReadFile(InDir("sweep.svg"));
    EXPECT_EQ(Count(svg, ">300</text>"), 3U);
    EXPECT_EQ(Count(svg, ">700</text>"), 3U);
    EXPECT_EQ(Count(svg, ">200</text>"), 0U);
}

} // namespace
