#include "Plot.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>

namespace {

constexpr int Width = 1200;
constexpr int PanelHeight = 300;
constexpr int Top = 75;
constexpr int Left = 90;
constexpr int Right = 30;
constexpr int Gap = 65;
constexpr int Height = Top + 3 * PanelHeight + 2 * Gap + 60;
constexpr std::size_t MaxRunsDrawn = 12;

struct Colour3
{
    int r, g, b;
};
const Colour3 RunColours[] = {{31, 119, 180}, {44, 160, 44}, {148, 103, 189}, {140, 86, 75},
    {23, 190, 207}, {127, 127, 127}, {188, 189, 34}, {227, 119, 194}, {255, 127, 14}, {70, 70, 160},
    {0, 128, 128}, {100, 100, 0}};
const Colour3 Theory = {214, 39, 40};
const Colour3 Ink = {30, 30, 30};
const Colour3 Grid = {215, 215, 215};

// The few drawing operations the plot needs, for PNG and for SVG.
class Canvas
{
public:
    virtual ~Canvas() = default;
    virtual void Line(
        double x1, double y1, double x2, double y2, Colour3 c, double width, bool dashed)
        = 0;
    virtual void Polyline(
        const std::vector<std::pair<double, double>>& points, Colour3 c, double width)
        = 0;
    // anchor: 0 left, 1 centre, 2 right; y is the baseline.
    virtual void Text(
        double x, double y, const std::string& text, int size, bool bold, int anchor, Colour3 c)
        = 0;
};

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
        QPen pen(QColor(c.r, c.g, c.b), width);
        if (dashed)
            pen.setStyle(Qt::DashLine);
        painter_.setPen(pen);
        painter_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }
    void Polyline(
        const std::vector<std::pair<double, double>>& points, Colour3 c, double width) override
    {
        if (points.empty())
            return;
        QPainterPath path(QPointF(points[0].first, points[0].second));
        for (const auto& [x, y] : points)
            path.lineTo(x, y);
        painter_.setPen(QPen(QColor(c.r, c.g, c.b), width));
        painter_.setBrush(Qt::NoBrush);
        painter_.drawPath(path);
    }
    void Text(double x, double y, const std::string& text, int size, bool bold, int anchor,
        Colour3 c) override
    {
        QFont font("Liberation Sans");
        font.setPixelSize(size);
        font.setBold(bold);
        painter_.setFont(font);
        painter_.setPen(QColor(c.r, c.g, c.b));
        const QString s = QString::fromStdString(text);
        const double w = painter_.fontMetrics().horizontalAdvance(s);
        painter_.drawText(QPointF(x - anchor * w / 2.0, y), s);
    }

private:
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
    void Polyline(
        const std::vector<std::pair<double, double>>& points, Colour3 c, double width) override
    {
        body += Format(R"(<polyline fill="none" stroke="%s" stroke-width="%.1f" points=")",
            Rgb(c).c_str(), width);
        for (const auto& [x, y] : points)
            body += Format("%.1f,%.1f ", x, y);
        body += "\"/>\n";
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
    static std::string Format(const char* format, auto... values)
    {
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, format, values...);
        return buffer;
    }
    static std::string Rgb(Colour3 c) { return Format("rgb(%d,%d,%d)", c.r, c.g, c.b); }
};

