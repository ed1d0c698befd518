#include "TimelineBox.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

TimelineBox::TimelineBox(QWidget* parent)
    : QFrame(parent),
      image_(reinterpret_cast<const uchar*>(raster_.Pixels()), ChartRaster::Width,
          ChartRaster::Height, QImage::Format_RGB32)
{
    // WinPanel is the classic client edge: shadow and dark shadow at the top
    // and left, highlight and light at the bottom and right, always 2 pixels.
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tooltips also while the window is not the active one: the run holds
    // for them, but the user may have clicked elsewhere.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setContextMenuPolicy(Qt::CustomContextMenu);
}

QPointF TimelineBox::ChartPoint(const QPointF& position) const
{
    return position - QPointF(contentsRect().topLeft());
}

void TimelineBox::SetToolTipSource(std::function<QString(const QPointF&)> source)
{
    toolTipSource_ = std::move(source);
}

bool TimelineBox::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QFrame::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    // The centre of the pixel under the pointer.
    const QPointF point = ChartPoint(QPointF(help->pos()) + QPointF(0.5, 0.5));
    const QString text = toolTipSource_ ? toolTipSource_(point) : QString();
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), text, this);
    }
    return true;
}

void TimelineBox::DrawSegment(float x1, float y1, float x2, float y2, Colour colour)
{
    raster_.DrawSegment(x1, y1, x2, y2, colour);
    // Repaint only the segment's bounding box, within the drawing area.
    const auto lowX = static_cast<int>(std::lround(std::min(x1, x2)));
    const auto highX = static_cast<int>(std::lround(std::max(x1, x2)));
    const auto lowY = static_cast<int>(std::lround(std::min(y1, y2)));
    const auto highY = static_cast<int>(std::lround(std::max(y1, y2)));
    const QRect area = contentsRect();
    const QRect dirty
        = QRect(QPoint(lowX, lowY), QPoint(highX, highY)).translated(area.topLeft()) & area;
    // One growing rectangle per paint: the group view draws 30,000 segments
    // at once, and a region of that many small rectangles is slow to build.
    if (!pending_.contains(dirty)) {
        pending_ |= dirty;
        update(pending_);
    }
}

void TimelineBox::Clear()
{
    raster_.Clear();
    update(contentsRect());
}

void TimelineBox::paintEvent(QPaintEvent* event)
{
    pending_ = QRect();
    {
        QPainter painter(this);
        painter.drawImage(contentsRect().topLeft(), image_);
    }
    QFrame::paintEvent(event);
}
