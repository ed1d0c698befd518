/*
 * Draws one generation of a seeded run by playing the earlier ones on the fast model, then handing
 * its state to the engine, which draws tick by tick; the raster can then be encoded as PNG.
 */
#include "Chart.h"

#include <QImage>

#include "EngineRun.h"
#include "FastGeneration.h"
#include "Png.h"

std::optional<ChartRaster> DrawGenerationChart(
    std::uint64_t seed, std::int64_t generation, bool groups, const std::atomic<bool>& stop)
{
    FastRun fast(seed);
    for (std::int64_t g = 1; g < generation; ++g) {
        if (stop.load(std::memory_order_relaxed))
            return std::nullopt;
        fast.SetUp();
        fast.Evaluate();
    }

    ChartRaster raster;
    // The engine goes on from the fast model's generator, carries and statistics, so it draws the
    // generation that would have come next.
    FastRandomSource random(fast.Random());
    EngineRun run(random, raster);
    run.Engine().CarryBirth = fast.State().CarryBirth;
    run.Engine().CarryDeath = fast.State().CarryDeath;
    run.Statistics() = fast.Statistics();
    run.SetUpGeneration();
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