std::string Number(double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

std::string GenerationLabel(double g)
{
    if (g >= 1e6)
        return Number(g / 1e6) + "M";
    if (g >= 1e3)
        return Number(g / 1e3) + "k";
    return Number(g);
}

// A "nice" step for about `count` ticks over `span`.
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

struct Panel
{
    const char* title;
    const char* unit;
    double theory;
    const char* theoryText;
    float RatioSample::*field;
};

const Panel Panels[] = {
    {"merged : unitary  (vMergedRatioAvg)", "", 3.0, "theory 3:1", &RatioSample::mergedRatio},
    {"ex nihilo : other events  (vExNihiloPassageAvg)", "", 1.0, "theory 1:1",
        &RatioSample::exNihiloRatio},
    {"noetic reduction  (vNRpercentage)", " %", 50.0, "theory 50 %",
        &RatioSample::reductionPercent},
};

void Draw(Canvas& canvas, const PlotInfo& info, const std::vector<RunResult>& runs)
{
    std::int64_t lastGeneration = 1;
    for (const RunResult& r : runs)
        lastGeneration = std::max(lastGeneration, r.generations);
    const double xMax = std::log10(static_cast<double>(std::max<std::int64_t>(lastGeneration, 10)));
    const double plotWidth = Width - Left - Right;
    const auto xOf = [&](double g) { return Left + std::log10(g) / xMax * plotWidth; };

    const std::size_t drawn = std::min(runs.size(), MaxRunsDrawn);
    std::string title = "zelcalc-sim: convergence of the three ratios, seed "
        + std::to_string(info.seed) + ", " + std::to_string(runs.size())
        + (runs.size() == 1 ? " run" : " runs") + " x " + std::to_string(info.generationsPerRun)
        + " generations";
    canvas.Text(Width / 2.0, 32, title, 20, true, 1, Ink);
    if (drawn < runs.size())
        canvas.Text(Width / 2.0, 52, "(the first " + std::to_string(drawn) + " runs are drawn)", 14,
            false, 1, Ink);

    for (int p = 0; p < 3; ++p) {
        const Panel& panel = Panels[p];
        const double top = Top + p * (PanelHeight + Gap);
        const double bottom = top + PanelHeight;
        // The y range: the theory and the values from generation 10 on (the
        // first few generations swing widely), with a margin.
        double low = panel.theory, high = panel.theory;
        for (std::size_t k = 0; k < drawn; ++k) {
            for (const RatioSample& s : runs[k].samples) {
                if (s.generation >= std::min<std::int64_t>(10, runs[k].generations)) {
                    low = std::min(low, static_cast<double>(s.*panel.field));
                    high = std::max(high, static_cast<double>(s.*panel.field));
                }
            }
        }
        const double margin = std::max((high - low) * 0.08, panel.theory * 0.02);
        low -= margin;
        high += margin;
        const auto yOf = [&](double v) { return bottom - (v - low) / (high - low) * PanelHeight; };

        const double step = NiceStep(high - low, 6);
        const auto firstLine = static_cast<std::int64_t>(std::ceil(low / step));
        for (std::int64_t n = firstLine; static_cast<double>(n) * step <= high + 1e-9; ++n) {
            const double v = static_cast<double>(n) * step;
            canvas.Line(Left, yOf(v), Width - Right, yOf(v), Grid, 1, false);
            canvas.Text(
                Left - 8, yOf(v) + 5, Number(std::abs(v) < 1e-12 ? 0.0 : v), 14, false, 2, Ink);
        }
        const double lastDecade = std::pow(10.0, xMax) * 1.0001;
        for (int power = 0; std::pow(10.0, power) <= lastDecade; ++power) {
            const double decade = std::pow(10.0, power);
            canvas.Line(xOf(decade), top, xOf(decade), bottom, Grid, 1, false);
            canvas.Text(xOf(decade), bottom + 20, GenerationLabel(decade), 14, false, 1, Ink);
        }
        canvas.Line(Left, top, Left, bottom, Ink, 1.5, false);
        canvas.Line(Left, bottom, Width - Right, bottom, Ink, 1.5, false);
        canvas.Text(Left, top - 10, std::string(panel.title) + (panel.unit[0] ? "  [%]" : ""), 16,
            true, 0, Ink);

        for (std::size_t k = 0; k < drawn; ++k) {
            std::vector<std::pair<double, double>> points;
            for (const RatioSample& s : runs[k].samples) {
                const double v = std::clamp(static_cast<double>(s.*panel.field), low, high);
                points.emplace_back(xOf(static_cast<double>(s.generation)), yOf(v));
            }
            canvas.Polyline(points, RunColours[k % std::size(RunColours)], drawn > 1 ? 1.5 : 2.0);
        }
        canvas.Line(Left, yOf(panel.theory), Width - Right, yOf(panel.theory), Theory, 2, true);
        canvas.Text(
            Width - Right - 6, yOf(panel.theory) - 8, panel.theoryText, 15, true, 2, Theory);
        if (runs.size() == 1 && !runs[0].samples.empty()) {
            const auto last = static_cast<double>(runs[0].samples.back().*panel.field);
            canvas.Text(Width - Right - 6, top + 22,
                "after generation " + std::to_string(runs[0].generations) + ": " + Number(last)
                    + panel.unit,
                15, false, 2, Ink);
        }
    }
    canvas.Text(Left + plotWidth / 2, Height - 18,
        "generation (logarithmic scale); values beyond a panel are drawn at its edge", 16, false, 1,
        Ink);
}

} // namespace

bool WritePlot(
    const std::string& path, bool svg, const PlotInfo& info, const std::vector<RunResult>& runs)
{
    if (svg) {
        SvgCanvas canvas;
        Draw(canvas, info, runs);
        std::ofstream out(path, std::ios::binary);
        out << R"(<?xml version="1.0" encoding="UTF-8"?>)" << '\n'
            << R"(<svg xmlns="http://www.w3.org/2000/svg" width=")" << Width << R"(" height=")"
            << Height << R"(" viewBox="0 0 )" << Width << ' ' << Height << R"(">)" << '\n'
            << R"(<rect width="100%" height="100%" fill="white"/>)" << '\n'
            << canvas.body << "</svg>\n";
        return static_cast<bool>(out.flush());
    }
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        PainterCanvas canvas(image);
        Draw(canvas, info, runs);
    }
    return image.save(QString::fromStdString(path), "PNG");
}
