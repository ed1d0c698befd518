#pragma once

#include <QFrame>
#include <QImage>

#include "ChartRaster.h"
#include "TimelineSurface.h"

// The chart surface: a sunken 3-D border two pixels wide around a 616 x 261
// drawing area. The picture is kept in the engine's ChartRaster, the same
// pixels the batch tool renders, and paintEvent only copies it to the screen,
// so the chart survives being covered or minimised.
class TimelineBox : public QFrame, public TimelineSurface
{
    Q_OBJECT

public:
    static constexpr int BorderWidth = 2;

    explicit TimelineBox(QWidget* parent = nullptr);

    void DrawSegment(float x1, float y1, float x2, float y2, Colour colour) override;
    void Clear() override;

    const ChartRaster& Raster() const { return raster_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChartRaster raster_;
    QImage image_; // a view of raster_'s pixels, no copy
    QRect pending_; // drawn since the last paint, not yet on screen
};
