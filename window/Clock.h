// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <chrono>

// Seconds from an arbitrary origin, never going backwards. The run loop reads
// its waits from one of these so that tests can run it on a clock of their own.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual double Seconds() = 0;

    // Real time, in seconds, that may pass before this clock reaches
    // `deadline` (a reading of this clock): how long a wait may sleep before
    // it reads the clock again. A clock that does not follow real time (a
    // test clock that advances on each read) keeps the default of zero, so
    // that waits on it never sleep.
    virtual double RealSecondsUntil(double /*deadline*/) { return 0.0; }
};

// The program's clock: monotonic, unaffected by midnight or clock changes.
class MonotonicClock final : public Clock
{
public:
    double Seconds() override
    {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }

    double RealSecondsUntil(double deadline) override
    {
        return std::max(0.0, deadline - Seconds());
    }
};
