#include "Chart.h"

#include <QImage>

#include "FastGeneration.h"
#include "HeadlessRun.h"

ChartRaster DrawGenerationChart(std::uint64_t seed, std::int64_t generation, bool groups)
{
    FastRun fast(seed);
    for (std::int64_t g = 1; g < generation; ++g) {
        fast.SetUp();
        fast.Evaluate();
    }

    ChartRaster raster;
    FastRandomSource random(fast.Random());
    HeadlessRun run(random, raster);
    run.Engine().CarryBirth = fast.State().CarryBirth;
    run.Engine().CarryDeath = fast.State().CarryDeath;
    run.Statistics() = fast.Statistics();
    run.SetUp();
    for (Tick t = 0; t <= ChartPictureTick; ++t) {
        run.EvaluateTick(t);
        run.Engine().UpdateTimeline(t);
    }
    if (groups)
        run.Engine().DisplayNoeticGroups(ChartPictureTick);
    return raster;
}

bool SaveChartPng(const ChartRaster& raster, const std::string& path)
{
    const QImage image(reinterpret_cast<const uchar*>(raster.Pixels()), ChartRaster::Width,
        ChartRaster::Height, QImage::Format_RGB32);
    return image.save(QString::fromStdString(path), "PNG");
}
