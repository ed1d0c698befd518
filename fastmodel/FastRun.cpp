// SPDX-License-Identifier: GPL-3.0-or-later
#include "FastRun.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "Rules.h"
#include "Select.h"
#include "VectorKernel.h"

namespace {

// The loops over the timelines take each array as a pointer of its own,
// marked __restrict: the population's arrays never overlap, and without
// knowing it the compiler tests their addresses against each other before
// every loop, which costs as much as a loop over 50 timelines.

// The slots of carried timelines take their times back in place of the
// pair drawn for them. Returns the population's lowest and highest time,
// which the duplicate removal needs: found here, in the same vectors, they
// cost next to nothing.
ZELCALC_VECTOR_KERNEL TimeBounds PairUp(std::size_t slots, const std::int32_t* __restrict carried,
    bool withCarried, const Tick* __restrict carriedBirth, const Tick* __restrict carriedDeath,
    Tick* __restrict birth, Tick* __restrict death)
{
    const auto putBack = static_cast<std::int32_t>(withCarried);
    Tick lowest = std::numeric_limits<Tick>::max();
    Tick highest = std::numeric_limits<Tick>::min();
    for (std::size_t j = 0; j < slots; ++j) {
        const bool isCarried = (carried[j] & putBack) != 0;
        const Tick b = Select(isCarried, carriedBirth[j], birth[j]);
        const Tick d = Select(isCarried, carriedDeath[j], death[j]);
        birth[j] = b;
        death[j] = d;
        lowest = std::min({lowest, b, d});
        highest = std::max({highest, b, d});
    }
    return {lowest, highest};
}

// For each timeline, the tick of its event: its birth when it is born
// living in the generation, the generation's length when it makes none
// (which timelines those are is a coin toss: no branches on it); and the
// first tick it could pass at, the one after its death, brought within the
// generation's ticks and the one past them. Returns the last event's tick,
// -1 when there is none.
ZELCALC_VECTOR_KERNEL Tick TicksOfEach(const Tick* __restrict birth, const Tick* __restrict death,
    std::size_t slots, Tick length, Tick* __restrict eventAt, Tick* __restrict passFrom)
{
    Tick last = -1;
    for (std::size_t i = 0; i < slots; ++i) {
        const Tick b = birth[i];
        const bool event
            = (static_cast<std::uint32_t>(b) < static_cast<std::uint32_t>(length)) & (b < death[i]);
        eventAt[i] = Select(event, b, length);
        last = std::max(last, Select(event, b, -1));
        passFrom[i] = std::clamp(death[i] + 1, 0, length);
    }
    return last;
}

// A timeline is carried when it died at or after the highest living birth
// without passing, lives beyond the generation, or is born at its last tick
// or later (with no highest living birth, every dead timeline is). That
// birth lies at or before the last tick, so a timeline that lives beyond it
// died at or after the birth too, and one comparison of the death and one of
// the birth decide. Returns whether any is carried, and how many died at or
// after that birth: with events, whose last is the highest living birth,
// those that pass nowhere.
struct Carried
{
    bool any = false;
    std::int32_t deadSinceLatestBirth = 0;
};
ZELCALC_VECTOR_KERNEL Carried MarkCarried(const Tick* __restrict birth,
    const Tick* __restrict death, std::size_t slots, Tick length, Tick latestBirth,
    std::int32_t* __restrict carried, Tick* __restrict carriedBirth, Tick* __restrict carriedDeath)
{
    const Tick last = length - 1;
    std::int32_t anyCarried = 0;
    std::int32_t deadSince = 0;
    for (std::size_t i = 0; i < slots; ++i) {
        const Tick b = birth[i];
        const Tick d = death[i];
        const bool dead = d >= latestBirth;
        const auto isCarried = static_cast<std::int32_t>(dead | (b >= last));
        carried[i] = isCarried;
        carriedBirth[i] = b - length;
        carriedDeath[i] = d - length;
        anyCarried |= isCarried;
        deadSince += static_cast<std::int32_t>(dead);
    }
    return {anyCarried != 0, deadSince};
}

// The events at which nobody passes and those at which one timeline does,
// out of `passedAt`'s places: its first `events` ones, and past them zeros.
// The loop goes through all the places, so that its length is the same in
// every generation.
struct FewPassings
{
    std::int32_t none = 0;
    std::int32_t one = 0;
};
ZELCALC_VECTOR_KERNEL FewPassings CountFewPassings(
    const std::int32_t* __restrict passedAt, std::int32_t places, std::int32_t events)
{
    FewPassings few;
    for (std::int32_t k = 0; k < places; ++k) {
        const bool event = k < events;
        few.none += static_cast<std::int32_t>(event & (passedAt[k] == 0));
        few.one += static_cast<std::int32_t>(event & (passedAt[k] == 1));
    }
    return few;
}

} // namespace

