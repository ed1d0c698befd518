// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFrame>
#include <QImage>
#include <QSize>
#include <functional>
#include <memory>

#include "ChartRaster.h"
#include "ScaledChart.h"
#include "TimelineSurface.h"

// The chart surface: a sunken 3-D border two pixels wide around a 616 x 261
// drawing area. The picture is kept in the engine's ChartRaster, the same
// pixels the batch tool renders, and paintEvent only copies it to the screen,
// so the chart survives being covered or minimised. On a screen with a
// fractional device pixel ratio the same segments are also drawn onto a
// ScaledChart, which is what the screen shows; at whole ratios the exact
// picture is scaled pixel by pixel, which keeps it even.
class TimelineBox : public QFrame, public TimelineSurface
{
    Q_OBJECT

public:
    static constexpr int BorderWidth = 2;
    // The widget's size: the drawing area with the border all round.
    static constexpr QSize OuterSize {
        ChartRaster::Width + 2 * BorderWidth, ChartRaster::Height + 2 * BorderWidth};

    explicit TimelineBox(QWidget* parent = nullptr);

    void DrawSegment(float x1, float y1, float x2, float y2, Colour colour) override;
    void Clear() override;

    const ChartRaster& Raster() const { return raster_; }
    // A copy of the chart's exact pixels.
    QImage Image() const { return image_.copy(); }

    // The picture on the screen at a fractional device pixel ratio, else null.
    const ScaledChart* Scaled() const { return scaled_.get(); }

    // The point of the chart's drawing area (its pixel coordinates) shown at
    // `position` of this widget.
    QPointF ChartPoint(const QPointF& position) const;

    // Gives the tooltip for a point of the chart (rich text; empty: none).
    void SetToolTipSource(std::function<QString(const QPointF& chartPoint)> source);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Keeps scaled_ to the widget's device pixel ratio.
    void FollowDevicePixelRatio();

    ChartRaster raster_;
    std::unique_ptr<ScaledChart> scaled_;
    QImage image_; // a view of raster_'s pixels, no copy
    QRect pending_; // drawn since the last paint, not yet on screen
    std::function<QString(const QPointF&)> toolTipSource_;
};
