#include "FastGeneration.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "Select.h"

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

float Percentage(std::int32_t numerator, std::int32_t denominator)
{
    return static_cast<float>(
        static_cast<double>(numerator) / static_cast<double>(denominator) * 100.0);
}

bool Living(Tick birth, Tick death, Tick t)
{
    return (birth <= t) & (t < death);
}

// The index of the lowest set bit of a non-zero word. The top bit added
// changes nothing then and tells the compiler the word is never zero, so
// that no branch for that case is needed.
int LowestBit(std::uint64_t word)
{
    return std::countr_zero(word | std::uint64_t {1} << 63);
}

// The ticks 0..599 at which an event occurs, as a bit set. Whether the next
// event lies in the same word is a coin toss, so FirstFrom decides it
// without a branch, from the first event of each following word (Index).
struct EventTicks
{
    std::uint64_t words[EventWords] = {};
    Tick firstInWord[EventWords + 1] = {}; // at or after the word's start; -1: none

    void Add(Tick t) { words[t >> 6] |= std::uint64_t {1} << (t & 63); }
    void Remove(Tick t) { words[t >> 6] &= ~(std::uint64_t {1} << (t & 63)); }

    void Index()
    {
        firstInWord[EventWords] = -1;
        for (int w = EventWords - 1; w >= 0; --w) {
            firstInWord[w]
                = Select(words[w] != 0, w * 64 + LowestBit(words[w]), firstInWord[w + 1]);
        }
    }

    // The first event at or after tick `from` (0..599), or -1; after Index.
    Tick FirstFrom(Tick from) const
    {
        const int w = from >> 6;
        const std::uint64_t bits = words[w] & (~std::uint64_t {0} << (from & 63));
        return Select(bits != 0, w * 64 + LowestBit(bits), firstInWord[w + 1]);
    }

    std::int32_t Count() const
    {
        std::int32_t count = 0;
        for (const std::uint64_t word : words)
            count += std::popcount(word);
        return count;
    }
};

// The highest living birth at tick 0, carried timelines included, exactly
// as CalcPassage's strict comparison finds it; EMPTY when there is none.
Tick HighestLivingBirthAtZero(const PerTimeline<Tick>& birth, const PerTimeline<Tick>& death)
{
    Tick highest = EMPTY;
    for (int i = 0; i < NumTimelines; ++i) {
        if (Living(birth[i], death[i], 0) && birth[i] != EMPTY && birth[i] > highest)
            highest = birth[i];
    }
    return highest;
}

// What the events of one generation add up to.
struct GenerationCounts
{
    std::int32_t events = 0;
    std::int32_t exNihilo = 0; // events at which nothing passes
    std::int32_t unitary = 0; // events at which exactly one timeline passes
    std::int32_t passed = 0; // timelines passed, over all events
};

// A generation has at most 50 events (one per birth) and 50 passings (one
// per timeline), so a counter this far below its limit cannot reach it.
constexpr std::int32_t BulkHeadroom = NumTimelines;

bool CountsInBulk(const RunStatistics& s)
{
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max() - BulkHeadroom;
    const auto fits = [](std::int32_t counter) { return counter >= 0 && counter <= highest; };
    return fits(s.vNumEventsTotal) && fits(s.vNumPassagesTotal) && fits(s.vNumPassedTotal)
        && fits(s.vUnitaryTotal) && fits(s.vMergedTotal) && fits(s.vOrigPopulationTotal)
        && fits(s.vReducedTotal) && fits(s.vNumExNihiloTotal)
        && s.vNumEventsTotal >= s.vNumExNihiloTotal;
}

// CalcPassage's updates for all events of a generation at once, when
// CountsInBulk holds. No counter saturates, so each only grows, event by
// event. The operands of each quotient change only at the events where its
// condition is tested (passages, or every event), and its condition can only
// turn from false to true as the counters grow (the events minus the ex
// nihilo events, never negative, grow with the passages): the last event at
// which the condition holds, if any, is the last of those events, and there
// the operands have their final values.
void AddGeneration(RunStatistics& s, const GenerationCounts& c)
{
    if (c.events == 0)
        return;
    const std::int32_t passages = c.events - c.exNihilo;
    s.vNumEventsTotal += c.events;
    s.vNumExNihiloTotal += c.exNihilo;
    s.vNumPassagesTotal += passages;
    s.vNumPassedTotal += c.passed;
    s.vUnitaryTotal += c.unitary;
    s.vMergedTotal += c.passed - c.unitary; // the events at which two or more pass
    s.vOrigPopulationTotal += c.passed;
    s.vReducedTotal += c.passed - passages; // one less than passed at each passage
    if (passages > 0) {
        s.vPassedAvg = Quotient(s.vNumPassedTotal, s.vNumPassagesTotal);
        if (s.vUnitaryTotal > 0)
            s.vMergedRatioAvg = Quotient(s.vMergedTotal, s.vUnitaryTotal);
    }
    if (s.vNumPassagesTotal > 0 && s.vNumEventsTotal != s.vNumExNihiloTotal)
        s.vExNihiloPassageAvg
            = Quotient(s.vNumExNihiloTotal, s.vNumEventsTotal - s.vNumExNihiloTotal);
    if (s.vOrigPopulationTotal > 0)
        s.vNRpercentage = Percentage(s.vReducedTotal, s.vOrigPopulationTotal);
}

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
    if (nrPercentage_.denominator != 0)
        s.vNRpercentage = Percentage(nrPercentage_.numerator, nrPercentage_.denominator);
    *this = EventCounter();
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
    return detail != nullptr ? EvaluateTicks<true>(detail) : EvaluateTicks<false>(nullptr);
}