FastWorkspace::FastWorkspace(const ModelSizes& sizes)
    : remover_(sizes),
      events_(sizes.ticksPerGeneration, sizes.timelines),
      eventAt_(static_cast<std::size_t>(sizes.timelines)),
      passFrom_(static_cast<std::size_t>(sizes.timelines)),
      // Rounded up to whole vectors of eight, as CountFewPassings reads them.
      passedAt_((static_cast<std::size_t>(sizes.timelines) + 1 + 7) / 8 * 8),
      newbornAt_(static_cast<std::size_t>(sizes.ticksPerGeneration)),
      passing_(static_cast<std::size_t>(sizes.timelines)),
      passingStart_(static_cast<std::size_t>(sizes.timelines) + 2),
      passingNext_(static_cast<std::size_t>(sizes.timelines) + 1)
{
    eventTicks_.reserve(static_cast<std::size_t>(sizes.timelines));
}

FastRun::FastRun(const ModelSizes& sizes, std::uint64_t generatorSeed)
    : sizes_(sizes), generator_(generatorSeed), population_(sizes)
{
}

FastRun::FastRun(const ModelSizes& sizes, const FastRandom::State& generator, Population population,
    const RunStatistics& statistics)
    : sizes_(sizes),
      generator_(generator),
      population_(std::move(population)),
      statistics_(statistics)
{
}

std::int64_t FastRun::SetUpGeneration(FastWorkspace& workspace)
{
    return SetUpGeneration(workspace, MostSetUpAttempts(sizes_));
}

std::int64_t FastRun::SetUpGeneration(FastWorkspace& workspace, std::int64_t mostAttempts)
{
    std::int64_t attempts = 0;
    // Each round starts with a reseed, which leaves a seeded generator running.
    for (;;) {
        for (int attempt = 0; attempt < AttemptsPerSetUpRound; ++attempt) {
            const TimeBounds bounds = DrawAttempt();
            ++attempts;
            if (workspace.remover_.Remove(population_.birth, population_.death, bounds))
                return attempts;
        }
        if (attempts >= mostAttempts) {
            throw SetUpFailed("no population of " + std::to_string(sizes_.timelines)
                + " timelines without coincident times in " + std::to_string(attempts)
                + " attempts: the range of fresh times (" + std::to_string(sizes_.freshTimes)
                + ") is too crowded");
        }
    }
}

TimeBounds FastRun::DrawAttempt()
{
    Population& p = population_;
    // Each pair of draws in order, exchanged when the death is drawn earlier.
    generator_.FillPairs(p.birth.data(), p.death.data(), sizes_.timelines, sizes_.freshTimes);
    const TimeBounds bounds = PairUp(p.birth.size(), p.carried.data(), statistics_.vGotCarryOver,
        p.carriedBirth.data(), p.carriedDeath.data(), p.birth.data(), p.death.data());
    statistics_.vGotCarryOver = false;
    return bounds;
}

GenerationCounts FastRun::EvaluateGeneration(FastWorkspace& workspace, EventObserver* observer)
{
    const EventsFound events = FindEvents(workspace);
    // With events, the highest living birth at the last tick is the last
    // event's: a timeline dead at or after it passes nowhere.
    const std::int32_t deadSince = CarryOver(events.latestBirth);
    const GenerationCounts counts
        = FindPassings(workspace, events.count, events.count > 0 ? deadSince : sizes_.timelines);

    // Far from the counters' limit the statistics take the generation's
    // totals at once; near it, event by event in tick order.
    if (CountsInBulk(statistics_, sizes_.timelines)) {
        AddGeneration(statistics_, counts);
    } else {
        EventCounter counter;
        const std::int32_t* passedAt = PassedAt(workspace);
        for (int k = 0; k < events.count; ++k)
            counter.Count(statistics_, passedAt[k]);
        counter.Finish(statistics_);
    }
    if (observer != nullptr)
        TellEvents(workspace, events.count, *observer);

    // The workspace as the next generation expects it: no events, no passings.
    if (workspace.passedAtCounted_) {
        std::fill(workspace.passedAt_.begin(), workspace.passedAt_.end(), 0);
        workspace.passedAtCounted_ = false;
    }
    workspace.events_.Clear(workspace.eventAt_);
    return counts;
}

// Events: the ticks at which a timeline is born living (coincident births
// make one event). The highest living birth at the last tick, which the
// carry-over needs, is the last event's, or without events the highest at
// tick 0.
FastRun::EventsFound FastRun::FindEvents(FastWorkspace& w)
{
    const Tick last = TicksOfEach(population_.birth.data(), population_.death.data(),
        population_.birth.size(), sizes_.ticksPerGeneration, w.eventAt_.data(), w.passFrom_.data());
    w.events_.Add(w.eventAt_);
    EventsFound found;
    found.count = w.events_.Index();
    found.latestBirth = found.count > 0 ? last : HighestLivingBirthAtZero();
    return found;
}

