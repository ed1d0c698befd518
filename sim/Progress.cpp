// SPDX-License-Identifier: GPL-3.0-or-later
#include "Progress.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

std::string Format(const char* format, auto... values)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

// 1234567 as "1.23M", 12345 as "12.3k".
std::string Short(double value)
{
    if (value >= 1e9)
        return Format("%.3gG", value / 1e9);
    if (value >= 1e6)
        return Format("%.3gM", value / 1e6);
    if (value >= 1e3)
        return Format("%.3gk", value / 1e3);
    return Format("%.0f", value);
}

// 3725.4 seconds become "1:02:05"; below an hour the first figure is minutes, so 75 becomes
// "1:15".
std::string Duration(double seconds)
{
    const auto whole = static_cast<std::int64_t>(std::llround(seconds));
    if (whole >= 3600)
        return Format(
            "%" PRId64 ":%02" PRId64 ":%02" PRId64, whole / 3600, whole / 60 % 60, whole % 60);
    return Format("%" PRId64 ":%02" PRId64, whole / 60, whole % 60);
}

int TerminalWidth()
{
    winsize size {};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

} // namespace

// Builds the text first and gives the bar the columns left over. For 500 of 1000 after 10 seconds
// in 80 columns, the text takes 7 + 24 + 20 = 51 and the bar 80 - 51 - 2 = 27, of which 13 are
// '#'. Needs 0 <= done <= total, since both counts of bar characters are cast to unsigned.
std::string ProgressLine(std::int64_t done, std::int64_t total, double seconds, int width)
{
    const double share = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 0.0;
    std::string tail = Format(" %5.1f%%", share * 100.0);
    // Numbers take a fixed width, so that the bar keeps its length.
    const std::string counts = Format("  %5s / %s generations",
        Short(static_cast<double>(done)).c_str(), Short(static_cast<double>(total)).c_str());
    std::string timing;
    // Before the first generation is done the rate would be zero and the time left undefined.
    if (seconds > 0.0 && done > 0) {
        const double rate = static_cast<double>(done) / seconds;
        timing = Format("  %5s/s  %s left", Short(rate).c_str(),
            Duration(static_cast<double>(total - done) / rate).c_str());
    }
    // A part that does not fit is dropped whole, the counts independently of the timing.
    for (const std::string& part : {counts, timing}) {
        if (static_cast<int>(tail.size() + part.size()) <= width)
            tail += part;
    }
    // The bar takes what is left, between 10 and 40 columns, or nothing.
    const int room = width - static_cast<int>(tail.size()) - 2;
    if (room < 10)
        return tail.substr(0, static_cast<std::size_t>(std::max(width, 0)));
    const int bar = std::min(room, 40);
    // Truncated, so that the bar is full only when done reaches total.
    const auto filled = static_cast<int>(share * bar);
    std::string line(1, '[');
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(bar - filled), '.');
    return line.append(1, ']').append(tail);
}

// Off a terminal the bar stays disabled, which keeps carriage returns and escape codes out of a
// redirected stderr.
ProgressBar::ProgressBar(std::int64_t total)
    : total_(total),
      enabled_(isatty(STDERR_FILENO) == 1),
      started_(std::chrono::steady_clock::now())
{
}

void ProgressBar::Show(std::int64_t done)
{
    if (!enabled_ || total_ <= 0)
        return;
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    // One column short of the width, so that the terminal never wraps the line.
    const std::string line = ProgressLine(done, total_, seconds, TerminalWidth() - 1);
    // "\r" goes back to the line's start and "\033[K" erases what a longer previous line left at
    // its end.
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressBar::Finish()
{
    // With nothing drawn stderr stays untouched; otherwise the cursor is left at the start of an
    // empty line for the next message.
    if (drawn_) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }
}
