// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChartRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Holds the chart as one row-by-row pixel buffer, filled with the background from construction on.
// A segment converts its colour once, walks the pixels between its rounded ends and writes through
// Plot, which drops those outside the picture.
ChartRaster::ChartRaster() : pixels_(static_cast<std::size_t>(Width) * Height)
{
    Clear();
}

std::uint32_t ChartRaster::ToPixel(Colour colour)
{
    return 0xFF000000u | (static_cast<std::uint32_t>(RedOf(colour)) << 16)
        | (static_cast<std::uint32_t>(GreenOf(colour)) << 8)
        | static_cast<std::uint32_t>(BlueOf(colour));
}

void ChartRaster::Clear()
{
    std::fill(pixels_.begin(), pixels_.end(), ToPixel(Background));
}

void ChartRaster::Plot(int x, int y, std::uint32_t pixel)
{
    // Clipping pixel by pixel lets a segment start or end off the chart without shifting its
    // visible part.
    if (x >= 0 && x < Width && y >= 0 && y < Height)
        pixels_[static_cast<std::size_t>(y) * Width + x] = pixel;
}

void ChartRaster::DrawSegment(float x1, float y1, float x2, float y2, Colour colour)
{
    const std::uint32_t pixel = ToPixel(colour);
    int x = static_cast<int>(std::lround(x1));
    int y = static_cast<int>(std::lround(y1));
    const int endX = static_cast<int>(std::lround(x2));
    const int endY = static_cast<int>(std::lround(y2));

    // Bresenham's line, stopping one pixel short of the end point.
    const int dx = std::abs(endX - x);
    // Negative, so that one error term serves both axes. From (0, 0) to (2, 1), error starts at 2
    // - 1 = 1; the walk plots (0, 0) and (1, 1), then stops at (2, 1).
    const int dy = -std::abs(endY - y);
    const int stepX = x < endX ? 1 : -1;
    const int stepY = y < endY ? 1 : -1;
    int error = dx + dy;
    while (x != endX || y != endY) {
        Plot(x, y, pixel);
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
