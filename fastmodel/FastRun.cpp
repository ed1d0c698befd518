#include "FastRun.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "Rules.h"
#include "Select.h"

FastWorkspace::FastWorkspace(const ModelSizes& sizes)
    : remover_(sizes),
      events_(sizes.ticksPerGeneration),
      times_(2 * static_cast<std::size_t>(sizes.timelines)),
      eventTicks_(static_cast<std::size_t>(sizes.timelines)),
      newbornAt_(static_cast<std::size_t>(sizes.ticksPerGeneration) + 1),
      passedAt_(static_cast<std::size_t>(sizes.ticksPerGeneration) + 1),
      passesInto_(static_cast<std::size_t>(sizes.timelines))
{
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
    std::int64_t attempts = 0;
    // Each round starts with a reseed, which leaves a seeded generator running.
    for (;;) {
        for (int attempt = 0; attempt < AttemptsPerSetUpRound; ++attempt) {
            DrawAttempt(workspace);
            ++attempts;
            if (workspace.remover_.Remove(population_.birth, population_.death))
                return attempts;
        }
        if (attempts >= MostSetUpAttempts) {
            throw SetUpFailed("no population of " + std::to_string(sizes_.timelines)
                + " timelines without coincident times in " + std::to_string(attempts)
                + " attempts: the range of fresh times (" + std::to_string(sizes_.freshTimes)
                + ") is too crowded");
        }
    }
}

void FastRun::DrawAttempt(FastWorkspace& workspace)
{
    const auto n = static_cast<std::size_t>(sizes_.timelines);
    Tick* times = workspace.times_.data();
    generator_.FillTimes(times, 2 * sizes_.timelines, sizes_.freshTimes);
    // Each pair in order: exchanged when the death is drawn earlier.
    for (std::size_t j = 0; j < n; ++j) {
        population_.birth[j] = std::min(times[2 * j], times[2 * j + 1]);
        population_.death[j] = std::max(times[2 * j], times[2 * j + 1]);
    }
    if (statistics_.vGotCarryOver) {
        for (std::size_t i = 0; i < n; ++i) {
            const bool carried = population_.carried[i] != 0;
            population_.birth[i]
                = Select(carried, population_.carriedBirth[i], population_.birth[i]);
            population_.death[i]
                = Select(carried, population_.carriedDeath[i], population_.death[i]);
        }
        statistics_.vGotCarryOver = false;
    }
}

GenerationCounts FastRun::EvaluateGeneration(FastWorkspace& workspace, EventObserver* observer)
{
    const EventsFound events = FindEvents(workspace);
    const GenerationCounts counts = FindPassings(workspace, events.count);
    CarryOver(events.latestBirth);

    // Far from the counters' limit the statistics take the generation's
    // totals at once; near it, event by event in tick order.
    const bool inBulk = CountsInBulk(statistics_, sizes_.timelines);
    if (inBulk)
        AddGeneration(statistics_, counts);
    if (!inBulk || observer != nullptr)
        CountEventByEvent(workspace, events.count, inBulk, observer);

    // The workspace as the next generation expects it: no events, no passings.
    const Tick* ticks = workspace.eventTicks_.data();
    for (int k = 0; k < events.count; ++k)
        workspace.passedAt_[static_cast<std::size_t>(ticks[k])] = 0;
    workspace.events_.Clear(ticks, events.count);
    return counts;
}

