// SPDX-License-Identifier: GPL-3.0-or-later
#include "Chart.h"

#include <QImage>

#include "Png.h"

// Wraps the raster's pixels, without copying them, in an image that PngBytes then encodes.
std::string ChartPngBytes(const ChartRaster& raster)
{
    return PngBytes(QImage(reinterpret_cast<const uchar*>(raster.Pixels()), ChartRaster::Width,
        ChartRaster::Height, QImage::Format_RGB32));
}