template <bool Detailed> std::int64_t FastRun::EvaluateTicks(GenerationDetail* detail)
{
    const PerTimeline<Tick>& birth = population_.Birth;
    const PerTimeline<Tick>& death = population_.Death;

    // Events: every tick from 1 on at which a timeline is born living (the
    // lowest such index being the newborn), and tick 0 when the highest
    // living birth there is 0: a timeline born at 0 and living.
    // Slots are visited downwards so that the lowest index is written last;
    // timelines that are no newborn write to the spare tick 600. Which
    // timelines are born living is a coin toss: no branches on it here.
    EventTicks events;
    std::int8_t newborn[TicksPerGeneration + 1];
    std::uint64_t passing[TicksPerGeneration + 1];
    std::int32_t passed[TicksPerGeneration + 1];
    int bornAtZero = -1;
    Tick lastEvent = -1;
    for (int i = NumTimelines - 1; i >= 0; --i) {
        const Tick b = birth[i];
        const bool bornLiving = (b >= 1) & (b <= LastTick) & (b < death[i]);
        const Tick at = Select(bornLiving, b, TicksPerGeneration);
        events.Add(at);
        newborn[at] = static_cast<std::int8_t>(i);
        passing[at] = 0;
        passed[at] = 0;
        bornAtZero = Select((b == 0) & (death[i] > 0), i, bornAtZero);
        lastEvent = std::max(lastEvent, Select(bornLiving, b, -1));
    }
    events.Remove(TicksPerGeneration);
    passing[TicksPerGeneration] = 0;
    passed[TicksPerGeneration] = 0;
    if (bornAtZero >= 0) {
        events.Add(0);
        newborn[0] = static_cast<std::int8_t>(bornAtZero);
        passing[0] = 0;
        passed[0] = 0;
        lastEvent = std::max(lastEvent, 0);
    }
    events.Index();

    // A dead timeline passes at the first event after its death, when its
    // death lies in that event's window: at or after the previous event
    // (EMPTY before the first one, so that a death before tick 0 passes at
    // the first event). Deaths that pass nowhere go to the spare tick.
    GenerationCounts counts;
    std::int32_t passages = 0;
    for (int i = 0; i < NumTimelines; ++i) {
        const Tick d = death[i];
        const bool dies = (birth[i] != EMPTY) & (d > EMPTY) & (d < LastTick);
        const Tick at = events.FirstFrom(std::clamp(d + 1, 0, LastTick));
        const bool passes = dies & (at >= 0);
        const Tick into = Select(passes, at, TicksPerGeneration);
        if constexpr (Detailed)
            passing[into] |= std::uint64_t {1} << i;
        const std::int32_t before = passed[into]++;
        // The event's first passing makes it a passage with one timeline,
        // its second a merge.
        const bool first = passes & (before == 0);
        const bool second = passes & (before == 1);
        counts.passed += static_cast<std::int32_t>(passes);
        passages += static_cast<std::int32_t>(first);
        counts.unitary += static_cast<std::int32_t>(first) - static_cast<std::int32_t>(second);
    }
    counts.events = events.Count();
    counts.exNihilo = counts.events - passages;

    // Far from the counters' limit the statistics take the generation's
    // totals at once; near it, event by event in tick order.
    const bool inBulk = CountsInBulk(stats_);
    if (Detailed || !inBulk) {
        EventCounter counter;
        if constexpr (Detailed)
            groups_.DefineColors();
        for (int w = 0; w < EventWords; ++w) {
            for (std::uint64_t bits = events.words[w]; bits != 0; bits &= bits - 1) {
                const Tick t = w * 64 + std::countr_zero(bits);
                if (!inBulk)
                    counter.Count(stats_, passed[t]);
                if constexpr (Detailed)
                    PassInto(t, passing[t], newborn[t], detail);
            }
        }
        if (!inBulk)
            counter.Finish(stats_);
        if constexpr (Detailed)
            detail->groupColor = groups_.GroupColor;
    }
    if (inBulk)
        AddGeneration(stats_, counts);

    // Carry-over at tick 599, with the tests of CarryOver simplified: a
    // timeline is carried when it is born at 599 or later, when it lives
    // beyond the generation (a death at 600 or later), or when it died at or
    // after the highest living birth without passing. That birth is the
    // last event's tick, or without events the one at tick 0 (EMPTY at
    // least, and an EMPTY death never counts as dead).
    const Tick latestBirth = lastEvent >= 0 ? lastEvent : HighestLivingBirthAtZero(birth, death);
    const Tick earliestCarriedDeath = std::max(latestBirth, EMPTY + 1);
    bool anyCarried = false;
    for (int i = 0; i < NumTimelines; ++i) {
        const Tick b = birth[i];
        const Tick d = death[i];
        const bool carried = (b >= LastTick) | ((b != EMPTY) & (d >= TicksPerGeneration))
            | ((d >= earliestCarriedDeath) & (d <= LastTick));
        population_.CarryBirth[i] = Select(carried, b - TicksPerGeneration, EMPTY);
        population_.CarryDeath[i] = Select(carried, d - TicksPerGeneration, EMPTY);
        anyCarried |= carried;
    }
    if (anyCarried)
        stats_.vGotCarryOver = true;
    return counts.events;
}
