#include "DuplicateRemover.h"

#include <algorithm>

#include "Rules.h"

DuplicateRemover::DuplicateRemover(const ModelSizes& sizes)
    : highest_(sizes.HighestFreshTime()),
      // Fresh times and the carried times of a generation or two before.
      lowest_(-2 * sizes.ticksPerGeneration),
      table_(static_cast<std::size_t>(highest_ - lowest_ + 1)),
      nextBirth_(static_cast<std::size_t>(sizes.timelines)),
      nextDeath_(static_cast<std::size_t>(sizes.timelines))
{
    pending_.Reset(sizes.timelines);
}

// Times below the table: carried over more than twice, which no run meets
// in practice.
DuplicateRemover::Holders& DuplicateRemover::Overflow(Tick time)
{
    return overflow_[time];
}

// The loops of Remove that every population goes through. While the times
// are entered, an entry with this call's stamp holds an entered time: such
// an entry is a shared time. Births come first, so that no death is held yet
// when they enter.
void DuplicateRemover::EnterAll()
{
    Holders* const table = table_.data();
    const std::size_t size = table_.size();
    const auto entry = [&](Tick time) -> Holders& {
        const auto index = static_cast<std::size_t>(static_cast<std::uint32_t>(time - lowest_));
        return index < size ? table[index] : Overflow(time);
    };
    const std::uint32_t stamp = stamp_;
    const std::size_t slots = birth_.size();
    const Tick* const birth = birth_.data();
    const Tick* const death = death_.data();
    std::int16_t* const nextBirth = nextBirth_.data();
    std::int16_t* const nextDeath = nextDeath_.data();
    // Few times are shared: the branch is nearly always taken the same way.
    for (std::size_t i = 0; i < slots; ++i) {
        Holders& h = entry(birth[i]);
        const auto slot = static_cast<std::int16_t>(i);
        if (h.stamp != stamp) {
            h = Holders {slot, -1, stamp, 0};
            nextBirth[i] = -1;
        } else {
            nextBirth[i] = h.births;
            h.births = slot;
            Watch(birth[i]);
        }
    }
    for (std::size_t i = 0; i < slots; ++i) {
        Holders& h = entry(death[i]);
        const auto slot = static_cast<std::int16_t>(i);
        if (h.stamp != stamp) {
            h = Holders {-1, slot, stamp, 0};
            nextDeath[i] = -1;
        } else {
            nextDeath[i] = h.deaths;
            h.deaths = slot;
            Watch(death[i]);
        }
    }
}

bool DuplicateRemover::TwoBirths(const Holders& h) const
{
    return h.births >= 0 && nextBirth_[static_cast<std::size_t>(h.births)] >= 0;
}

bool DuplicateRemover::TwoDeaths(const Holders& h) const
{
    return h.deaths >= 0 && nextDeath_[static_cast<std::size_t>(h.deaths)] >= 0;
}

bool DuplicateRemover::Shared(const Holders& h) const
{
    return TwoBirths(h) || TwoDeaths(h) || (h.births >= 0 && h.deaths >= 0);
}

bool DuplicateRemover::EnterBirth(int slot, Tick time)
{
    Holders& h = At(time);
    const bool shared = h.births >= 0 || h.deaths >= 0;
    nextBirth_[static_cast<std::size_t>(slot)] = h.births;
    h.births = static_cast<std::int16_t>(slot);
    birth_[static_cast<std::size_t>(slot)] = time;
    return shared;
}

bool DuplicateRemover::EnterDeath(int slot, Tick time)
{
    Holders& h = At(time);
    const bool shared = h.births >= 0 || h.deaths >= 0;
    nextDeath_[static_cast<std::size_t>(slot)] = h.deaths;
    h.deaths = static_cast<std::int16_t>(slot);
    death_[static_cast<std::size_t>(slot)] = time;
    return shared;
}

