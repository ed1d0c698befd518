// SPDX-License-Identifier: GPL-3.0-or-later
#include "RatioPanels.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "LiveSamples.h"
#include "Ratios.h"

// Draws one chart a ratio, with a legend above them. Paint fills the background and cuts the area
// below the legend into equal strips; PaintPanel draws one of them. It first has Fit measure what
// will be drawn there, then passes the resulting PanelScale to the frame, the theory, the study
// and the live run, so that they share one mapping to pixels. No scale or point is kept between
// paints: the numbers are read anew through the two references given to the constructor, which
// must stay valid as long as the widget is painted.
const QColor RatioPanels::LiveColour(0, 96, 192);
const QColor RatioPanels::MeanColour(192, 64, 0);
// The last number is the opacity, 110 of 255, so that the theory line beneath the band stays
// visible.
const QColor RatioPanels::BandColour(240, 160, 110, 110);
const QColor RatioPanels::TheoryColour(40, 140, 40);

namespace {

constexpr int Margin = 8;
constexpr int LeftAxis = 52;
constexpr int TitleHeight = 18;
constexpr int BottomAxis = 16;
constexpr int LegendHeight = 22;

// Maps generations (logarithmically) and a ratio's values (linearly) onto a
// panel's plot area.
class PanelScale
{
public:
    explicit PanelScale(const QRectF& plot) : plot_(plot) { }
    // Every point that shapes the scale goes in before Settle is called, and At is used only after
    // it.
    void Include(double generation, double value)
    {
        first_ = std::min(first_, generation);
        last_ = std::max(last_, generation);
        low_ = std::min(low_, value);
        high_ = std::max(high_, value);
    }
    // Some room above and below, a range even for a single value, and at
    // least a decade of generations.
    void Settle()
    {
        // Values from 2 to 3 get a pad of 0.08 at each end. A single value of 2 gets 0.021, and
        // the 1e-3 keeps the range open even when every value is 0, where At would divide by zero.
        const double pad = std::max((high_ - low_) * 0.08, std::abs(high_) * 0.01 + 1e-3);
        low_ -= pad;
        high_ += pad;
        first_ = std::max(1.0, first_);
        // Generation 1 alone gives an axis from 1 to 10; with first_ equal to last_, At would
        // divide by log(1), which is 0.
        last_ = std::max(last_, first_ * 10.0);
    }
    QPointF At(double generation, double value) const
    {
        // From 1 to 100, generation 10 falls at ln 10 / ln 100 = 0.5, the middle of the plot.
        const double x = plot_.left()
            + std::log(generation / first_) / std::log(last_ / first_) * plot_.width();
        const double y = plot_.bottom() - (value - low_) / (high_ - low_) * plot_.height();
        return {x, y};
    }
    double Low() const { return low_; }
    double High() const { return high_; }
    double First() const { return first_; }
    double Last() const { return last_; }

private:
    QRectF plot_;
    double first_ = 1e300;
    double last_ = 0.0;
    double low_ = 1e300;
    double high_ = -1e300;
};

double ValueOf(std::size_t ratio, const RunStatistics& statistics)
{
    return static_cast<double>(statistics.*Ratios[ratio].value);
}

void DrawStudy(QPainter& painter, const PanelScale& scale, std::size_t ratio,
    const std::vector<Convergence::Point>& study)
{
    // The band is one polygon: its upper edge from left to right, then its lower edge back from
    // right to left, hence the prepend. With both edges in the same order the outline would cross
    // itself.
    QPolygonF upper;
    QPolygonF lower;
    QPolygonF mean;
    for (const Convergence::Point& point : study) {
        const Interval& interval = point.ratio[ratio];
        if (interval.count == 0)
            continue;
        const auto g = static_cast<double>(point.generation);
        mean << scale.At(g, interval.mean);
        // With a mean but no interval, the point joins the mean's line only.
        if (interval.hasInterval) {
            upper << scale.At(g, interval.high);
            lower.prepend(scale.At(g, interval.low));
        }
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(RatioPanels::BandColour);
    painter.drawPolygon(upper + lower);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(RatioPanels::MeanColour, 1.5));
    painter.drawPolyline(mean);
}

void DrawLive(
    QPainter& painter, const PanelScale& scale, std::size_t ratio, const LiveSamples& live)
{
    QPolygonF line;
    for (const Sample& sample : live.Ended()) {
        // A generation without a value is left out, and the line joins its neighbours directly.
        if (IsComputed(Ratios[ratio], sample.statistics))
            line << scale.At(
                static_cast<double>(sample.generation), ValueOf(ratio, sample.statistics));
    }
    painter.setPen(QPen(RatioPanels::LiveColour, 1.5));
    painter.drawPolyline(line);
    painter.setBrush(RatioPanels::LiveColour);
    const double radius = line.size() > 200 ? 1.0 : 2.5;
    for (const QPointF& point : line)
        painter.drawEllipse(point, radius, radius);
    painter.setBrush(Qt::NoBrush);
    const Sample& now = live.UnderWay();
    if (!live.Started() || !IsComputed(Ratios[ratio], now.statistics))
        return;
    const QPointF here
        = scale.At(static_cast<double>(now.generation), ValueOf(ratio, now.statistics));
    painter.setPen(QPen(RatioPanels::LiveColour, 1.0, Qt::DashLine));
    // Dashed, as this stretch can still move with the next tick. Without an earlier computed value
    // there is no point to start from, and only the open circle is drawn.
    if (!line.isEmpty())
        painter.drawLine(line.back(), here);
    painter.setPen(QPen(RatioPanels::LiveColour, 1.5));
    painter.drawEllipse(here, 3.5, 3.5);
}

// A scale that takes in the theory, the window's run and the study's bands.
PanelScale Fit(const QRectF& plot, std::size_t ratio, const LiveSamples& live,
    const std::vector<Convergence::Point>& study)
{
    PanelScale scale(plot);
    const Ratio& r = Ratios[ratio];
    // A sample without a value still widens the generations' range; the theory stands in for its
    // value, since it is included below anyway and so stretches nothing.
    for (const Sample& sample : live.Ended()) {
        scale.Include(static_cast<double>(sample.generation),
            IsComputed(r, sample.statistics) ? ValueOf(ratio, sample.statistics) : r.theory);
    }
    const Sample& now = live.UnderWay();
    if (live.Started())
        scale.Include(static_cast<double>(now.generation),
            IsComputed(r, now.statistics) ? ValueOf(ratio, now.statistics) : r.theory);
    for (const Convergence::Point& point : study) {
        const Interval& interval = point.ratio[ratio];
        if (interval.count == 0)
            continue;
        const auto g = static_cast<double>(point.generation);
        scale.Include(g, interval.hasInterval ? interval.low : interval.mean);
        scale.Include(g, interval.hasInterval ? interval.high : interval.mean);
    }
    // Makes the axis start at generation 1 and leaves Settle something to work on even with no run
    // and no study.
    scale.Include(1.0, r.theory);
    scale.Settle();
    return scale;
}

// The decades of the generations axis, as marks below the plot.
void DrawDecades(QPainter& painter, const QRectF& plot, const PanelScale& scale)
{
    for (int decade = 0; decade <= 15; ++decade) {
        const double g = std::pow(10.0, decade);
        // The small tolerances here and below keep a mark right at an end of the axis from being
        // lost to rounding.
        if (g > scale.Last() * 1.0001)
            break;
        if (g < scale.First() * 0.9999)
            continue;
        const double x = scale.At(g, scale.Low()).x();
        painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 3));
        // Centred under its mark, but inside the plot's width at either end.
        const QString text = QString::number(g, 'g', 10);
        const double half = painter.fontMetrics().horizontalAdvance(text) / 2.0 + 1.0;
        // With plot.left() at 60 and a half width of 8, the "1" under the first mark is centred at
        // 60 - 4 + 8 = 64 instead of 60.
        const double centre = std::clamp(x, plot.left() - 4.0 + half, plot.right() + 4.0 - half);
        painter.drawText(QRectF(centre - half, plot.bottom() + 3, 2 * half, BottomAxis - 3),
            Qt::AlignHCenter | Qt::AlignTop, text);
    }
}

