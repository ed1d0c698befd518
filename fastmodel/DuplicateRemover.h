#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "ModelSizes.h"
#include "SlotSet.h"

// RemoveDuplicates of the reference engine on a population of any size (up
// to 32,767 timelines, the slots being 16-bit numbers here): the
// same passes, the same nudges in the same order and the same result, at a
// cost that follows the coincident times instead of every pair of slots.
//
// Each sweep of the reference takes, for i ascending, the time of slot i and
// nudges at once every other slot that holds it (in the cross sweep, every
// death equal to birth i); a slot whose time no other holds is passed over
// without effect. So a table of which slots hold each time tells what an
// inner loop moves, and only the outer slots whose time is shared need a
// visit: those of the shared times when the sweep starts, and those that a
// nudge makes share one later in the sweep.
//
// A pass changes something exactly when two times coincide as it starts (the
// first comparison that meets them still sees them). Times that coincide
// after a pass cannot both have stayed put, or the pass would have met them:
// one of them is a time the pass moved a slot to. So the times to watch are
// those found shared when the population is entered and those slots are
// moved to; when none of them is shared any more, the reference's next pass
// changes nothing and it ends with true.
class DuplicateRemover
{
public:
    explicit DuplicateRemover(const ModelSizes& sizes);
    // False when 100 passes leave times coinciding; the arrays are then as
    // the 100th pass left them.
    bool Remove(std::span<Tick> birth, std::span<Tick> death);

private:
    // The slots that hold one time, as the heads of their lists; an entry
    // stamped by an earlier call holds nothing. `watched` is this call's
    // stamp while the time is in watched_.
    struct Holders
    {
        std::int16_t births = -1;
        std::int16_t deaths = -1;
        std::uint32_t stamp = 0;
        std::uint32_t watched = 0;
    };
    enum class Sweep { Births, Deaths, Cross };

    Holders& At(Tick time)
    {
        const auto index = static_cast<std::size_t>(static_cast<std::uint32_t>(time - lowest_));
        Holders& h = index < table_.size() ? table_[index] : Overflow(time);
        if (h.stamp != stamp_)
            h = Holders {-1, -1, stamp_, 0};
        return h;
    }
    Holders& Overflow(Tick time);
    // Enters the population's times, watching those already held.
    void EnterAll();
    bool TwoBirths(const Holders& h) const;
    bool TwoDeaths(const Holders& h) const;
    bool Shared(const Holders& h) const;
    // Enters a slot's time; true when another slot already holds it.
    bool EnterBirth(int slot, Tick time);
    bool EnterDeath(int slot, Tick time);
    // Moves every birth (or death) at `from` but slot `keep` (-1: none) to
    // the nudged time; returns that time.
    Tick MoveBirths(Tick from, int keep);
    Tick MoveDeaths(Tick from, int keep);
    void Watch(Tick time);
    // Drops the watched times that are no longer shared; false when none is
    // (a time may be watched more than once).
    bool KeepShared();
    void MarkHolders(int head, const std::vector<std::int16_t>& next, int after);
    void RunSweep(Sweep sweep);

    Tick highest_;
    Tick lowest_; // the table holds lowest_ .. highest_; other times go to overflow_
    std::vector<Holders> table_;
    std::uint32_t stamp_ = 0; // of this call
    std::unordered_map<Tick, Holders> overflow_;
    std::vector<std::int16_t> nextBirth_, nextDeath_;
    std::vector<Tick> watched_;
    SlotSet pending_;
    std::vector<int> moved_;
    std::span<Tick> birth_, death_;
};
