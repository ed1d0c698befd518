// SPDX-License-Identifier: GPL-3.0-or-later
// A generation allocates nothing on the heap, at any size: every allocation
// of this program is counted (the global operator new is replaced below),
// and once a run and its workspace are built and warmed up, generations
// after generations at the sizes of sim_bench's table, with and without an
// observer of the events, make none. Runs at small populations die out and
// are then carried for ever, their times far below any table; long-lived
// timelines on a wide range do the same for a while. A whole study allocates
// as much whatever its generations: what it allocates is for its runs and
// threads, none of it for a generation.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <vector>

#include "FastRun.h"
#include "Study.h"

namespace {

std::atomic<std::int64_t> allocations {0};

} // namespace

// Not inlined: the compiler would then see memory from malloc given to
// operator delete, or from operator new to free, and warn.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}

[[gnu::noinline]] void operator delete(void* p, std::size_t /*size*/) noexcept
{
    std::free(p);
}

namespace {

// Takes in every event without keeping anything.
class EventTally final : public EventObserver
{
public:
    void OnEvent(const GenerationEvent& event, const Population& /*population*/) override
    {
        passed += static_cast<std::int64_t>(event.passing.size());
        ++events;
    }
    std::int64_t events = 0;
    std::int64_t passed = 0;
};

// The allocations made by `generations` generations of `run`, told to
// `observer` when there is one.
std::int64_t AllocationsOver(
    FastRun& run, FastWorkspace& workspace, int generations, EventObserver* observer)
{
    const std::int64_t before = allocations.load();
    for (int g = 0; g < generations; ++g) {
        run.SetUpGeneration(workspace);
        run.EvaluateGeneration(workspace, observer);
    }
    return allocations.load() - before;
}

TEST(CountingAllocator, SeesTheAllocationsOfThisProgram)
{
    const std::int64_t before = allocations.load();
    const std::vector<int> three(3);
    EXPECT_EQ(allocations.load() - before, 1);
}

TEST(NoAllocation, InAnyGenerationAtTheBenchmarkSizes)
{
    for (const int timelines : {5, 50, 500}) {
        for (const Tick range : {50, 900, 5000, 100000}) {
            if (range < 4 * timelines)
                continue;
            for (const Tick ticks : {50, 600, 100000}) {
                const ModelSizes sizes {timelines, range, ticks};
                const std::string where = std::to_string(timelines) + "/" + std::to_string(range)
                    + "/" + std::to_string(ticks);
                FastRun run(sizes, 11);
                FastWorkspace workspace(sizes);
                EventTally tally;
                AllocationsOver(run, workspace, 200, &tally);
                const int generations = timelines == 500 ? 300 : 3000;
                EXPECT_EQ(AllocationsOver(run, workspace, generations, nullptr), 0) << where;
                EXPECT_EQ(AllocationsOver(run, workspace, generations, &tally), 0) << where;
            }
        }
    }
}

// The allocations of a study of `runs` runs and `generations` generations,
// on one thread: on more, a worker's workspace is made only once the worker
// takes a run, which short studies leave to chance.
std::int64_t StudyAllocations(const ModelSizes& sizes, std::uint64_t generations, int runs)
{
    Experiment experiment;
    experiment.timelines = {static_cast<std::uint64_t>(sizes.timelines)};
    experiment.range = {static_cast<std::uint64_t>(sizes.freshTimes)};
    experiment.ticks = {static_cast<std::uint64_t>(sizes.ticksPerGeneration)};
    experiment.generations = {generations};
    experiment.runs = static_cast<std::uint64_t>(runs);
    experiment.seed = 3;
    StudySettings settings;
    settings.threads = 1;
    StudyObserver quiet;
    const std::int64_t before = allocations.load();
    const StudyResult result = RunStudy(experiment, settings, quiet);
    EXPECT_FALSE(result.partial);
    return allocations.load() - before;
}

TEST(NoAllocation, InAStudyWhateverItsGenerations)
{
    for (const ModelSizes sizes :
        {ModelSizes {}, ModelSizes {5, 900, 600}, ModelSizes {50, 100000, 5000},
            ModelSizes {500, 5000, 600}, ModelSizes {5, 50, 100000}}) {
        const std::string where = std::to_string(sizes.timelines) + "/"
            + std::to_string(sizes.freshTimes) + "/" + std::to_string(sizes.ticksPerGeneration);
        const std::uint64_t generations = sizes.timelines == 500 ? 200 : 2000;
        EXPECT_EQ(
            StudyAllocations(sizes, generations, 3), StudyAllocations(sizes, 10 * generations, 3))
            << where;
    }
}

} // namespace
