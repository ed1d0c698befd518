// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "ChartRaster.h"
#include "TimelineSurface.h"

// The chart drawn for a screen with a fractional number of device pixels per
// chart pixel (QT_SCALE_FACTOR=1.5, say). Stretching the exact picture pixel
// by pixel would put rows 7 or 8 device pixels apart and make lines 1 or 2
// pixels thick; this surface draws the same segments straight onto device
// pixels instead:
// - the vertical scale is cut down to the nearest whole number of device
//   pixels per row (1.4 at 1.5: rows 7 apart), so that every row lies at the
//   same place within its pixels and has the same thickness;
// - the horizontal scale is the ratio itself: a tick covers 1 or 2 device
//   columns, which a row of dots, one a tick, fills without a gap;
// - slanted lines are drawn on device pixels, one dot thick in every column
//   (or, when steep, in every row).
// Segments keep the classic line-to rule: from the start pixel up to, but
// not including, the end pixel.
class ScaledChart final : public TimelineSurface
{
public:
    explicit ScaledChart(double ratio);

    void DrawSegment(float x1, float y1, float x2, float y2, Colour colour) override;
    void Clear() override;
    // Redraws the picture from the exact pixels of a chart, each chart pixel
    // as the block of device pixels it maps to: for a ratio that changed
    // after the segments were drawn.
    void CopyFrom(const ChartRaster& raster);

    double Ratio() const { return ratio_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::uint32_t* Pixels() const { return pixels_.data(); }
    std::uint32_t PixelAt(int x, int y) const
    {
        return pixels_[static_cast<std::size_t>(y) * width_ + x];
    }

    // The first device column of chart column x, the first device row of
    // chart row y.
    int DeviceX(int x) const;
    int DeviceY(int y) const;
    // The chart's coordinates of a point in device pixels.
    double ChartX(double deviceX) const { return deviceX / ratio_; }
    double ChartY(double deviceY) const;
    // Device pixels from one row to the next.
    int DeviceRowPitch() const { return devicePitch_; }
    // How thick a dot and a slanted line are, in device pixels.
    int Thickness() const { return thickness_; }

    // Device pixels that a segment may touch: left, top, right, bottom, the
    // last two exclusive.
    struct Bounds
    {
        int left, top, right, bottom;
    };
    Bounds SegmentBounds(float x1, float y1, float x2, float y2) const;

private:
    void Fill(int left, int top, int right, int bottom, std::uint32_t pixel);

    double ratio_;
    int devicePitch_;
    int width_;
    int height_;
    int thickness_ = 1;
    std::vector<std::uint32_t> pixels_;
};
