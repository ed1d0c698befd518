/*
 * Plays 50 generations on two runs whose random sources share seed 7, and expects some events and
 * the same two statistics from both.
 */
#include <gtest/gtest.h>

#include "HeadlessRun.h"

TEST(HeadlessRun, SeededRunsAgree)
{
    SeededRandom a(7), b(7);
    HeadlessRun first(a), second(b);
    for (int g = 0; g < 50; ++g) {
        first.RunGeneration();
        second.RunGeneration();
    }
    EXPECT_GT(first.Statistics().vNumEventsTotal, 0);
    EXPECT_EQ(first.Statistics().vNumEventsTotal, second.Statistics().vNumEventsTotal);
    EXPECT_EQ(first.Statistics().vNRpercentage, second.Statistics().vNRpercentage);
}