// The panel's title, border and the ends of its axes.
void DrawFrame(QPainter& painter, const QRect& area, const QRectF& plot, const PanelScale& scale,
    std::size_t ratio)
{
    painter.drawText(QRectF(area).adjusted(Margin + LeftAxis, Margin / 2.0, -Margin, 0),
        Qt::AlignLeft | Qt::AlignTop,
        QStringLiteral("%1 (theory %2)")
            .arg(QLatin1String(Ratios[ratio].label), QLatin1String(Ratios[ratio].theoryText)));
    painter.drawText(QRectF(area).adjusted(Margin + LeftAxis, Margin / 2.0, -Margin, 0),
        Qt::AlignRight | Qt::AlignTop, QStringLiteral("generation"));
    painter.drawRect(plot);
    const auto valueAt = [&](double y, double value) {
        painter.drawText(QRectF(area.left(), y - 6, LeftAxis + Margin - 4, 12),
            Qt::AlignRight | Qt::AlignVCenter, QString::number(value, 'g', 4));
    };
    valueAt(plot.top(), scale.High());
    valueAt(plot.bottom(), scale.Low());
    DrawDecades(painter, plot, scale);
}

} // namespace

RatioPanels::RatioPanels(
    const LiveSamples& live, const std::vector<Convergence::Point>& study, QWidget* parent)
    : QWidget(parent), live_(live), study_(study)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

