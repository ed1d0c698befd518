#pragma once

#include <chrono>

// Seconds from an arbitrary origin, never going backwards. The run loop reads
// its waits from one of these so that tests can run it on a clock of their own.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual double Seconds() = 0;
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
};
