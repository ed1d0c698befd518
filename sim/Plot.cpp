/*
 * Draws the convergence picture in one fixed 1200 by 1200 layout and returns it as PNG or SVG
 * bytes. PlotBytes picks a Canvas and Draw issues the same calls to either, so the layout code
 * does not know which format it serves. Draw computes the means once, builds one XAxis shared by
 * the panels, and gives each panel its own YAxis from PanelRange. The axes turn data into pixels
 * before a point reaches a canvas, so the canvases deal in pixel coordinates only. Later calls
 * paint over earlier ones, which makes the order of drawing within DrawPanel matter.
 */
#include "Plot.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Png.h"
#include "Ratios.h"

namespace {

constexpr int Width = 1200;
constexpr int PanelHeight = 300;
// Room above the first panel for the title (baseline 32), the partial note (54), the legend (68)
// and the panel's own title (100).
constexpr int Top = 110;
constexpr int Left = 90;
constexpr int Right = 30;
constexpr int Gap = 65;
// Adds up to 1200: 110 + 900 + 130 + 60. The last 60 pixels hold the bottom panel's decade labels
// and the axis caption.
constexpr int Height = Top + 3 * PanelHeight + 2 * Gap + 60;

struct Colour3
{
    int r, g, b;
};
const Colour3 EachRun = {176, 196, 222};
const Colour3 Mean = {31, 90, 160};
const Colour3 Band = {31, 119, 180};
constexpr double BandOpacity = 0.25;
const Colour3 Theory = {214, 39, 40};
const Colour3 Ink = {30, 30, 30};
const Colour3 Grid = {215, 215, 215};

using Points = std::vector<std::pair<double, double>>;

// The few drawing operations the plot needs, for PNG and for SVG.
class Canvas
{
public:
    virtual ~Canvas() = default;
    virtual void Line(
        double x1, double y1, double x2, double y2, Colour3 c, double width, bool dashed)
        = 0;
    virtual void Polyline(const Points& points, Colour3 c, double width) = 0;
    virtual void Polygon(const Points& points, Colour3 c, double opacity) = 0;
    virtual void Dot(double x, double y, double radius, Colour3 c) = 0;
    // anchor: 0 left, 1 centre, 2 right; y is the baseline.
    virtual void Text(
        double x, double y, const std::string& text, int size, bool bold, int anchor, Colour3 c)
        = 0;
};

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
        // The painter keeps its brush between calls; without NoBrush the path would be filled with
        // the colour a previous Dot or Polygon left.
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
        // Moves the start left by none, half or all of the text's width: text 100 pixels wide at x
        // = 600 with anchor 1 starts at 550.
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

// The result is cut at 511 characters, so text of unbounded length (point lists, labels) is
// appended outside it. Values go through C varargs, so strings must be passed as c_str().
std::string Format(const char* format, auto... values)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

// Covers element content only: quotes stay as they are, so the result does not suit an attribute
// value.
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

std::string Number(double v)
{
    return Format("%g", v);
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
    // Takes the smallest of 1, 2, 2.5, 5 or 10 times a power of ten that is not below span /
    // count. A span of 1.16 with 6 ticks gives raw = 0.193 and power = 0.1; 1 x 0.1 is too small,
    // so the step is 0.2. The span must be above zero for the logarithm.
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (m * power >= raw)
            return m * power;
    }
    return 10 * power;
}

// The fixed texts of one panel. `unit` follows the number directly, so it brings its own space,
// and a non-empty one adds "[%]" to the title.
struct Panel
{
    const char* title;
    const char* unit;
    const char* theoryText;
};

// In the order of Ratios and of Convergence::Point::ratio, since one index k selects from all
// three.
const Panel Panels[] = {
    {"merged : unitary  (vMergedRatioAvg)", "", "theory 3:1"},
    {"ex nihilo : other events  (vExNihiloPassageAvg)", "", "theory 1:1"},
    {"noetic reduction  (vNRpercentage)", " %", "theory 50 %"},
};

// The generations the plot spans and where each lies across the panels.
struct XAxis
{
    double decades; // log10 of the last generation shown, at least 1
    // The generation must be at least 1, which lies on the left edge. With decades = 4 (10000
    // generations), generation 100 lands at 90 + 2/4 x 1080 = 630.
    double XOf(double generation) const
    {
        return Left + std::log10(generation) / decades * (Width - Left - Right);
    }
};

// The values a panel shows and where each lies within it.
struct YAxis
{
    double top, low, high;
    // Pixel y grows downwards, so the fraction is subtracted from the panel's bottom. Clamping
    // keeps an outlier on its panel's edge instead of letting it run into the neighbour. Requires
    // low < high, which PanelRange's margin ensures for a positive theory.
    double YOf(double v) const
    {
        return top + PanelHeight - (std::clamp(v, low, high) - low) / (high - low) * PanelHeight;
    }
};

