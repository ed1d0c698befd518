// SPDX-License-Identifier: GPL-3.0-or-later
#include "Signals.h"

#include <array>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

// Turns the first stop signal into a flag that the run can poll, and a later one into an immediate
// exit. The handler and the rest of the program share atomics and fixed arrays: Add copies a path
// into a free slot before it marks the slot as used, and DeleteAll unlinks the paths of the marked
// slots.
std::atomic<bool> requested {false};
std::atomic<int> firstSignal {0};

constexpr std::size_t Slots = 8;
constexpr std::size_t LongestPath = 4096;
std::array<std::atomic<bool>, Slots> slotUsed {};
std::array<std::array<char, LongestPath>, Slots> slotPath {};

extern "C" void OnStopSignal(int number)
{
    int none = 0;
    // Only the first signal finds 0 here. A later one fails the exchange and ends the program,
    // with status 130 for SIGINT (128 + 2).
    if (firstSignal.compare_exchange_strong(none, number)) {
        requested.store(true);
        return;
    }
    TemporaryFiles::DeleteAll();
    _exit(128 + number);
}

} // namespace

void StopSignals::Install()
{
    struct sigaction action
    {
    };
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGINT, SIGTERM, SIGHUP})
        sigaction(number, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

const std::atomic<bool>& StopSignals::Requested()
{
    return requested;
}

int StopSignals::Number()
{
    return firstSignal.load();
}

std::string StopSignals::Name()
{
    switch (Number()) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return {};
    }
}

int TemporaryFiles::Add(const std::string& path)
{
    // The terminating zero has to fit too, so the longest path has 4095 bytes.
    if (path.size() >= LongestPath)
        return -1;
    for (std::size_t slot = 0; slot < Slots; ++slot) {
        if (!slotUsed[slot].load()) {
            std::memcpy(slotPath[slot].data(), path.c_str(), path.size() + 1);
            // Marked last, so that a handler running in between does not unlink a half-copied
            // path.
            slotUsed[slot].store(true);
            return static_cast<int>(slot);
        }
    }
    return -1;
}

void TemporaryFiles::Remove(int slot)
{
    if (slot >= 0)
        slotUsed[static_cast<std::size_t>(slot)].store(false);
}

void TemporaryFiles::DeleteAll()
{
    for (std::size_t slot = 0; slot < Slots; ++slot) {
        if (slotUsed[slot].load())
            unlink(slotPath[slot].data());
    }
}
