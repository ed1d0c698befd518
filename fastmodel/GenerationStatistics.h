// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "RunStatistics.h"

// What the events of one generation add up to.
struct GenerationCounts
{
    std::int32_t events = 0;
    std::int32_t exNihilo = 0; // events at which nothing passes
    std::int32_t unitary = 0; // events at which exactly one timeline passes
    std::int32_t passed = 0; // timelines that passed, over all events

    bool operator==(const GenerationCounts&) const = default;

    std::int32_t Passages() const { return events - exNihilo; }
    std::int32_t Merged() const { return passed - unitary; } // timelines in merged passages
    std::int32_t Reduced() const { return passed - Passages(); }
};

// Whether a generation of `timelines` can be added at once: no counter is
// near enough its limit to stop there, and none is odd in a way no run
// reaches (negative, or fewer events than ex nihilo events).
bool CountsInBulk(const RunStatistics& s, std::int32_t timelines);

// CalcPassage's updates for all events of a generation at once, when
// CountsInBulk holds. No counter saturates, so each only grows, event by
// event. The operands of each quotient change only at the events where its
// condition is tested (passages, or every event), and its condition can only
// turn from false to true as the counters grow (the events minus the ex
// nihilo events, never negative, grow with the passages): the last event at
// which the condition holds, if any, is the last of those events, and there
// the operands have their final values.
void AddGeneration(RunStatistics& s, const GenerationCounts& c);

// CalcPassage's updates event by event, with the counters saturating. The
// counters are updated at once; a quotient is a function of the two counters
// it divides, so only the operands of its last computation are kept and it
// is divided once, in Finish, with the same result as dividing at every
// event.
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