Tick DuplicateRemover::MoveBirths(Tick from, int keep)
{
    Holders& h = At(from);
    moved_.clear();
    for (int s = h.births; s >= 0; s = nextBirth_[static_cast<std::size_t>(s)]) {
        if (s != keep)
            moved_.push_back(s);
    }
    h.births = static_cast<std::int16_t>(keep);
    nextBirth_[static_cast<std::size_t>(keep)] = -1;
    const Tick to = Nudge(from, highest_);
    for (const int s : moved_)
        EnterBirth(s, to);
    Watch(to);
    return to;
}

Tick DuplicateRemover::MoveDeaths(Tick from, int keep)
{
    Holders& h = At(from);
    moved_.clear();
    for (int s = h.deaths; s >= 0; s = nextDeath_[static_cast<std::size_t>(s)]) {
        if (s != keep)
            moved_.push_back(s);
    }
    h.deaths = static_cast<std::int16_t>(keep);
    if (keep >= 0)
        nextDeath_[static_cast<std::size_t>(keep)] = -1;
    const Tick to = Nudge(from, highest_);
    for (const int s : moved_)
        EnterDeath(s, to);
    Watch(to);
    return to;
}

void DuplicateRemover::Watch(Tick time)
{
    Holders& h = At(time);
    if (h.watched != stamp_) {
        h.watched = stamp_;
        watched_.push_back(time);
    }
}

bool DuplicateRemover::KeepShared()
{
    std::erase_if(watched_, [this](Tick time) {
        Holders& h = At(time);
        const bool drop = !Shared(h);
        if (drop)
            h.watched = 0;
        return drop;
    });
    return !watched_.empty();
}

void DuplicateRemover::MarkHolders(int head, const std::vector<std::int16_t>& next, int after)
{
    for (int s = head; s >= 0; s = next[static_cast<std::size_t>(s)]) {
        if (s > after)
            pending_.Add(s);
    }
}

void DuplicateRemover::RunSweep(Sweep sweep)
{
    // The outer slots whose time is shared as the sweep starts (a time
    // watched twice marks the same slots twice).
    for (const Tick time : watched_) {
        const Holders& h = At(time);
        // The births sweep visits shared births; the cross sweep, births that a death shares.
        const bool births = sweep == Sweep::Births
            ? TwoBirths(h)
            : sweep == Sweep::Cross && h.births >= 0 && h.deaths >= 0;
        if (births)
            MarkHolders(h.births, nextBirth_, -1);
        else if (sweep == Sweep::Deaths && TwoDeaths(h))
            MarkHolders(h.deaths, nextDeath_, -1);
    }
    // Slot i holds its time: with a second holder the list goes on.
    for (int i; (i = pending_.TakeLowest()) >= 0;) {
        const auto slot = static_cast<std::size_t>(i);
        if (sweep == Sweep::Births) {
            if (!TwoBirths(At(birth_[slot])))
                continue;
            const Holders& to = At(MoveBirths(birth_[slot], i));
            if (TwoBirths(to))
                MarkHolders(to.births, nextBirth_, i);
        } else if (sweep == Sweep::Deaths) {
            if (!TwoDeaths(At(death_[slot])))
                continue;
            const Holders& to = At(MoveDeaths(death_[slot], i));
            if (TwoDeaths(to))
                MarkHolders(to.deaths, nextDeath_, i);
        } else {
            if (At(birth_[slot]).deaths < 0)
                continue; // no death holds this birth's time
            const Holders& to = At(MoveDeaths(birth_[slot], -1));
            if (to.births >= 0)
                MarkHolders(to.births, nextBirth_, i);
        }
    }
    pending_.Clear();
}

bool DuplicateRemover::Remove(std::span<Tick> birth, std::span<Tick> death)
{
    // A new stamp empties the table; once in four billion calls it is
    // emptied for real, so that no stamp of long ago comes back.
    if (++stamp_ == 0) {
        std::fill(table_.begin(), table_.end(), Holders {});
        stamp_ = 1;
    }
    overflow_.clear();
    watched_.clear();
    birth_ = birth;
    death_ = death;
    EnterAll();

    for (int pass = 0; pass < MostDuplicatePasses; ++pass) {
        if (!KeepShared())
            return true;
        RunSweep(Sweep::Births);
        RunSweep(Sweep::Deaths);
        RunSweep(Sweep::Cross);
    }
    return false;
}
