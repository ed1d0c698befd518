#include "TimelineBox.h"

#include <QImage>
#include <QPainter>

TimelineBox::TimelineBox(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TimelineBox::DrawSegment(float x1, float y1, float x2, float y2, Colour colour)
{
    raster_.DrawSegment(x1, y1, x2, y2, colour);
    update(contentsRect());
}

void TimelineBox::Clear()
{
    raster_.Clear();
    update(contentsRect());
}

void TimelineBox::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        const QImage image(reinterpret_cast<const uchar*>(raster_.Pixels()), ChartRaster::Width,
                           ChartRaster::Height, QImage::Format_RGB32);
        painter.drawImage(contentsRect().topLeft(), image);
    }
    QFrame::paintEvent(event);
}
