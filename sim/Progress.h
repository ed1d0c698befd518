#pragma once

#include <atomic>
#include <cstdint>

// Ctrl-C: the first SIGINT asks the workers to stop after their current
// generation; the partial results are then reported.
const std::atomic<bool>& InstallInterruptHandler();

// A one-line progress bar on standard error, redrawn in place; drawn only
// when standard error is a terminal.
class ProgressBar
{
public:
    explicit ProgressBar(std::int64_t total);
    void Show(std::int64_t done);
    void Finish();

private:
    std::int64_t total_;
    bool enabled_;
    int lastPermille_ = -1;
};