// The range of a panel: the theory and the values from generation 10 on (the
// first few generations swing widely), with a margin.
YAxis PanelRange(double top, std::size_t k, const Convergence& c,
    const std::vector<Convergence::Point>& means, std::int64_t last)
{
    const Ratio& ratio = Ratios[k];
    double low = ratio.theory, high = ratio.theory;
    const auto include = [&](std::int64_t generation, double value) {
        // A study shorter than 10 generations would otherwise contribute nothing; with last = 5
        // the values of generation 5 count.
        if (generation >= std::min<std::int64_t>(10, last)) {
            low = std::min(low, value);
            high = std::max(high, value);
        }
    };
    for (const auto& run : c.DrawnRuns()) {
        for (const Sample& s : run) {
            if (IsComputed(ratio, s.statistics))
                include(s.generation, static_cast<double>(s.statistics.*ratio.value));
        }
    }
    for (const Convergence::Point& p : means) {
        const Interval& i = p.ratio[k];
        // Where there is an interval its two ends are enough, as the mean lies between them.
        if (i.hasInterval) {
            include(p.generation, i.low);
            include(p.generation, i.high);
        } else if (i.count > 0) {
            include(p.generation, i.mean);
        }
    }
    // The second term keeps the range open when the values all equal the theory, so that YOf has
    // no zero divisor. With theory 3 and values from 2.5 to 3.5 the margin is max(0.08, 0.06) =
    // 0.08 and the range 2.42 to 3.58.
    const double margin = std::max((high - low) * 0.08, ratio.theory * 0.02);
    return {top, low - margin, high + margin};
}

void DrawGrid(Canvas& canvas, const XAxis& x, const YAxis& y, const Panel& panel)
{
    const double bottom = y.top + PanelHeight;
    const double step = NiceStep(y.high - y.low, 6);
    // Each line is a whole multiple of the step, computed afresh rather than summed, so rounding
    // errors do not build up. For 2.42 to 3.58 and step 0.2, n runs from 13 to 17: lines at 2.6,
    // 2.8, 3, 3.2 and 3.4.
    const auto firstLine = static_cast<std::int64_t>(std::ceil(y.low / step));
    for (std::int64_t n = firstLine; static_cast<double>(n) * step <= y.high + 1e-9; ++n) {
        const double v = static_cast<double>(n) * step;
        canvas.Line(Left, y.YOf(v), Width - Right, y.YOf(v), Grid, 1, false);
        canvas.Text(
            Left - 8, y.YOf(v) + 5, Number(std::abs(v) < 1e-12 ? 0.0 : v), 14, false, 2, Ink);
    }
    // The 1.0001 allows for rounding: 10 to the power log10(1000) may come out just under 1000 and
    // would lose the last decade's line.
    const double lastDecade = std::pow(10.0, x.decades) * 1.0001;
    for (int power = 0; std::pow(10.0, power) <= lastDecade; ++power) {
        const double decade = std::pow(10.0, power);
        canvas.Line(x.XOf(decade), y.top, x.XOf(decade), bottom, Grid, 1, false);
        canvas.Text(x.XOf(decade), bottom + 20, GenerationLabel(decade), 14, false, 1, Ink);
    }
    canvas.Line(Left, y.top, Left, bottom, Ink, 1.5, false);
    canvas.Line(Left, bottom, Width - Right, bottom, Ink, 1.5, false);
    canvas.Text(Left, y.top - 10, std::string(panel.title) + (panel.unit[0] ? "  [%]" : ""), 16,
        true, 0, Ink);
}

// A series as a line, or as dots where it has too few points for one.
void DrawSeries(Canvas& canvas, const Points& points, Colour3 colour, double width)
{
    // A polyline of one point has no length and would show nothing; an empty series draws nothing
    // at all.
    if (points.size() < 2) {
        for (const auto& [x, y] : points)
            canvas.Dot(x, y, width + 2, colour);
        return;
    }
    canvas.Polyline(points, colour, width);
}

