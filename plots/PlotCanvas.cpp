// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlotCanvas.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "Png.h"
#include "Svg.h"

namespace plot {

namespace {

// Draws the parts of a page that plots share, from a few shapes on a QPainter. PictureBytes sets
// up the surface, wraps its painter in a Canvas and hands that to the drawing function. The panel
// parts turn values into heights through a YAxis, which RangeWithMargin builds beforehand. The
// painter keeps its pen and brush from one shape to the next, so the shapes set those they depend
// on.
QColor ToQColor(Colour3 c, double opacity = 1.0)
{
    QColor colour(c.r, c.g, c.b);
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

bool Finite(double x, double y)
{
    return std::isfinite(x) && std::isfinite(y);
}

// The points with finite coordinates, from the first of them; an empty path
// when there are none.
QPainterPath PathOf(const Points& points)
{
    QPainterPath path;
    for (const auto& [x, y] : points) {
        if (!Finite(x, y))
            continue;
        if (path.elementCount() == 0)
            path.moveTo(x, y);
        path.lineTo(x, y);
    }
    return path;
}

} // namespace

Canvas::Canvas(QPainter& painter) : painter_(painter)
{
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.setRenderHint(QPainter::TextAntialiasing);
}

void Canvas::Line(double x1, double y1, double x2, double y2, Colour3 c, double width, bool dashed)
{
    if (!Finite(x1, y1) || !Finite(x2, y2))
        return;
    QPen pen(ToQColor(c), width);
    if (dashed)
        pen.setStyle(Qt::DashLine);
    painter_.setPen(pen);
    painter_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void Canvas::Polyline(const Points& points, Colour3 c, double width)
{
    const QPainterPath path = PathOf(points);
    if (path.isEmpty())
        return;
    painter_.setPen(QPen(ToQColor(c), width));
    // Otherwise the brush left by a Polygon or a Dot would fill the shape under the line.
    painter_.setBrush(Qt::NoBrush);
    painter_.drawPath(path);
}

void Canvas::Polygon(const Points& points, Colour3 c, double opacity)
{
    QPainterPath path = PathOf(points);
    if (path.isEmpty())
        return;
    path.closeSubpath();
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(ToQColor(c, opacity));
    painter_.drawPath(path);
}

void Canvas::Dot(double x, double y, double radius, Colour3 c)
{
    if (!Finite(x, y))
        return;
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(ToQColor(c));
    painter_.drawEllipse(QPointF(x, y), radius, radius);
}

void Canvas::Text(
    double x, double y, const std::string& text, int size, bool bold, int anchor, Colour3 c)
{
    if (!Finite(x, y))
        return;
    QFont font("Liberation Sans");
    font.setPixelSize(size);
    font.setBold(bold);
    painter_.setFont(font);
    painter_.setPen(ToQColor(c));
    const QString s = QString::fromStdString(text);
    // Measured once the font is set, as the metrics are those of the painter's current font. A
    // text 80 wide at x = 100 starts at 100, 60 or 20 for the anchors 0, 1 and 2.
    const double w = painter_.fontMetrics().horizontalAdvance(s);
    painter_.drawText(QPointF(x - anchor * w / 2.0, y), s);
}

double YAxis::YOf(double v) const
{
    // Page coordinates grow downwards, so `high` lies at the top. In a panel from 0 to 4 with its
    // top at 110, the value 3 lies at 110 + 300 - 0.75 * 300 = 185.
    return top + PanelHeight - (std::clamp(v, low, high) - low) / (high - low) * PanelHeight;
}

YAxis RangeWithMargin(double top, double low, double high, double theory)
{
    low = std::clamp(std::min(low, theory), -LargestOnAxis, LargestOnAxis);
    high = std::clamp(std::max(high, theory), -LargestOnAxis, LargestOnAxis);
    // The share of the theory keeps the range above zero when all values equal a positive theory,
    // as YOf divides by it. Around a theory of 3, values from 2.5 to 3.5 get a margin of 0.08, and
    // 3 alone gets 0.06.
    const double margin = std::max((high - low) * 0.08, theory * 0.02);
    return {top, low - margin, high + margin};
}

std::string Number(double v)
{
    return fmt::format("{:g}", v);
}

double NiceStep(double span, int count)
{
    const double raw = span / count;
    if (!std::isfinite(raw) || raw <= 0.0)
        return 1.0;
    // A span of 1.16 over 6 ticks gives about 0.193, so the power is 0.1 and 2 * 0.1 is the first
    // step large enough.
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (m * power >= raw)
            return m * power;
    }
    return 10 * power;
}

void DrawPanelFrame(Canvas& canvas, const YAxis& y, std::size_t panel)
{
    const double bottom = y.top + PanelHeight;
    const double step = NiceStep(y.high - y.low, 6);
    const double firstLine = std::ceil(y.low / step);
    // Each line is computed as a multiple of the step, so that rounding errors do not add up. From
    // 2.42 to 3.58 in steps of 0.2, firstLine is 13 and the lines run from 2.6 to 3.4.
    for (int n = 0; n < MostTicks && (firstLine + n) * step <= y.high + 1e-9; ++n) {
        const double v = (firstLine + n) * step;
        canvas.Line(Left, y.YOf(v), Width - Right, y.YOf(v), Grid, 1, false);
        // Rounding may leave the line at zero slightly off it, which the label would show.
        canvas.Text(
            Left - 8, y.YOf(v) + 5, Number(std::abs(v) < 1e-12 ? 0.0 : v), 14, false, 2, Ink);
    }
    canvas.Line(Left, y.top, Left, bottom, Ink, 1.5, false);
    canvas.Line(Left, bottom, Width - Right, bottom, Ink, 1.5, false);
    const Panel& p = Panels[panel];
    canvas.Text(
        Left, y.top - 10, std::string(p.title) + (p.unit[0] ? "  [%]" : ""), 16, true, 0, Ink);
}

void DrawTheory(Canvas& canvas, const YAxis& y, std::size_t panel, double theory)
{
    canvas.Line(Left, y.YOf(theory), Width - Right, y.YOf(theory), Theory, 2, true);
    canvas.Text(
        Width - Right - 6, y.YOf(theory) - 8, Panels[panel].theoryText, 15, true, 2, Theory);
}

void DrawTitle(Canvas& canvas, const std::string& title, const std::string& partial)
{
    canvas.Text(Width / 2.0, 32, title, 20, true, 1, Ink);
    if (!partial.empty())
        canvas.Text(Width / 2.0, 54, "partial: " + partial, 15, true, 1, Theory);
}

void DrawLegend(Canvas& canvas,
    const std::vector<std::pair<std::string, std::function<void(double, double)>>>& entries)
{
    const double y = Top - 42;
    double x = Left;
    for (const auto& [text, sample] : entries) {
        sample(x, y - 5);
        canvas.Text(x + 34, y, text, 14, false, 0, Ink);
        // The width of the text is estimated at 8 a byte: "the run" moves the next entry on by 34
        // + 56 + 30 = 120.
        x += 34 + 8.0 * static_cast<double>(text.size()) + 30;
    }
}

std::string PictureBytes(bool svg, const std::function<void(Canvas&)>& draw)
{
    const auto paint = [&draw](QPainter& painter) {
        Canvas canvas(painter);
        draw(canvas);
    };
    if (svg)
        return SvgBytes(QSize(Width, Height), paint);
    QImage image(Width, Height, QImage::Format_RGB32);
    // The pixels of a new QImage are uninitialised.
    image.fill(Qt::white);
    {
        // The block ends the painter, and with it the painting, before the image is encoded.
        QPainter painter(&image);
        paint(painter);
    }
    return PngBytes(image);
}

} // namespace plot