// The highest birth of a timeline living at tick 0; lower than any time when
// there is none.
Tick FastRun::HighestLivingBirthAtZero() const
{
    Tick highest = std::numeric_limits<Tick>::min();
    for (std::size_t i = 0; i < population_.birth.size(); ++i) {
        if (population_.birth[i] <= 0 && population_.death[i] > 0)
            highest = std::max(highest, population_.birth[i]);
    }
    return highest;
}

// A timeline passes at the first event after its death, if there is one:
// the one after the events before the tick after its death. Counted by that
// event's place, they are the passings of the events in tick order, and
// those of the place past the last event pass nowhere. An event at which
// nobody passes is ex nihilo, one with one timeline a unitary passage. Up to
// 63 events the places are tallied as bits, without counts in memory.
GenerationCounts FastRun::FindPassings(FastWorkspace& w, int events, std::int32_t passNowhere)
{
    GenerationCounts counts;
    counts.events = events;
    counts.passed = sizes_.timelines - passNowhere;
    if (events <= EventTicks::MostEventsTallied) {
        const EventTicks::Tally tally = w.events_.TallyBefore(w.passFrom_);
        counts.exNihilo = tally.none;
        counts.unitary = tally.one;
        return counts;
    }
    const std::int32_t* passedAt = PassedAt(w);
    const FewPassings few
        = CountFewPassings(passedAt, static_cast<std::int32_t>(w.passedAt_.size()), events);
    counts.exNihilo = few.none;
    counts.unitary = few.one;
    return counts;
}

// The passings by place, counted the first time a generation asks.
const std::int32_t* FastRun::PassedAt(FastWorkspace& w)
{
    if (!w.passedAtCounted_) {
        w.events_.CountBefore(w.passFrom_, w.passedAt_.data());
        w.passedAtCounted_ = true;
    }
    return w.passedAt_.data();
}

std::int32_t FastRun::CarryOver(Tick latestBirth)
{
    Population& p = population_;
    const Carried carried
        = MarkCarried(p.birth.data(), p.death.data(), p.birth.size(), sizes_.ticksPerGeneration,
            latestBirth, p.carried.data(), p.carriedBirth.data(), p.carriedDeath.data());
    if (carried.any)
        statistics_.vGotCarryOver = true;
    return carried.deadSinceLatestBirth;
}

// The events in tick order, each with its newborn (the lowest slot born
// living at its tick) and the timelines that pass into it, in slot order:
// laid out event after event in one array by the counts FindPassings left,
// so that telling allocates nothing.
void FastRun::TellEvents(FastWorkspace& w, int events, EventObserver& observer)
{
    const Tick length = sizes_.ticksPerGeneration;
    std::vector<Tick>& ticks = w.eventTicks_;
    ticks.clear();
    for (int i = sizes_.timelines - 1; i >= 0; --i) {
        const Tick b = population_.birth[static_cast<std::size_t>(i)];
        if (b >= 0 && b < length && b < population_.death[static_cast<std::size_t>(i)]) {
            ticks.push_back(b);
            w.newbornAt_[static_cast<std::size_t>(b)] = i;
        }
    }
    std::sort(ticks.begin(), ticks.end());
    ticks.erase(std::unique(ticks.begin(), ticks.end()), ticks.end());
    const std::int32_t* passedAt = PassedAt(w);
    std::vector<int>& start = w.passingStart_;
    start[0] = 0;
    for (int k = 0; k <= events; ++k) {
        const auto place = static_cast<std::size_t>(k);
        start[place + 1] = start[place] + passedAt[place];
    }
    std::vector<int>& next = w.passingNext_;
    std::copy_n(start.begin(), events + 1, next.begin());
    for (int i = 0; i < sizes_.timelines; ++i) {
        const int into = w.events_.Before(w.passFrom_[static_cast<std::size_t>(i)]);
        w.passing_[static_cast<std::size_t>(next[static_cast<std::size_t>(into)]++)] = i;
    }
    const std::span<const int> passing(w.passing_);
    for (int k = 0; k < events; ++k) {
        const auto place = static_cast<std::size_t>(k);
        const Tick t = ticks[place];
        observer.OnEvent({t, w.newbornAt_[static_cast<std::size_t>(t)],
                             passing.subspan(static_cast<std::size_t>(start[place]),
                                 static_cast<std::size_t>(start[place + 1] - start[place]))},
            population_);
    }
}