// Events: the ticks at which a timeline is born living. Which timelines
// those are is a coin toss: no branches on it here (a timeline born at no
// event adds nothing at the tick past the end). The highest living birth at
// the last tick, which the carry-over needs, is the last event's, or without
// events the highest at tick 0.
FastRun::EventsFound FastRun::FindEvents(FastWorkspace& w)
{
    const Tick length = sizes_.ticksPerGeneration;
    const Tick* birth = population_.birth.data();
    const Tick* death = population_.death.data();
    Tick* eventTicks = w.eventTicks_.data();
    const int slots = sizes_.timelines;
    int count = 0;
    for (int i = 0; i < slots; ++i) {
        const Tick b = birth[i];
        const bool event
            = (static_cast<std::uint32_t>(b) < static_cast<std::uint32_t>(length)) & (b < death[i]);
        eventTicks[count] = b;
        // Coincident births make one event.
        count += static_cast<int>(w.events_.Add(Select(event, b, length), event));
    }
    w.events_.Index();
    EventsFound found;
    found.count = count;
    found.latestBirth = count > 0 ? w.events_.Last() : HighestLivingBirthAtZero();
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

// A dead timeline passes at the first event after its death, if there is
// one. An event at which nobody passes is ex nihilo, one with one timeline a
// unitary passage.
GenerationCounts FastRun::FindPassings(FastWorkspace& w, int events)
{
    const Tick length = sizes_.ticksPerGeneration;
    const Tick* death = population_.death.data();
    Tick* passesInto = w.passesInto_.data();
    std::int32_t* passedAt = w.passedAt_.data();
    GenerationCounts counts;
    const std::size_t slots = population_.death.size();
    for (std::size_t i = 0; i < slots; ++i) {
        const Tick into = w.events_.FirstAfter(death[i]);
        const bool passes = into < length;
        const Tick at = Select(passes, into, length);
        passesInto[i] = at;
        ++passedAt[at];
        counts.passed += static_cast<std::int32_t>(passes);
    }
    passedAt[length] = 0; // the timelines that pass nowhere
    counts.events = events;
    for (int k = 0; k < events; ++k) {
        const std::int32_t passed = passedAt[w.eventTicks_[static_cast<std::size_t>(k)]];
        counts.exNihilo += static_cast<std::int32_t>(passed == 0);
        counts.unitary += static_cast<std::int32_t>(passed == 1);
    }
    return counts;
}

// A timeline is carried when it died at or after the highest living birth
// without passing, lives beyond the generation, or is born at its last tick
// or later (with no highest living birth, every dead timeline is).
void FastRun::CarryOver(Tick latestBirth)
{
    const Tick length = sizes_.ticksPerGeneration;
    const Tick last = length - 1;
    const Tick* birth = population_.birth.data();
    const Tick* death = population_.death.data();
    std::uint8_t* carried = population_.carried.data();
    Tick* carriedBirth = population_.carriedBirth.data();
    Tick* carriedDeath = population_.carriedDeath.data();
    std::uint8_t anyCarried = 0;
    const std::size_t slots = population_.birth.size();
    for (std::size_t i = 0; i < slots; ++i) {
        const Tick b = birth[i];
        const Tick d = death[i];
        const bool deadNotPassed = (d <= last) & (d >= latestBirth);
        const bool livingAtEnd = (b <= last) & (d > last);
        const auto isCarried = static_cast<std::uint8_t>(deadNotPassed | livingAtEnd | (b >= last));
        carried[i] = isCarried;
        carriedBirth[i] = b - length;
        carriedDeath[i] = d - length;
        anyCarried |= isCarried;
    }
    if (anyCarried != 0)
        statistics_.vGotCarryOver = true;
}

void FastRun::CountEventByEvent(FastWorkspace& w, int events, bool inBulk, EventObserver* observer)
{
    const auto first = w.eventTicks_.begin();
    std::sort(first, first + events);
    // The passings in tick order, and within a tick in slot order; the
    // newborn of an event, the lowest slot born living at its tick.
    std::vector<std::pair<Tick, int>> passings;
    if (observer != nullptr) {
        for (std::size_t i = 0; i < w.passesInto_.size(); ++i) {
            if (w.passesInto_[i] < sizes_.ticksPerGeneration)
                passings.emplace_back(w.passesInto_[i], static_cast<int>(i));
        }
        std::stable_sort(passings.begin(), passings.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
        for (int i = sizes_.timelines - 1; i >= 0; --i) {
            const Tick b = population_.birth[static_cast<std::size_t>(i)];
            if (b >= 0 && b < sizes_.ticksPerGeneration
                && b < population_.death[static_cast<std::size_t>(i)])
                w.newbornAt_[static_cast<std::size_t>(b)] = i;
        }
    }
    EventCounter counter;
    auto next = passings.begin();
    for (int k = 0; k < events; ++k) {
        const Tick t = w.eventTicks_[static_cast<std::size_t>(k)];
        if (!inBulk)
            counter.Count(statistics_, w.passedAt_[static_cast<std::size_t>(t)]);
        if (observer != nullptr) {
            w.passing_.clear();
            for (; next != passings.end() && next->first == t; ++next)
                w.passing_.push_back(next->second);
            observer->OnEvent(
                {t, w.newbornAt_[static_cast<std::size_t>(t)], w.passing_}, population_);
        }
    }
    if (!inBulk)
        counter.Finish(statistics_);
}
