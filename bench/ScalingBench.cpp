// SPDX-License-Identifier: GPL-3.0-or-later
// How a batch of runs scales over the cores this process may use: 60 runs of
// the default sizes on 1, 2, 4 and all allowed cores (its affinity mask and
// any cgroup quota, as zelcalc-sim's default), the best of a few repeats of
// each, with the speed-up over one thread and the efficiency (speed-up per
// thread). Pin it with taskset to the cores to measure on:
//
//   taskset -c 2-9 scaling_bench [GENERATIONS [REPEATS]]
//
// Beside each, the same runs as that many studies of one thread at once, in
// parts (--shard k/N), which share nothing: what the cores themselves give,
// where they are not equally fast or not free. The last column is the
// study's speed against theirs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "Study.h"
#include "UsableCpus.h"

namespace {

constexpr std::uint64_t Runs = 60;

Experiment TheExperiment(std::uint64_t generations)
{
    Experiment experiment;
    experiment.generations = {generations};
    experiment.runs = Runs;
    experiment.seed = 1;
    return experiment;
}

double SecondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The fastest of `repeats` tries of `work`, in seconds.
double BestSeconds(int repeats, const std::function<void()>& work)
{
    double best = SecondsOf(work);
    for (int k = 1; k < repeats; ++k)
        best = std::min(best, SecondsOf(work));
    return best;
}

// The study on `threads`.
void OneStudy(const Experiment& experiment, unsigned threads)
{
    StudySettings settings;
    settings.threads = threads;
    StudyObserver quiet;
    RunStudy(experiment, settings, quiet);
}

// The same runs as `parts` studies of one thread each, all at once.
void StudiesApart(const Experiment& experiment, unsigned parts)
{
    std::vector<std::jthread> studies;
    for (unsigned k = 1; k <= parts; ++k) {
        Experiment part = experiment;
        part.shard = Shard {k, parts};
        studies.emplace_back([part] { OneStudy(part, 1); });
    }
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
    std::printf("threads  seconds  generations/s  speed-up  efficiency  apart  of apart\n");
    const Experiment experiment = TheExperiment(generations);
    double one = 0.0;
    for (const unsigned threads : counts) {
        const double seconds
            = BestSeconds(std::max(1, repeats), [&] { OneStudy(experiment, threads); });
        const double apart
            = BestSeconds(std::max(1, repeats), [&] { StudiesApart(experiment, threads); });
        if (threads == 1)
            one = seconds;
        const double speedUp = one / seconds;
        std::printf("%7u  %7.3f  %13.0f  %8.2f  %10.2f  %5.3f  %8.2f\n", threads, seconds,
            static_cast<double>(Runs * generations) / seconds, speedUp, speedUp / threads, apart,
            apart / seconds);
        std::fflush(stdout);
    }
    return 0;
}
