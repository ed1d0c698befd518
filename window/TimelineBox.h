#pragma once

#include <QFrame>

#include "ChartRaster.h"
#include "TimelineSurface.h"

// The chart surface: a sunken frame around a 616 x 261 drawing area whose
// picture is kept in a retained image, so it survives being covered.
class TimelineBox : public QFrame, public TimelineSurface
{
    Q_OBJECT

public:
    explicit TimelineBox(QWidget* parent = nullptr);

    void DrawSegment(float x1, float y1, float x2, float y2, Colour colour) override;
    void Clear() override;

    const ChartRaster& Raster() const { return raster_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChartRaster raster_;
};
