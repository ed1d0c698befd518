// SPDX-License-Identifier: GPL-3.0-or-later
// A finished study whose stopping rule ended before its most runs: merged,
// it is whole, with the runs the rule did and the same decision.
#include <gtest/gtest.h>

#include "Study.h"
#include "StudyMerge.h"

namespace {

TEST(StoppedStudyMerge, ARuleThatEndedBeforeTheMostRunsMergesWhole)
{
    Experiment e;
    e.timelines = {30};
    e.range = {300};
    e.ticks = {200};
    e.generations = {150};
    e.runs = 3;
    e.seed = 3;
    e.untilHalfWidth = 1.0; // met after a batch or two
    e.maxRuns = 30;
    StudyObserver quiet;
    const StudyResult result = RunStudy(e, {}, quiet);
    ASSERT_TRUE(result.stopping.has_value());
    ASSERT_EQ(result.stopping->end, StoppingOutcome::End::HalfWidth);
    ASSERT_LT(result.runsCounted, e.maxRuns) << "the rule ran to its most runs: shows nothing";

    StudyMerge merge;
    merge.Add({"all.json", e, result.runsCounted, result.runs});
    const MergedStudy merged = merge.Merge();
    EXPECT_TRUE(merged.missing.empty()) << merged.missing.size() << " runs missing";
    EXPECT_EQ(merged.runs, result.runsCounted);
    EXPECT_EQ(merged.results, result.runs);
    ASSERT_TRUE(merged.stopping.has_value());
    EXPECT_EQ(merged.stopping->end, StoppingOutcome::End::HalfWidth);
    EXPECT_EQ(merged.stopping->runs, result.stopping->runs);
    EXPECT_EQ(merged.stopping->largestHalfWidth, result.stopping->largestHalfWidth);
}

} // namespace
