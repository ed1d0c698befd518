#include "FastGeneration.h"

#include <bit>
#include <limits>

namespace {

constexpr int EventWords = (TicksPerGeneration + 63) / 64;

// AddSaturating, inlined: the counters stop at the largest 32-bit value.
void Add(std::int32_t& counter, std::int32_t amount)
{
    constexpr std::int32_t largest = std::numeric_limits<std::int32_t>::max();
    counter = counter > largest - amount ? largest : counter + amount;
}

float Quotient(std::int32_t numerator, std::int32_t denominator)
{
    return static_cast<float>(static_cast<double>(numerator) / static_cast<double>(denominator));
}

bool Living(Tick birth, Tick death, Tick t)
{
    return (birth <= t) & (t < death);
}

// The ticks 0..599 at which an event occurs, as a bit set.
struct EventTicks
{
    std::uint64_t words[EventWords] = {};

    void Add(Tick t) { words[t >> 6] |= std::uint64_t {1} << (t & 63); }
    void Remove(Tick t) { words[t >> 6] &= ~(std::uint64_t {1} << (t & 63)); }

    // The first event at or after tick `from` (0..599), or -1.
    Tick FirstFrom(Tick from) const
    {
        int w = from >> 6;
        std::uint64_t bits = words[w] & (~std::uint64_t {0} << (from & 63));
        while (bits == 0) {
            if (++w == EventWords)
                return -1;
            bits = words[w];
        }
        return w * 64 + std::countr_zero(bits);
    }
};

} // namespace

void EventCounter::Count(RunStatistics& s, std::int32_t numPassed)
{
    // Adding 0 leaves a counter as it is, so the branches of CalcPassage
    // become amounts of 0 or 1.
    const bool exNihilo = numPassed == 0;
    Add(s.vNumEventsTotal, 1);
    Add(s.vNumExNihiloTotal, exNihilo);
    Add(s.vNumPassagesTotal, !exNihilo);
    Add(s.vNumPassedTotal, numPassed);
    if (!exNihilo)
        passedAvg_ = {s.vNumPassedTotal, s.vNumPassagesTotal};
    Add(s.vUnitaryTotal, numPassed == 1);
    Add(s.vMergedTotal, numPassed >= 2 ? numPassed : 0);
    if (!exNihilo && s.vUnitaryTotal > 0)
        mergedRatioAvg_ = {s.vMergedTotal, s.vUnitaryTotal};
    Add(s.vOrigPopulationTotal, numPassed);
    Add(s.vReducedTotal, exNihilo ? 0 : numPassed - 1);
    if (s.vNumPassagesTotal > 0 && s.vNumEventsTotal != s.vNumExNihiloTotal)
        exNihiloPassageAvg_ = {s.vNumExNihiloTotal, s.vNumEventsTotal - s.vNumExNihiloTotal};
    if (s.vOrigPopulationTotal > 0)
        nrPercentage_ = {s.vReducedTotal, s.vOrigPopulationTotal};
}

void EventCounter::Finish(RunStatistics& s)
{
    if (passedAvg_.denominator != 0)
        s.vPassedAvg = Quotient(passedAvg_.numerator, passedAvg_.denominator);
    if (mergedRatioAvg_.denominator != 0)
        s.vMergedRatioAvg = Quotient(mergedRatioAvg_.numerator, mergedRatioAvg_.denominator);
    if (exNihiloPassageAvg_.denominator != 0)
        s.vExNihiloPassageAvg
            = Quotient(exNihiloPassageAvg_.numerator, exNihiloPassageAvg_.denominator);
    if (nrPercentage_.denominator != 0) {
        s.vNRpercentage = static_cast<float>(static_cast<double>(nrPercentage_.numerator)
            / static_cast<double>(nrPercentage_.denominator) * 100.0);
    }
    *this = EventCounter();
}

void CountEvent(RunStatistics& stats, std::int32_t numPassed)
{
    EventCounter counter;
    counter.Count(stats, numPassed);
    counter.Finish(stats);
}

FastRun::FastRun(std::uint64_t seed)
    : random_(seed), randomSource_(random_), groups_(randomSource_, noSurface_)
{
}

std::int64_t FastRun::SetUp()
{
    return SetUpPopulation(population_, stats_.vGotCarryOver, random_, remover_);
}

