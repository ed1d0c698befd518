// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlotCanvas.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Png.h"

namespace plot {

namespace {

std::string Format(const char* format, auto... values)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

QColor ToQColor(Colour3 c, double opacity = 1.0)
{
    QColor colour(c.r, c.g, c.b);
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

class PainterCanvas final : public Canvas
{
public:
    explicit PainterCanvas(QImage& image) : painter_(&image)
    {
        painter_.setRenderHint(QPainter::Antialiasing);
        painter_.setRenderHint(QPainter::TextAntialiasing);
    }
    void Line(
        double x1, double y1, double x2, double y2, Colour3 c, double width, bool dashed) override
    {
        QPen pen(ToQColor(c), width);
        if (dashed)
            pen.setStyle(Qt::DashLine);
        painter_.setPen(pen);
        painter_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }
    void Polyline(const Points& points, Colour3 c, double width) override
    {
        if (points.empty())
            return;
        painter_.setPen(QPen(ToQColor(c), width));
        painter_.setBrush(Qt::NoBrush);
        painter_.drawPath(PathOf(points));
    }
    void Polygon(const Points& points, Colour3 c, double opacity) override
    {
        if (points.empty())
            return;
        QPainterPath path = PathOf(points);
        path.closeSubpath();
        painter_.setPen(Qt::NoPen);
        painter_.setBrush(ToQColor(c, opacity));
        painter_.drawPath(path);
    }
    void Dot(double x, double y, double radius, Colour3 c) override
    {
        painter_.setPen(Qt::NoPen);
        painter_.setBrush(ToQColor(c));
        painter_.drawEllipse(QPointF(x, y), radius, radius);
    }
    void Text(double x, double y, const std::string& text, int size, bool bold, int anchor,
        Colour3 c) override
    {
        QFont font("Liberation Sans");
        font.setPixelSize(size);
        font.setBold(bold);
        painter_.setFont(font);
        painter_.setPen(ToQColor(c));
        const QString s = QString::fromStdString(text);
        const double w = painter_.fontMetrics().horizontalAdvance(s);
        painter_.drawText(QPointF(x - anchor * w / 2.0, y), s);
    }

private:
    static QPainterPath PathOf(const Points& points)
    {
        QPainterPath path(QPointF(points[0].first, points[0].second));
        for (const auto& [x, y] : points)
            path.lineTo(x, y);
        return path;
    }
    QPainter painter_;
};

std::string Escape(const std::string& text)
{
    std::string out;
    for (const char ch : text) {
        if (ch == '<')
            out += "&lt;";
        else if (ch == '>')
            out += "&gt;";
        else if (ch == '&')
            out += "&amp;";
        else
            out += ch;
    }
    return out;
}

class SvgCanvas final : public Canvas
{
public:
    std::string body;
    void Line(
        double x1, double y1, double x2, double y2, Colour3 c, double width, bool dashed) override
    {
        body += Format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
                       "stroke-width=\"%.1f\"%s/>\n",
            x1, y1, x2, y2, Rgb(c).c_str(), width, dashed ? " stroke-dasharray=\"8,5\"" : "");
    }
    void Polyline(const Points& points, Colour3 c, double width) override
    {
        body += Format(R"(<polyline fill="none" stroke="%s" stroke-width="%.1f" points=")",
                    Rgb(c).c_str(), width)
            + PointList(points) + "\"/>\n";
    }
    void Polygon(const Points& points, Colour3 c, double opacity) override
    {
        body += Format(R"(<polygon stroke="none" fill="%s" fill-opacity="%.2f" points=")",
                    Rgb(c).c_str(), opacity)
            + PointList(points) + "\"/>\n";
    }
    void Dot(double x, double y, double radius, Colour3 c) override
    {
        body += Format(R"(<circle cx="%.1f" cy="%.1f" r="%.1f" fill="%s"/>)", x, y, radius,
                    Rgb(c).c_str())
            + "\n";
    }
    void Text(double x, double y, const std::string& text, int size, bool bold, int anchor,
        Colour3 c) override
    {
        static const char* anchors[] = {"start", "middle", "end"};
        body
            += Format("<text x=\"%.1f\" y=\"%.1f\" font-family=\"Liberation Sans, Arial, "
                      "sans-serif\" font-size=\"%d\"%s text-anchor=\"%s\" fill=\"%s\">",
                   x, y, size, bold ? " font-weight=\"bold\"" : "", anchors[anchor], Rgb(c).c_str())
            + Escape(text) + "</text>\n";
    }

private:
    static std::string Rgb(Colour3 c) { return Format("rgb(%d,%d,%d)", c.r, c.g, c.b); }
    static std::string PointList(const Points& points)
    {
        std::string list;
        for (const auto& [x, y] : points)
            list += Format("%.1f,%.1f ", x, y);
        return list;
    }
};

} // namespace

double YAxis::YOf(double v) const
{
    return top + PanelHeight - (std::clamp(v, low, high) - low) / (high - low) * PanelHeight;
}

YAxis RangeWithMargin(double top, double low, double high, double theory)
{
    low = std::min(low, theory);
    high = std::max(high, theory);
    const double margin = std::max((high - low) * 0.08, theory * 0.02);
    return {top, low - margin, high + margin};
}

std::string Number(double v)
{
    return Format("%g", v);
}

double NiceStep(double span, int count)
{
    const double raw = span / count;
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
    const auto firstLine = static_cast<std::int64_t>(std::ceil(y.low / step));
    for (std::int64_t n = firstLine; static_cast<double>(n) * step <= y.high + 1e-9; ++n) {
        const double v = static_cast<double>(n) * step;
        canvas.Line(Left, y.YOf(v), Width - Right, y.YOf(v), Grid, 1, false);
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
        x += 34 + 8.0 * static_cast<double>(text.size()) + 30;
    }
}

std::string PictureBytes(bool svg, const std::function<void(Canvas&)>& draw)
{
    if (svg) {
        SvgCanvas canvas;
        draw(canvas);
        return Format(R"(<?xml version="1.0" encoding="UTF-8"?>)"
                      "\n"
                      R"(<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" )"
                      R"(viewBox="0 0 %d %d">)"
                      "\n"
                      R"(<rect width="100%%" height="100%%" fill="white"/>)"
                      "\n",
                   Width, Height, Width, Height)
            + canvas.body + "</svg>\n";
    }
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        PainterCanvas canvas(image);
        draw(canvas);
    }
    return PngBytes(image);
}

} // namespace plot
