// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Test doubles and helpers shared by the engine tests.

#include <bit>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <ostream>
#include <utility>
#include <vector>

#include "RandomSource.h"
#include "RunStatistics.h"
#include "TimelineSurface.h"
#include "ZELcalculations.h"

// Hands out a fixed list of draws in order; counts draws and reseeds. Once the
// list is used up it keeps returning the last value.
class ScriptedRandom final : public RandomSource
{
public:
    ScriptedRandom() = default;
    explicit ScriptedRandom(std::vector<double> draws) : draws_(std::move(draws)) { }

    // The draw whose floor(r * 900) is `time`.
    static double DrawFor(Tick time) { return (time + 0.5) / 900.0; }

    void AddTimes(const std::vector<Tick>& times)
    {
        for (const Tick time : times)
            draws_.push_back(DrawFor(time));
    }

    double Next() override
    {
        if (onDraw)
            onDraw();
        const double r = next_ < draws_.size() ? draws_[next_] : draws_.back();
        ++next_;
        return r;
    }
    void Reseed() override { ++reseeds_; }

    // Called before every draw, to look at the engine while it draws.
    std::function<void()> onDraw;

    std::size_t Draws() const { return next_; }
    int Reseeds() const { return reseeds_; }

private:
    std::vector<double> draws_;
    std::size_t next_ = 0;
    int reseeds_ = 0;
};

// One call on the surface, as the chart made it.
struct SurfaceCall
{
    bool clear = false;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Colour colour = 0;

    bool operator==(const SurfaceCall&) const = default;
};

inline SurfaceCall Segment(float x1, float y1, float x2, float y2, Colour colour)
{
    return SurfaceCall {false, x1, y1, x2, y2, colour};
}
inline SurfaceCall ClearCall()
{
    return SurfaceCall {true, 0, 0, 0, 0, 0};
}

inline void PrintTo(const SurfaceCall& c, std::ostream* os)
{
    if (c.clear)
        *os << "Clear()";
    else
        *os << "Segment(" << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2 << ", colour "
            << c.colour << ")";
}

// Records every call in order.
class RecordingSurface final : public TimelineSurface
{
public:
    void DrawSegment(float x1, float y1, float x2, float y2, Colour colour) override
    {
        calls.push_back(Segment(x1, y1, x2, y2, colour));
    }
    void Clear() override { calls.push_back(ClearCall()); }

    std::vector<SurfaceCall> calls;
};

// A running fingerprint of 32-bit words, used for the engine's whole state.
class StateHash
{
public:
    void AddWord(std::uint32_t w)
    {
        value_ = (value_ ^ w) * 0x9E3779B97F4A7C15ULL;
        value_ ^= value_ >> 29;
    }
    void Add(std::int32_t v) { AddWord(static_cast<std::uint32_t>(v)); }
    void Add(float v) { AddWord(std::bit_cast<std::uint32_t>(v)); }
    void Add(const PerTimeline<std::int32_t>& a)
    {
        for (const std::int32_t v : a)
            Add(v);
    }
    std::uint64_t Value() const { return value_; }

private:
    std::uint64_t value_ = 0x243F6A8885A308D3ULL;
};

// Every member of the engine, one by one (no padding bytes).
inline void HashMembers(StateHash& h, const ZELcalculations& c)
{
    for (const auto* a : {&c.Birth, &c.Death, &c.LBirth, &c.LDeath, &c.DBirth, &c.DDeath,
             &c.Passing, &c.CarryBirth, &c.CarryDeath, &c.Palette, &c.GroupColor, &c.MergeColors})
        h.Add(*a);
    h.Add(c.LatestBirth);
    h.Add(c.NewestIndex);
    h.Add(c.LastBirth);
    h.Add(c.IsEvent ? 1 : 0);
    h.Add(c.NumPassed);
    h.Add(c.X1);
    h.Add(c.Y1);
    h.Add(c.X2);
    h.Add(c.Y2);
    h.Add(c.LineColor);
    h.Add(std::int32_t {c.XOffset});
    h.Add(std::int32_t {c.YOffset});
    h.Add(std::int32_t {c.XScale});
    h.Add(std::int32_t {c.YScale});
    h.Add(c.NewGroupColor);
    h.Add(c.OldGroupColor);
}

inline void HashStatistics(StateHash& h, const RunStatistics& s)
{
    for (const StatisticField& field : StatisticFields) {
        if (field.count != nullptr)
            h.Add(s.*field.count);
        else
            h.Add(s.*field.average);
    }
    h.Add(s.vGotCarryOver ? 1 : 0);
}

// Feeds every surface call into a hash.
class HashingSurface final : public TimelineSurface
{
public:
    void DrawSegment(float x1, float y1, float x2, float y2, Colour colour) override
    {
        hash.Add(x1);
        hash.Add(y1);
        hash.Add(x2);
        hash.Add(y2);
        hash.Add(colour);
    }
    void Clear() override { hash.AddWord(0xC1EA4u); }

    StateHash hash;
};

// A slot that takes part in nothing: never living, never dead, never carried.
inline constexpr Tick Inactive = EMPTY;

// An engine with a hand-built population: every slot inactive until set.
class HandBuiltEngine
{
public:
    HandBuiltEngine() : calc(random, surface)
    {
        calc.Birth.fill(Inactive);
        calc.Death.fill(Inactive);
        calc.DefineColors();
    }

    void Set(int i, Tick birth, Tick death)
    {
        calc.Birth[static_cast<std::size_t>(i)] = birth;
        calc.Death[static_cast<std::size_t>(i)] = death;
    }

    // Classifies and evaluates tick t, as the run loop does.
    void EvaluateTick(Tick t)
    {
        calc.SeparateLandDarrays(t);
        CalcPassageWith(calc, t, stats);
    }
    void RunTicks(Tick from, Tick to)
    {
        for (Tick t = from; t <= to; ++t)
            EvaluateTick(t);
    }

    ScriptedRandom random;
    RecordingSurface surface;
    ZELcalculations calc;
    RunStatistics stats;
};
