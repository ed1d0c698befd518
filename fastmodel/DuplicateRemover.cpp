// SPDX-License-Identifier: GPL-3.0-or-later
#include "DuplicateRemover.h"

#include <algorithm>
#include <utility>

#include "Rules.h"

template <class Holders>
DuplicateSweeps<Holders>::DuplicateSweeps(const ModelSizes& sizes)
    : highest_(sizes.HighestFreshTime()),
      // Fresh times and the carried ones of a timeline that lives through
      // generations (its death above 0, its birth then above minus the
      // range) and dies within a generation or two more.
      holders_(-(sizes.freshTimes + 2 * sizes.ticksPerGeneration), highest_, sizes.timelines),
      watched_(sizes.timelines),
      births_(sizes.timelines),
      deaths_(sizes.timelines),
      cross_(sizes.timelines)
{
}

template <class Holders> bool DuplicateSweeps<Holders>::Shared(const Entry& e) const
{
    // All four looked up and joined bit by bit, without a branch.
    const unsigned twoBirths = holders_.template Two<Kind::Births>(e);
    const unsigned twoDeaths = holders_.template Two<Kind::Deaths>(e);
    const unsigned anyBirth = holders_.template Any<Kind::Births>(e);
    const unsigned anyDeath = holders_.template Any<Kind::Deaths>(e);
    return (twoBirths | twoDeaths | (anyBirth & anyDeath)) != 0;
}

template <class Holders> void DuplicateSweeps<Holders>::WatchIfShared(Tick time, const Entry& e)
{
    if (Shared(e))
        watched_.push_back(time);
}

// The births sweep does not move deaths, so the deaths sweep starts from the
// deaths shared as the pass starts too. A time watched twice is kept twice,
// which only marks the same slots again; in crowded populations that go on
// for 100 passes the list is cut back to one of each time once it holds
// more than the population's times.
template <class Holders> bool DuplicateSweeps<Holders>::KeepShared()
{
    // The sets marked, held apart from the members while the loop looks up
    // the tables, so that none is stored and loaded again at every time.
    Pending births = std::move(births_);
    Pending deaths = std::move(deaths_);
    Pending cross = std::move(cross_);
    std::size_t count = 0;
    for (const Tick time : watched_) {
        const auto& e = At(time);
        holders_.template MarkIfTwo<Kind::Births>(births, e);
        holders_.template MarkIfTwo<Kind::Deaths>(deaths, e);
        holders_.MarkBirthsWithDeaths(cross, e);
        watched_[count] = time;
        count += static_cast<std::size_t>(Shared(e));
    }
    births_ = std::move(births);
    deaths_ = std::move(deaths);
    cross_ = std::move(cross);
    watched_.resize(count);
    if (count > birth_.size() + death_.size()) {
        std::sort(watched_.begin(), watched_.end());
        watched_.resize(static_cast<std::size_t>(
            std::unique(watched_.begin(), watched_.end()) - watched_.begin()));
    }
    return count != 0;
}

// The births or the deaths sweep: slot i holds its time; with another
// holder, those move on.
template <class Holders>
template <Kind kind>
void DuplicateSweeps<Holders>::SweepOne(Pending& sweep, std::span<Tick> times)
{
    // Held apart from the members, as in KeepShared.
    Pending pending = std::move(sweep);
    Pending cross = std::move(cross_);
    for (int i; (i = pending.TakeLowest()) >= 0;) {
        const Tick from = times[static_cast<std::size_t>(i)];
        auto&& e = At(from);
        if (!holders_.template Two<kind>(e))
            continue;
        const Tick to = Nudge(from, highest_);
        auto&& target = At(to);
        holders_.template MoveOthers<kind>(e, target, i, to, times);
        holders_.template MarkAboveIfTwo<kind>(pending, target, i);
        holders_.MarkBirthsWithDeaths(cross, target);
        WatchIfShared(to, target);
    }
    pending.Clear();
    sweep = std::move(pending);
    cross_ = std::move(cross);
}

// Every death at birth i's time moves on; it starts from the births that a
// death shares. Those were marked as they came to share it: at the pass's
// start (KeepShared) or as the births or the deaths sweep moved a slot to
// their time. A birth marked there may have moved on since; its visit finds
// no death at its time and passes it over, as the reference does.
template <class Holders> void DuplicateSweeps<Holders>::SweepCross()
{
    Pending cross = std::move(cross_);
    for (int i; (i = cross.TakeLowest()) >= 0;) {
        const Tick from = birth_[static_cast<std::size_t>(i)];
        auto&& e = At(from);
        if (!holders_.template Any<Kind::Deaths>(e))
            continue;
        const Tick to = Nudge(from, highest_);
        auto&& target = At(to);
        holders_.template MoveAll<Kind::Deaths>(e, target, to, death_);
        holders_.template MarkAbove<Kind::Births>(cross, target, i);
        WatchIfShared(to, target);
    }
    cross.Clear();
    cross_ = std::move(cross);
}

template <class Holders>
bool DuplicateSweeps<Holders>::Remove(
    std::span<Tick> birth, std::span<Tick> death, TimeBounds bounds)
{
    birth_ = birth;
    death_ = death;
    watched_.resize(holders_.EnterAll(birth, death, bounds, watched_.begin()));
    bool unique = false;
    for (int pass = 0; pass < MostDuplicatePasses && !unique; ++pass) {
        unique = !KeepShared();
        if (!unique) {
            SweepOne<Kind::Births>(births_, birth_);
            SweepOne<Kind::Deaths>(deaths_, death_);
            SweepCross();
        }
    }
    holders_.EmptyAll(birth, death);
    return unique;
}

template class DuplicateSweeps<SlotMasks>;
template class DuplicateSweeps<SlotLists>;

namespace {

std::variant<DuplicateSweeps<SlotMasks>, DuplicateSweeps<SlotLists>> SweepsFor(
    const ModelSizes& sizes)
{
    if (sizes.timelines <= SlotMasks::MostSlots)
        return DuplicateSweeps<SlotMasks>(sizes);
    return DuplicateSweeps<SlotLists>(sizes);
}

} // namespace

DuplicateRemover::DuplicateRemover(const ModelSizes& sizes) : sweeps_(SweepsFor(sizes))
{
}

bool DuplicateRemover::Remove(std::span<Tick> birth, std::span<Tick> death)
{
    return Remove(birth, death, BoundsOf(birth, death));
}

bool DuplicateRemover::Remove(std::span<Tick> birth, std::span<Tick> death, TimeBounds bounds)
{
    return std::visit([&](auto& sweeps) { return sweeps.Remove(birth, death, bounds); }, sweeps_);
}
