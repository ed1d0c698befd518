// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// The progress line for `done` of `total` generations after `seconds`, at
// most `width` characters: a bar, the share done, the counts, the rate and
// the time remaining; the parts that do not fit are left out, the bar first.
std::string ProgressLine(std::int64_t done, std::int64_t total, double seconds, int width);

// A one-line progress bar on standard error, redrawn in place at the
// terminal's width (read afresh each time, so that it follows a resize);
// drawn only when standard error is a terminal.
class ProgressBar
{
public:
    explicit ProgressBar(std::int64_t total);
    void Show(std::int64_t done);
    void Finish();

private:
    std::int64_t total_;
    bool enabled_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point started_;
};
