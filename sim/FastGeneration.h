#pragma once

#include <cstdint>
#include <string>

#include "FastSetUp.h"
#include "RunStatistics.h"
#include "TimelineSurface.h"
#include "ZELcalculations.h"

// What a generation leaves for a trace: the DisplayResults line of every
// event (each ended by '\n' instead of CR LF) and the group colours at 599.
struct GenerationDetail
{
    std::string eventLines;
    PerTimeline<Colour> groupColor {};
};

// One run of the model that visits only the ticks where something happens.
//
// After the set-up nothing changes between two births: a timeline living at
// tick t was already living at the tick before or is born at t, so the
// highest living birth rises only at a birth tick (or at tick 0, through
// carried timelines), and only there can an event occur. Each dead timeline
// passes at the first event after its death, if that event's window holds
// it. The statistics are updated event by event exactly as CalcPassage does,
// and the carry-over at tick 599 uses the same tests as CarryOver.
class FastRun
{
public:
    explicit FastRun(std::uint64_t seed);

    // Builds the next generation's population; returns the attempts it took.
    std::int64_t SetUp();
    // Evaluates ticks 0 to 599 of the current population; returns the
    // number of events. With `detail`, the noetic groups are followed too.
    std::int64_t Evaluate(GenerationDetail* detail = nullptr);

    Population& State() { return population_; }
    const Population& State() const { return population_; }
    RunStatistics& Statistics() { return stats_; }
    const RunStatistics& Statistics() const { return stats_; }
    FastRandom& Random() { return random_; }

private:
    template <bool Detailed> std::int64_t EvaluateTicks(GenerationDetail* detail);
    void PassInto(Tick t, std::uint64_t passing, int newborn, GenerationDetail* detail);

    FastRandom random_;
    FastRandomSource randomSource_;
    DuplicateRemover remover_;
    Population population_;
    RunStatistics stats_;
    // Holds the noetic groups and formats the trace lines with the engine's
    // own UpdateNoeticGroups and DisplayResults.
    NullSurface noSurface_;
    ZELcalculations groups_;
};

// The statistics updates of CalcPassage, event by event. The counters are
// updated at once; a quotient is a function of the two counters it divides,
// so only the operands of its last computation are kept and it is divided
// once, in Finish, with the same result as dividing at every event.
class EventCounter
{
public:
    void Count(RunStatistics& stats, std::int32_t numPassed);
    void Finish(RunStatistics& stats);

private:
    struct Operands
    {
        std::int32_t numerator = 0;
        std::int32_t denominator = 0; // 0: not computed since the last Finish
    };
    Operands passedAvg_, mergedRatioAvg_, exNihiloPassageAvg_, nrPercentage_;
};