QSize RatioPanels::sizeHint() const
{
    return {600, 560};
}

QSize RatioPanels::minimumSizeHint() const
{
    return {320, 300};
}

void RatioPanels::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    Paint(painter, rect());
}

void RatioPanels::Paint(QPainter& painter, const QRect& area) const
{
    painter.save();
    painter.fillRect(area, palette().color(QPalette::Base));
    painter.setRenderHint(QPainter::Antialiasing);
    PaintLegend(painter, QRect(area.left(), area.top(), area.width(), LegendHeight));
    const int top = area.top() + LegendHeight;
    // Whole pixels: at a height of 560 each of three panels gets (560 - 22) / 3 = 179, and the one
    // pixel left over shows only background.
    const int height = (area.height() - LegendHeight) / static_cast<int>(Convergence::RatioCount);
    for (std::size_t k = 0; k < Convergence::RatioCount; ++k)
        PaintPanel(painter, k,
            QRect(area.left(), top + static_cast<int>(k) * height, area.width(), height));
    painter.restore();
}

void RatioPanels::PaintLegend(QPainter& painter, const QRect& area) const
{
    struct Entry
    {
        QPen pen;
        const char* text;
    };
    const Entry entries[] = {
        {QPen(LiveColour, 2.0), "this run, at every generation's end"},
        {QPen(MeanColour, 2.0), "study mean, 95 % band"},
        {QPen(TheoryColour, 1.0, Qt::DashLine), "theory"},
    };
    double x = area.left() + Margin + LeftAxis;
    const double y = area.top() + area.height() / 2.0 + 2;
    for (const Entry& entry : entries) {
        // The mean's swatch gets its band first, so that the line lies on top.
        if (entry.pen.color() == MeanColour)
            painter.fillRect(QRectF(x, y - 5, 22, 10), BandColour);
        painter.setPen(entry.pen);
        painter.drawLine(QPointF(x, y), QPointF(x + 22, y));
        painter.setPen(palette().color(QPalette::Text));
        const QString text = QLatin1String(entry.text);
        const QRectF box(x + 28, area.top(), 400, area.height());
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
        x += 28 + painter.fontMetrics().horizontalAdvance(text) + 18;
    }
}

void RatioPanels::PaintPanel(QPainter& painter, std::size_t ratio, const QRect& area) const
{
    // An area of 600 by 179 leaves a plot of 532 by 129: 60 off the left, 8 off the right, 26 off
    // the top and 24 off the bottom.
    const QRectF plot = QRectF(area).adjusted(
        Margin + LeftAxis, Margin + TitleHeight, -Margin, -(Margin + BottomAxis));
    const PanelScale scale = Fit(plot, ratio, live_, study_);
    painter.setPen(palette().color(QPalette::Text));
    DrawFrame(painter, area, plot, scale, ratio);
    // The clip holds for this panel's curves only; restore() lifts it before the next panel draws
    // its frame and labels.
    painter.save();
    painter.setClipRect(plot);
    // The theory on whole pixels, in its own colour.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(TheoryColour, 1.0, Qt::DashLine));
    const double theory = Ratios[ratio].theory;
    painter.drawLine(
        scale.At(scale.First(), theory).toPoint(), scale.At(scale.Last(), theory).toPoint());
    painter.setRenderHint(QPainter::Antialiasing, true);
    DrawStudy(painter, scale, ratio, study_);
    DrawLive(painter, scale, ratio, live_);
    painter.restore();
}
