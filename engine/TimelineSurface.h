// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Types.h"

// What the chart needs of a drawing surface: one-pixel solid lines that
// replace what lies beneath, clipped at the edges, and a clear to background.
class TimelineSurface
{
public:
    virtual ~TimelineSurface() = default;
    virtual void DrawSegment(float x1, float y1, float x2, float y2, Colour colour) = 0;
    virtual void Clear() = 0;
};

// A surface that discards everything, for runs without a chart.
class NullSurface final : public TimelineSurface
{
public:
    void DrawSegment(float, float, float, float, Colour) override { }
    void Clear() override { }
};
