// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScaledChart.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The pitch of the rows in chart pixels.
constexpr int ChartRowPitch = 5;

int Round(float value)
{
    return static_cast<int>(std::lround(value));
}

} // namespace

ScaledChart::ScaledChart(double ratio)
    : ratio_(ratio),
      devicePitch_(std::max(1, static_cast<int>(std::floor(ChartRowPitch * ratio + 1e-9)))),
      width_(static_cast<int>(std::ceil(ChartRaster::Width * ratio))),
      height_(static_cast<int>(std::ceil(ChartRaster::Height * ratio))),
      pixels_(static_cast<std::size_t>(width_) * height_)
{
    // Every row starts at the same fraction of a device pixel, so this is
    // the thickness of each of them.
    thickness_ = std::max(1, DeviceY(4) - DeviceY(3));
    Clear();
}

int ScaledChart::DeviceX(int x) const
{
    return static_cast<int>(std::floor(x * ratio_ + 1e-9));
}

// In whole numbers, so that every row lands exactly devicePitch_ below the
// one before.
int ScaledChart::DeviceY(int y) const
{
    const int scaled = y * devicePitch_;
    return scaled >= 0 ? scaled / ChartRowPitch : -((-scaled + ChartRowPitch - 1) / ChartRowPitch);
}

double ScaledChart::ChartY(double deviceY) const
{
    return deviceY * ChartRowPitch / devicePitch_;
}

void ScaledChart::Clear()
{
    std::fill(pixels_.begin(), pixels_.end(), ChartRaster::ToPixel(ChartRaster::Background));
}

void ScaledChart::Fill(int left, int top, int right, int bottom, std::uint32_t pixel)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width_);
    bottom = std::min(bottom, height_);
    for (int y = top; y < bottom; ++y)
        std::fill_n(pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_ + left,
            std::max(0, right - left), pixel);
}

void ScaledChart::DrawSegment(float x1, float y1, float x2, float y2, Colour colour)
{
    const std::uint32_t pixel = ChartRaster::ToPixel(colour);
    const int startX = Round(x1);
    const int startY = Round(y1);
    const int endX = Round(x2);
    const int endY = Round(y2);
    if (startX == endX && startY == endY)
        return;

    // Upright and level segments cover whole chart pixels: the start pixel
    // up to the one before the end.
    if (startX == endX || startY == endY) {
        const int firstX = std::min(startX, endX == startX ? startX : endX + 1);
        const int lastX = std::max(startX, endX == startX ? startX : endX - 1);
        const int firstY = std::min(startY, endY == startY ? startY : endY + 1);
        const int lastY = std::max(startY, endY == startY ? startY : endY - 1);
        Fill(DeviceX(firstX), DeviceY(firstY), DeviceX(lastX + 1), DeviceY(lastY + 1), pixel);
        return;
    }

    // Slanted: Bresenham's line on device pixels, stopping one short of the
    // end. Each point is a run one dot thick across the line's main
    // direction: a flat line as thick in every column, a steep one in every
    // row.
    int x = DeviceX(startX);
    int y = DeviceY(startY);
    const int toX = DeviceX(endX);
    const int toY = DeviceY(endY);
    const int dx = std::abs(toX - x);
    const int dy = -std::abs(toY - y);
    const int stepX = x < toX ? 1 : -1;
    const int stepY = y < toY ? 1 : -1;
    const bool flat = dx >= -dy;
    int error = dx + dy;
    while (x != toX || y != toY) {
        if (flat)
            Fill(x, y, x + 1, y + thickness_, pixel);
        else
            Fill(x, y, x + thickness_, y + 1, pixel);
        const int doubled = 2 * error;
        if (doubled >= dy) {
            error += dy;
            x += stepX;
        }
        if (doubled <= dx) {
            error += dx;
            y += stepY;
        }
    }
}

ScaledChart::Bounds ScaledChart::SegmentBounds(float x1, float y1, float x2, float y2) const
{
    const int lowX = std::min(Round(x1), Round(x2));
    const int highX = std::max(Round(x1), Round(x2));
    const int lowY = std::min(Round(y1), Round(y2));
    const int highY = std::max(Round(y1), Round(y2));
    return {DeviceX(lowX), DeviceY(lowY), std::max(DeviceX(highX + 1), DeviceX(highX) + thickness_),
        std::max(DeviceY(highY + 1), DeviceY(highY) + thickness_)};
}

void ScaledChart::CopyFrom(const ChartRaster& raster)
{
    for (int y = 0; y < ChartRaster::Height; ++y) {
        for (int x = 0; x < ChartRaster::Width; ++x)
            Fill(DeviceX(x), DeviceY(y), DeviceX(x + 1), DeviceY(y + 1), raster.PixelAt(x, y));
    }
}
