// SPDX-License-Identifier: GPL-3.0-or-later
#include "Chart.h"

#include <QImage>
#include <algorithm>

#include "EngineRun.h"
#include "FastRun.h"
#include "Png.h"

std::optional<ChartRaster> DrawGenerationChart(
    std::uint64_t seed, std::int64_t generation, bool groups, const std::atomic<bool>& stop)
{
    // The generations before, and the set-up of this one, at full speed.
    const ModelSizes sizes;
    FastRun fast(sizes, seed);
    FastWorkspace workspace(sizes);
    for (std::int64_t g = 1; g < generation; ++g) {
        if (stop.load(std::memory_order_relaxed))
            return std::nullopt;
        fast.SetUpGeneration(workspace);
        fast.EvaluateGeneration(workspace);
    }
    fast.SetUpGeneration(workspace);

    // The generation itself, tick by tick, by the engine that draws it.
    ChartRaster raster;
    SeededRandom neverDrawn(0); // the population is handed over: the engine draws nothing
    EngineRun run(neverDrawn, raster);
    PerTimeline<Tick> birth, death;
    std::copy(fast.Current().birth.begin(), fast.Current().birth.end(), birth.begin());
    std::copy(fast.Current().death.begin(), fast.Current().death.end(), death.begin());
    run.Statistics() = fast.Statistics();
    run.BeginGeneration(birth, death);
    for (Tick t = 0; t <= ChartPictureTick; ++t) {
        run.EvaluateTick(t);
        run.Engine().UpdateTimeline(t);
    }
    if (groups)
        run.Engine().DisplayNoeticGroups(ChartPictureTick);
    return raster;
}

std::string ChartPngBytes(const ChartRaster& raster)
{
    return PngBytes(QImage(reinterpret_cast<const uchar*>(raster.Pixels()), ChartRaster::Width,
        ChartRaster::Height, QImage::Format_RGB32));
}
