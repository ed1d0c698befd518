// SPDX-License-Identifier: GPL-3.0-or-later
// The report of a finished study whose stopping rule ended before its most
// runs, merged: the merge takes the runs the rule did as the whole study and
// gives the study's own report.
#include <nlohmann/json.hpp>

#include "ProgramFixture.h"

namespace {

using Json = nlohmann::json;

TEST_F(Program, AStoppingRuleThatEndedBeforeItsMostRunsMergesAsItIs)
{
    const std::string study = "--generations 200 --seed 12 --timelines 30 --runs 3 "
                              "--until-halfwidth 1 --max-runs 30";
    const std::string file = InDir("rule.json");
    const Result made = Run(study + " --format json", ">'" + file + "'");
    ASSERT_EQ(made.status, 0) << made.err;
    const Json report = Json::parse(ReadFile(file));
    ASSERT_EQ(report["stopping"]["ended_by"], "halfwidth");
    ASSERT_LT(report["stopping"]["runs"].get<int>(), 30) << "ran to the most runs: shows nothing";
    for (const char* format : {"json", "text", "csv"}) {
        const Result whole = Run(study + " --format " + format);
        const Result merged = Run("merge --format " + std::string(format) + " '" + file + "'");
        ASSERT_EQ(merged.status, 0) << format << ": " << merged.err;
        EXPECT_EQ(merged.err, "") << format;
        EXPECT_EQ(merged.out, whole.out) << format;
    }
}

} // namespace
