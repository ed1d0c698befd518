#include "Progress.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

std::atomic<bool> interrupted {false};

extern "C" void OnInterrupt(int)
{
    interrupted.store(true);
}

} // namespace

const std::atomic<bool>& InstallInterruptHandler()
{
    struct sigaction action
    {
    };
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    return interrupted;
}

ProgressBar::ProgressBar(std::int64_t total) : total_(total), enabled_(isatty(STDERR_FILENO) == 1)
{
}

void ProgressBar::Show(std::int64_t done)
{
    if (!enabled_ || total_ <= 0)
        return;
    const int permille = static_cast<int>(done * 1000 / total_);
    if (permille == lastPermille_)
        return;
    lastPermille_ = permille;
    constexpr int Width = 40;
    const int filled = permille * Width / 1000;
    std::fprintf(stderr, "\r[%s%s] %5.1f%%  %lld / %lld generations",
        std::string(static_cast<std::size_t>(filled), '#').c_str(),
        std::string(static_cast<std::size_t>(Width - filled), '.').c_str(), permille / 10.0,
        static_cast<long long>(done), static_cast<long long>(total_));
    std::fflush(stderr);
}

void ProgressBar::Finish()
{
    if (enabled_ && lastPermille_ >= 0) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }
}
