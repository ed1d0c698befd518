// SPDX-License-Identifier: GPL-3.0-or-later
#include "TimelineBox.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {

// The classic sunken client edge, the style's WinPanel: shadow outside and
// dark shadow inside at the top and left, highlight outside and light inside
// at the bottom and right. Each of its lines is filled as a strip one pixel
// of the widget wide, not stroked with a pen one device pixel thick, so that
// at a scale factor above 1 the two strips fill the border's width between
// them and leave no device pixel of it unpainted.
void DrawSunkenBorder(QPainter& painter, const QRect& outer, const QPalette& palette)
{
    struct Strip
    {
        QRect rect;
        QPalette::ColorRole role;
    };
    const int w = outer.width();
    const int h = outer.height();
    const Strip strips[] = {
        {{0, 0, 1, h - 1}, QPalette::Dark},
        {{0, 0, w - 1, 1}, QPalette::Dark},
        {{0, h - 1, w, 1}, QPalette::Light},
        {{w - 1, 0, 1, h}, QPalette::Light},
        {{1, 1, 1, h - 3}, QPalette::Shadow},
        {{1, 1, w - 3, 1}, QPalette::Shadow},
        {{1, h - 2, w - 2, 1}, QPalette::Midlight},
        {{w - 2, 1, 1, h - 2}, QPalette::Midlight},
    };
    for (const Strip& strip : strips)
        painter.fillRect(strip.rect.translated(outer.topLeft()), palette.color(strip.role));
}

} // namespace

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
    setContextMenuPolicy(Qt::CustomContextMenu);
    FollowDevicePixelRatio();
}

void TimelineBox::FollowDevicePixelRatio()
{
    const double ratio = devicePixelRatioF();
    if (ratio == std::floor(ratio)) {
        scaled_.reset();
    } else if (scaled_ == nullptr || scaled_->Ratio() != ratio) {
        scaled_ = std::make_unique<ScaledChart>(ratio);
        scaled_->CopyFrom(raster_);
    }
}

QPointF TimelineBox::ChartPoint(const QPointF& position) const
{
    const QPointF inArea = position - QPointF(contentsRect().topLeft());
    if (scaled_ == nullptr)
        return inArea;
    const double ratio = scaled_->Ratio();
    return {scaled_->ChartX(inArea.x() * ratio), scaled_->ChartY(inArea.y() * ratio)};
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
    QRect box;
    if (scaled_ != nullptr) {
        scaled_->DrawSegment(x1, y1, x2, y2, colour);
        const ScaledChart::Bounds bounds = scaled_->SegmentBounds(x1, y1, x2, y2);
        const double ratio = scaled_->Ratio();
        box = QRect(QPoint(static_cast<int>(std::floor(bounds.left / ratio)),
                        static_cast<int>(std::floor(bounds.top / ratio))),
            QPoint(static_cast<int>(std::ceil(bounds.right / ratio)),
                static_cast<int>(std::ceil(bounds.bottom / ratio))));
    } else {
        box = QRect(QPoint(static_cast<int>(std::lround(std::min(x1, x2))),
                        static_cast<int>(std::lround(std::min(y1, y2)))),
            QPoint(static_cast<int>(std::lround(std::max(x1, x2))),
                static_cast<int>(std::lround(std::max(y1, y2)))));
    }
    const QRect area = contentsRect();
    const QRect dirty = box.translated(area.topLeft()) & area;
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
    if (scaled_ != nullptr)
        scaled_->Clear();
    update(contentsRect());
}

void TimelineBox::paintEvent(QPaintEvent* /*event*/)
{
    pending_ = QRect();
    QPainter painter(this);
    FollowDevicePixelRatio();
    if (scaled_ == nullptr) {
        painter.drawImage(contentsRect().topLeft(), image_);
    } else {
        // Device pixel for device pixel: the image's own ratio is the
        // screen's.
        QImage device(reinterpret_cast<const uchar*>(scaled_->Pixels()), scaled_->Width(),
            scaled_->Height(), QImage::Format_RGB32);
        device.setDevicePixelRatio(scaled_->Ratio());
        painter.drawImage(contentsRect().topLeft(), device);
    }
    DrawSunkenBorder(painter, rect(), palette());
}
