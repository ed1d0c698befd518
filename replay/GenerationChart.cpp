// SPDX-License-Identifier: GPL-3.0-or-later
#include "GenerationChart.h"

#include "ContinuedRandom.h"
#include "EngineRun.h"
#include "FastForward.h"

namespace {

// The start of the generation, unless `stop` is set on the way there; it is
// looked at before every generation.
std::optional<GenerationStart> Reach(
    std::uint64_t seed, std::int64_t generation, const std::atomic<bool>& stop)
{
    FastForward forward(seed, generation);
    while (forward.GenerationsDone() < forward.GenerationsToRun()) {
        if (stop.load(std::memory_order_relaxed))
            return std::nullopt;
        forward.Advance(1);
    }
    return forward.Start();
}

} // namespace

std::optional<ChartRaster> DrawGenerationChart(
    std::uint64_t seed, std::int64_t generation, bool groups, const std::atomic<bool>& stop)
{
    const std::optional<GenerationStart> start = Reach(seed, generation, stop);
    if (!start)
        return std::nullopt;

    // The generation itself, set up and run tick by tick by the engine that
    // draws it, from where the fast model left the run.
    ChartRaster raster;
    ContinuedRandom random(start->generator);
    EngineRun run(random, raster);
    run.Engine().CarryBirth = start->carryBirth;
    run.Engine().CarryDeath = start->carryDeath;
    run.Statistics() = start->statistics;
    run.SetUpGeneration();
    for (Tick t = 0; t <= ChartPictureTick; ++t) {
        run.EvaluateTick(t);
        run.Engine().UpdateTimeline(t);
    }
    if (groups)
        run.Engine().DisplayNoeticGroups(ChartPictureTick);
    return raster;
}
