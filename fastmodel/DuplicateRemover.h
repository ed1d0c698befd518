// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <variant>
#include <vector>

#include "ModelSizes.h"
#include "SlotHolders.h"

// RemoveDuplicates of the reference engine on a population of any size: the
// same passes, the same nudges in the same order and the same result, at a
// cost that follows the coincident times instead of every pair of slots.
//
// Each sweep of the reference takes, for i ascending, the time of slot i and
// nudges at once every other slot that holds it (in the cross sweep, every
// death equal to birth i); a slot whose time no other holds is passed over
// without effect. So a table of which slots hold each time (Holders: see
// SlotHolders.h) tells what an inner loop moves, and only the outer slots
// whose time is shared need a visit: those of the shared times when the
// sweep starts, and those that a nudge makes share one later in the sweep.
//
// A pass changes something exactly when two times coincide as it starts (the
// first comparison that meets them still sees them). Times that coincide
// after a pass cannot both have stayed put, or the pass would have met them:
// one of them is a time the pass moved a slot to. So the times to watch are
// those found shared when the population is entered and those slots are
// moved to, while they are shared; when none of them is shared any more, the
// reference's next pass changes nothing and it ends with true.
// The times a removal watches, in room for the most it can hold: the
// times of a population (at the start of a pass, once cut back to one of
// each) and one for each slot that each of a pass's three sweeps visits.
// Adding a time takes no test of the room left.
class WatchedTimes
{
public:
    explicit WatchedTimes(int timelines) : times_(5 * static_cast<std::size_t>(timelines)) { }

    Tick* begin() { return times_.data(); }
    Tick* end() { return times_.data() + size_; }
    std::size_t size() const { return size_; }
    Tick& operator[](std::size_t k) { return times_[k]; }
    void push_back(Tick time) { times_[size_++] = time; }
    // Keeps the first `size` times.
    void resize(std::size_t size) { size_ = size; }

private:
    std::vector<Tick> times_;
    std::size_t size_ = 0;
};

template <class Holders> class DuplicateSweeps
{
public:
    explicit DuplicateSweeps(const ModelSizes& sizes);
    bool Remove(std::span<Tick> birth, std::span<Tick> death, TimeBounds bounds);

private:
    using Entry = typename Holders::Entry;
    using Pending = typename Holders::Pending;

    // The entry of a time: a reference into the table, or a handle to its
    // places in the tables, as the holders keep them.
    decltype(auto) At(Tick time) { return holders_.At(time); }
    bool Shared(const Entry& e) const;
    // Drops the watched times that are no longer shared (and repeats), and
    // marks the slots the births and deaths sweeps start from; false when
    // no time is left.
    bool KeepShared();
    template <Kind kind> void SweepOne(Pending& sweep, std::span<Tick> times);
    void SweepCross();
    void WatchIfShared(Tick time, const Entry& e);

    Tick highest_;
    Holders holders_;
    WatchedTimes watched_;
    Pending births_, deaths_, cross_;
    std::span<Tick> birth_, death_;
};

class DuplicateRemover
{
public:
    explicit DuplicateRemover(const ModelSizes& sizes);
    // False when 100 passes leave times coinciding; the arrays are then as
    // the 100th pass left them.
    bool Remove(std::span<Tick> birth, std::span<Tick> death);
    // The same for a population whose lowest and highest times the caller
    // found as it made the population (BoundsOf would find them again).
    bool Remove(std::span<Tick> birth, std::span<Tick> death, TimeBounds bounds);

private:
    std::variant<DuplicateSweeps<SlotMasks>, DuplicateSweeps<SlotLists>> sweeps_;
};
