// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "DuplicateRemover.h"
#include "EventTicks.h"
#include "FastRandom.h"
#include "GenerationStatistics.h"
#include "ModelSizes.h"
#include "Population.h"
#include "RunStatistics.h"

// An event of a generation as an observer sees it: the tick, the newborn and
// the timelines that pass into it, in slot order.
struct GenerationEvent
{
    Tick tick = 0;
    int newborn = 0;
    std::span<const int> passing;
};

class EventObserver
{
public:
    virtual ~EventObserver() = default;
    // Every event of the generation, in tick order.
    virtual void OnEvent(const GenerationEvent& event, const Population& population) = 0;
};

// A set-up that found no population without coincident times in this many
// attempts: the sizes crowd the range of fresh times too much to go on.
class SetUpFailed : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The scratch a run uses within one generation, one for each thread that
// runs generations, so that a run itself stays small.
class FastWorkspace
{
public:
    explicit FastWorkspace(const ModelSizes& sizes);

private:
    friend class FastRun;
    DuplicateRemover remover_;
    EventTicks events_;
    // By slot: the tick of its event, or the generation's length; the tick
    // after its death, within 0 .. the generation's length.
    std::vector<Tick> eventAt_;
    std::vector<Tick> passFrom_;
    // By event in tick order: the timelines that pass into it; the place
    // past the last event counts those that pass nowhere, and any after it
    // hold 0. Counted only in the generations that read it (passedAtCounted_),
    // and 0 everywhere between generations.
    std::vector<std::int32_t> passedAt_;
    bool passedAtCounted_ = false;
    // When an observer asks: the events' ticks, by tick the newborn at an
    // event, and the slots that pass, event after event (those of event k
    // from passingStart_[k] on; passingNext_ is where the next one goes).
    std::vector<Tick> eventTicks_;
    std::vector<std::int32_t> newbornAt_;
    std::vector<int> passing_;
    std::vector<int> passingStart_;
    std::vector<int> passingNext_;
};

// One run of the model at any sizes, generation after generation, which
// visits only the ticks where something happens.
//
// After the set-up nothing changes between two births: a timeline living at
// tick t was already living at the tick before, or is born at t, so the
// highest living birth rises only at a birth (or at tick 0, through carried
// timelines), and only there can an event occur. A dead timeline passes at
// the first event after its death: the one before lies at or before its
// death. The statistics follow CalcPassage's updates and rounding, and the
// carry-over at the last tick uses CarryOver's tests. Unlike the reference
// engine, no time is reserved to mean "nothing": a carried time of -999 is a
// time like any other.
class FastRun
{
public:
    // Attempts after which a set-up gives up: a failing attempt costs work
    // in proportion to the timelines, so the bound falls with them and a
    // range too crowded to fill is reported within seconds at any size.
    static std::int64_t MostSetUpAttempts(const ModelSizes& sizes)
    {
        return 2'000'000 / sizes.timelines;
    }

    FastRun(const ModelSizes& sizes, std::uint64_t generatorSeed);
    // A run taken up where another left off.
    FastRun(const ModelSizes& sizes, const FastRandom::State& generator, Population population,
        const RunStatistics& statistics);

    // Builds the next generation's population as the reference's set-up
    // does with a seeded generator (whose reseeding leaves it running): up to
    // 20 attempts of drawing fresh pairs, putting the carried timelines back
    // (the first attempt only) and removing duplicates, over and over until
    // one succeeds. Returns the attempts; throws SetUpFailed once the
    // rounds have made `mostAttempts` (by default MostSetUpAttempts).
    std::int64_t SetUpGeneration(FastWorkspace& workspace);
    std::int64_t SetUpGeneration(FastWorkspace& workspace, std::int64_t mostAttempts);
    // Evaluates ticks 0 to the last of the population set up, with the
    // statistics and the carry-over. An observer is told every event.
    GenerationCounts EvaluateGeneration(
        FastWorkspace& workspace, EventObserver* observer = nullptr);

    const ModelSizes& Sizes() const { return sizes_; }
    Population& Current() { return population_; }
    const Population& Current() const { return population_; }
    RunStatistics& Statistics() { return statistics_; }
    const RunStatistics& Statistics() const { return statistics_; }
    const FastRandom& Generator() const { return generator_; }

private:
    struct EventsFound
    {
        int count = 0;
        Tick latestBirth = 0; // the highest living birth at the last tick
    };
    TimeBounds DrawAttempt();
    EventsFound FindEvents(FastWorkspace& workspace);
    Tick HighestLivingBirthAtZero() const;
    GenerationCounts FindPassings(FastWorkspace& workspace, int events, std::int32_t passNowhere);
    static const std::int32_t* PassedAt(FastWorkspace& workspace);
    // Returns the timelines dead at or after latestBirth.
    std::int32_t CarryOver(Tick latestBirth);
    void TellEvents(FastWorkspace& workspace, int events, EventObserver& observer);

    ModelSizes sizes_;
    FastRandom generator_;
    Population population_;
    RunStatistics statistics_;
};
