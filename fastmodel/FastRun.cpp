#include "FastRun.h"

#include <algorithm>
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
    Tick lastEvent = -1;
    const int events = FindEvents(workspace, lastEvent);
    const GenerationCounts counts = FindPassings(workspace, events);

    // Far from the counters' limit the statistics take the generation's
    // totals at once; near it, event by event in tick order.
    const bool inBulk = CountsInBulk(statistics_, sizes_.timelines);
    if (inBulk)
        AddGeneration(statistics_, counts);
    if (!inBulk || observer != nullptr)
        CountEventByEvent(workspace, events, inBulk, observer);

    // The highest living birth at the last tick: the last event's, or
    // without events the one at tick 0, if any.
    bool anyLatest = true;
    const Tick latest = events > 0 ? lastEvent : HighestLivingBirthAtZero(anyLatest);
    CarryOver(anyLatest, latest);
    workspace.events_.Clear(workspace.eventTicks_.data(), events);
    return counts;
}

// Events: the ticks at which a timeline is born living, the lowest such slot
// being the newborn. Which timelines those are is a coin toss: no branches
// on it here. Slots go downwards, so that the lowest slot born at a tick is
// written last; slots born at no event write to the spare entry past the
// last tick.
int FastRun::FindEvents(FastWorkspace& w, Tick& lastEvent)
{
    const Tick length = sizes_.ticksPerGeneration;
    int count = 0;
    for (int i = sizes_.timelines - 1; i >= 0; --i) {
        const auto slot = static_cast<std::size_t>(i);
        const Tick b = population_.birth[slot];
        const bool event = (b >= 0) & (b < length) & (b < population_.death[slot]);
        const Tick at = Select(event, b, length);
        const bool first = event & !w.events_.Has(at); // coincident births: one event
        w.newbornAt_[static_cast<std::size_t>(at)] = i;
        w.passedAt_[static_cast<std::size_t>(at)] = 0;
        w.events_.Add(at, event);
        w.eventTicks_[static_cast<std::size_t>(count)] = b;
        count += static_cast<int>(first);
        lastEvent = std::max(lastEvent, Select(event, b, -1));
    }
    return count;
}

// A dead timeline passes at the first event after its death, if there is one.
// An event's first passing makes it a passage with one timeline, its second a
// merged passage.
GenerationCounts FastRun::FindPassings(FastWorkspace& w, int events)
{
    const Tick length = sizes_.ticksPerGeneration;
    GenerationCounts counts;
    std::int32_t passages = 0;
    w.passedAt_[static_cast<std::size_t>(length)] = 0;
    for (std::size_t i = 0; i < population_.death.size(); ++i) {
        const Tick into = w.events_.FirstAfter(population_.death[i]);
        const bool passes = into < length;
        const Tick at = Select(passes, into, length);
        w.passesInto_[i] = at;
        const std::int32_t before = w.passedAt_[static_cast<std::size_t>(at)]++;
        const bool first = passes & (before == 0);
        const bool second = passes & (before == 1);
        counts.passed += static_cast<std::int32_t>(passes);
        passages += static_cast<std::int32_t>(first);
        counts.unitary += static_cast<std::int32_t>(first) - static_cast<std::int32_t>(second);
    }
    counts.events = events;
    counts.exNihilo = events - passages;
    return counts;
}

void FastRun::CountEventByEvent(FastWorkspace& w, int events, bool inBulk, EventObserver* observer)
{
    const auto first = w.eventTicks_.begin();
    std::sort(first, first + events);
    // The passings in tick order, and within a tick in slot order.
    std::vector<std::pair<Tick, int>> passings;
    if (observer != nullptr) {
        for (std::size_t i = 0; i < w.passesInto_.size(); ++i) {
            if (w.passesInto_[i] < sizes_.ticksPerGeneration)
                passings.emplace_back(w.passesInto_[i], static_cast<int>(i));
        }
        std::stable_sort(passings.begin(), passings.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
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

Tick FastRun::HighestLivingBirthAtZero(bool& found) const
{
    found = false;
    Tick highest = 0;
    for (std::size_t i = 0; i < population_.birth.size(); ++i) {
        const Tick b = population_.birth[i];
        if (b <= 0 && population_.death[i] > 0 && (!found || b > highest)) {
            highest = b;
            found = true;
        }
    }
    return highest;
}

// A timeline is carried when it died at or after the highest living birth
// without passing, lives beyond the generation, or is born at its last tick
// or later.
void FastRun::CarryOver(bool anyLatest, Tick latest)
{
    const Tick length = sizes_.ticksPerGeneration;
    const Tick last = length - 1;
    bool anyCarried = false;
    for (std::size_t i = 0; i < population_.birth.size(); ++i) {
        const Tick b = population_.birth[i];
        const Tick d = population_.death[i];
        const bool deadNotPassed = (d <= last) & (!anyLatest | (d >= latest));
        const bool livingAtEnd = (b <= last) & (d > last);
        const bool carried = deadNotPassed | livingAtEnd | (b >= last);
        population_.carried[i] = static_cast<std::uint8_t>(carried);
        population_.carriedBirth[i] = b - length;
        population_.carriedDeath[i] = d - length;
        anyCarried |= carried;
    }
    if (anyCarried)
        statistics_.vGotCarryOver = true;
}
