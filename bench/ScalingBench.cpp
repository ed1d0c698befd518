// SPDX-License-Identifier: GPL-3.0-or-later
// How a batch of runs scales over the cores this process may use: 60 runs of
// the default sizes on 1, 2, 4 and all allowed cores (its affinity mask and
// any cgroup quota, as zelcalc-sim's default), the best of a few repeats of
// each, with the speed-up over one thread and the efficiency (speed-up per
// thread). Pin it with taskset to the cores to measure on:
//
//   taskset -c 2-9 scaling_bench [GENERATIONS [REPEATS]]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Study.h"
#include "UsableCpus.h"

namespace {

constexpr std::uint64_t Runs = 60;

// The fastest of `repeats` studies on `threads`, in seconds.
double BestSeconds(std::uint64_t generations, unsigned threads, int repeats)
{
    Experiment experiment;
    experiment.generations = {generations};
    experiment.runs = Runs;
    experiment.seed = 1;
    StudySettings settings;
    settings.threads = threads;
    double best = 0.0;
    for (int k = 0; k < repeats; ++k) {
        StudyObserver quiet;
        const auto start = std::chrono::steady_clock::now();
        RunStudy(experiment, settings, quiet);
        const double seconds
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = k == 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    const std::uint64_t generations = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 20000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
    const unsigned allowed = UsableCpus();
    std::vector<unsigned> counts;
    for (const unsigned threads : {1U, 2U, 4U, allowed}) {
        if (threads <= allowed && std::find(counts.begin(), counts.end(), threads) == counts.end())
            counts.push_back(threads);
    }
    std::printf("%llu runs x %llu generations, %u cores allowed, best of %d\n",
        static_cast<unsigned long long>(Runs), static_cast<unsigned long long>(generations),
        allowed, repeats);
    std::printf("threads  seconds  generations/s  speed-up  efficiency\n");
    double one = 0.0;
    for (const unsigned threads : counts) {
        const double seconds = BestSeconds(generations, threads, std::max(1, repeats));
        if (threads == 1)
            one = seconds;
        const double speedUp = one / seconds;
        std::printf("%7u  %7.3f  %13.0f  %8.2f  %10.2f\n", threads, seconds,
            static_cast<double>(Runs * generations) / seconds, speedUp, speedUp / threads);
        std::fflush(stdout);
    }
    return 0;
}