void DrawPanel(Canvas& canvas, std::size_t k, const XAxis& x, const YAxis& y, const Convergence& c,
    const std::vector<Convergence::Point>& means)
{
    const Ratio& ratio = Ratios[k];
    DrawGrid(canvas, x, y, Panels[k]);
    const bool severalRuns = c.Runs() > 1;
    // With a single run the mean is that run, so the faint lines would only repeat it.
    if (severalRuns) {
        for (const auto& run : c.DrawnRuns()) {
            Points points;
            for (const Sample& s : run) {
                if (IsComputed(ratio, s.statistics))
                    points.emplace_back(x.XOf(static_cast<double>(s.generation)),
                        y.YOf(static_cast<double>(s.statistics.*ratio.value)));
            }
            DrawSeries(canvas, points, EachRun, 1.0);
        }
    }
    Points mean, upper, lower;
    for (const Convergence::Point& p : means) {
        const Interval& i = p.ratio[k];
        const double px = x.XOf(static_cast<double>(p.generation));
        if (i.count > 0)
            mean.emplace_back(px, y.YOf(i.mean));
        if (i.hasInterval) {
            upper.emplace_back(px, y.YOf(i.high));
            lower.emplace_back(px, y.YOf(i.low));
        }
    }
    if (upper.size() >= 2) {
        Points band = upper;
        // The lower edge is added backwards so that the outline runs right along the top and back
        // left along the bottom; in forward order the polygon would cross itself.
        band.insert(band.end(), lower.rbegin(), lower.rend());
        canvas.Polygon(band, Band, BandOpacity);
    }
    DrawSeries(canvas, mean, Mean, 2.0);
    canvas.Line(Left, y.YOf(ratio.theory), Width - Right, y.YOf(ratio.theory), Theory, 2, true);
    canvas.Text(
        Width - Right - 6, y.YOf(ratio.theory) - 8, Panels[k].theoryText, 15, true, 2, Theory);
    if (!mean.empty()) {
        const Convergence::Point& last = means.back();
        canvas.Text(Width - Right - 6, y.top + 22,
            (severalRuns ? "mean after generation " : "after generation ")
                + std::to_string(last.generation) + ": " + Number(last.ratio[k].mean)
                + Panels[k].unit,
            15, false, 2, Ink);
    }
}

void DrawLegend(Canvas& canvas, const Convergence& c)
{
    const double y = Top - 42;
    double x = Left;
    const auto entry = [&](const std::string& text, auto&& sample) {
        sample(x, y - 5);
        canvas.Text(x + 34, y, text, 14, false, 0, Ink);
        // Canvas cannot measure text, so the width is estimated at 8 pixels per byte of 14-pixel
        // type: "the run" takes 34 + 56 + 30 = 120, which puts the next entry at x = 210.
        x += 34 + 8.0 * static_cast<double>(text.size()) + 30;
    };
    if (c.Runs() > 1) {
        entry("each run (the first " + std::to_string(c.DrawnRuns().size()) + ")",
            [&](double at, double mid) {
                canvas.Line(at, mid, at + 26, mid, EachRun, 1.5, false);
            });
        entry("mean of " + std::to_string(c.Runs()) + " runs",
            [&](double at, double mid) { canvas.Line(at, mid, at + 26, mid, Mean, 2.5, false); });
        entry("95 % confidence interval", [&](double at, double mid) {
            canvas.Polygon({{at, mid - 6}, {at + 26, mid - 6}, {at + 26, mid + 6}, {at, mid + 6}},
                Band, BandOpacity);
        });
    } else {
        entry("the run",
            [&](double at, double mid) { canvas.Line(at, mid, at + 26, mid, Mean, 2.5, false); });
    }
    entry("theoretical value",
        [&](double at, double mid) { canvas.Line(at, mid, at + 26, mid, Theory, 2, true); });
}

void Draw(Canvas& canvas, const PlotInfo& info, const Convergence& c)
{
    const std::vector<Convergence::Point> means = c.Means();
    const std::int64_t last = means.empty() ? 1 : means.back().generation;
    // At least 10 generations, hence decades >= 1: a last generation of 1 would give log10 = 0,
    // and XOf would divide by it.
    const XAxis x {std::log10(static_cast<double>(std::max<std::int64_t>(last, 10)))};

    std::string title = "zelcalc-sim: convergence of the three ratios, seed "
        + std::to_string(info.seed) + ", " + std::to_string(c.Runs())
        + (c.Runs() == 1 ? " run" : " runs") + " x " + std::to_string(info.generationsPerRun)
        + " generations";
    canvas.Text(Width / 2.0, 32, title, 20, true, 1, Ink);
    if (!info.partial.empty())
        canvas.Text(Width / 2.0, 54, "partial: " + info.partial, 15, true, 1, Theory);
    DrawLegend(canvas, c);

    for (std::size_t k = 0; k < Convergence::RatioCount; ++k) {
        const double top = Top + static_cast<double>(k) * (PanelHeight + Gap);
        DrawPanel(canvas, k, x, PanelRange(top, k, c, means, last), c, means);
    }
    canvas.Text(Left + (Width - Left - Right) / 2.0, Height - 18,
        "generation (logarithmic scale); values beyond a panel are drawn at its edge", 16, false, 1,
        Ink);
}

} // namespace

std::string PlotBytes(bool svg, const PlotInfo& info, const Convergence& convergence)
{
    if (svg) {
        SvgCanvas canvas;
        Draw(canvas, info, convergence);
        // Only the header goes through Format, hence the doubled percent signs; the body is
        // appended after it, where neither the 511-character limit nor its own percent signs
        // matter.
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
        // The inner scope destroys the QPainter before the image is encoded: painting must have
        // ended by then.
        PainterCanvas canvas(image);
        Draw(canvas, info, convergence);
    }
    return PngBytes(image);
}
