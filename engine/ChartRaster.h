// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "TimelineSurface.h"

// The chart's picture as 32-bit pixels (0xFFRRGGBB), row by row. Lines are
// drawn the way the classic line-to primitive draws them: from the start
// pixel up to, but not including, the end pixel. A dot from (x, y) to
// (x, y + 1) therefore covers one pixel, and a segment whose ends coincide
// covers none.
class ChartRaster final : public TimelineSurface
{
public:
    static constexpr int Width = 616;
    static constexpr int Height = 261;
    static constexpr Colour Background = MakeColour(1, 48, 48);

    ChartRaster();

    void DrawSegment(float x1, float y1, float x2, float y2, Colour colour) override;
    void Clear() override;

    const std::uint32_t* Pixels() const { return pixels_.data(); }
    std::uint32_t PixelAt(int x, int y) const { return pixels_[y * Width + x]; }

    static std::uint32_t ToPixel(Colour colour);

private:
    void Plot(int x, int y, std::uint32_t pixel);

    std::vector<std::uint32_t> pixels_;
};