void FastRun::PassInto(Tick t, std::uint64_t passing, int newborn, GenerationDetail* detail)
{
    const PerTimeline<Tick>& death = population_.Death;
    groups_.IsEvent = true;
    groups_.NumPassed = 0;
    groups_.NewestIndex = newborn;
    groups_.LatestBirth = t;
    groups_.LastBirth = t;
    groups_.Passing.fill(EMPTY);
    for (std::uint64_t bits = passing; bits != 0; bits &= bits - 1) {
        const int i = std::countr_zero(bits);
        groups_.Passing[static_cast<std::size_t>(i)] = death[static_cast<std::size_t>(i)];
        ++groups_.NumPassed;
    }
    if (passing != 0)
        groups_.UpdateNoeticGroups(t);
    groups_.DisplayResults(t, detail->eventLines);
    // DisplayResults ends its line with CR LF; the trace keeps only LF.
    detail->eventLines.resize(detail->eventLines.size() - 2);
    detail->eventLines += '\n';
}

std::int64_t FastRun::Evaluate(GenerationDetail* detail)
{
    const PerTimeline<Tick>& birth = population_.Birth;
    const PerTimeline<Tick>& death = population_.Death;

    // Tick 0: the highest living birth, carried timelines included, exactly
    // as CalcPassage's strict comparison in index order finds it.
    Tick latestBirth = EMPTY;
    int newestAtZero = 0;
    for (int i = 0; i < NumTimelines; ++i) {
        if (Living(birth[i], death[i], 0) && birth[i] != EMPTY && birth[i] > latestBirth) {
            latestBirth = birth[i];
            newestAtZero = i;
        }
    }

    // Events: tick 0 when the highest living birth is 0, and every later
    // tick at which a timeline is born living (the lowest such index being
    // the newborn).
    // Slots are visited downwards so that the lowest index is written last;
    // timelines that are no newborn write to the spare tick 600.
    EventTicks events;
    std::int8_t newborn[TicksPerGeneration + 1];
    std::uint64_t passing[TicksPerGeneration + 1];
    std::int32_t passed[TicksPerGeneration + 1];
    for (int i = NumTimelines - 1; i >= 0; --i) {
        const Tick b = birth[i];
        const bool bornLiving = b >= 1 && b <= LastTick && b < death[i];
        const Tick at = bornLiving ? b : TicksPerGeneration;
        events.Add(at);
        newborn[at] = static_cast<std::int8_t>(i);
        passing[at] = 0;
        passed[at] = 0;
    }
    events.Remove(TicksPerGeneration);
    if (latestBirth == 0) {
        events.Add(0);
        newborn[0] = static_cast<std::int8_t>(newestAtZero);
        passing[0] = 0;
        passed[0] = 0;
    }
    const Tick firstEvent = events.FirstFrom(0);
    if (firstEvent < 0) {
        // No event: nothing passes, nothing is counted.
    } else {
        // A dead timeline passes at the first event after its death, when
        // its death lies in that event's window: at or after the previous
        // event (EMPTY before the first one).
        for (int i = 0; i < NumTimelines; ++i) {
            const Tick d = death[i];
            if (birth[i] == EMPTY || d == EMPTY || d >= LastTick)
                continue;
            Tick at;
            if (d < 0)
                at = d >= EMPTY ? firstEvent : -1;
            else
                at = events.FirstFrom(d + 1);
            if (at >= 0) {
                passing[at] |= std::uint64_t {1} << i;
                ++passed[at];
            }
        }
    }

    std::int64_t eventCount = 0;
    EventCounter counter;
    if (detail != nullptr)
        groups_.DefineColors();
    for (Tick t = firstEvent; t >= 0; t = t == LastTick ? -1 : events.FirstFrom(t + 1)) {
        ++eventCount;
        counter.Count(stats_, passed[t]);
        if (detail != nullptr)
            PassInto(t, passing[t], newborn[t], detail);
        latestBirth = t;
    }
    counter.Finish(stats_);
    if (detail != nullptr)
        detail->groupColor = groups_.GroupColor;

    // Carry-over at tick 599, with the classification of that tick.
    bool anyCarried = false;
    for (int i = 0; i < NumTimelines; ++i) {
        const Tick b = birth[i];
        const Tick d = death[i];
        const bool living = Living(b, d, LastTick);
        const bool dead = !living & (d <= LastTick) & (d != EMPTY);
        const bool deadNotPassed = dead & (d < TicksPerGeneration) & (d >= latestBirth);
        const bool livingAtEnd = living & (b != EMPTY) & (b < TicksPerGeneration);
        const bool carried = deadNotPassed | livingAtEnd | (b > LastTick - 1);
        population_.CarryBirth[i] = carried ? b - TicksPerGeneration : EMPTY;
        population_.CarryDeath[i] = carried ? d - TicksPerGeneration : EMPTY;
        anyCarried |= carried;
    }
    if (anyCarried)
        stats_.vGotCarryOver = true;
    return eventCount;
}
