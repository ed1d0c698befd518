// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

class QPainter;

// What the plots are drawn with: the page's layout and colours, the canvas,
// and the parts both plots share.
namespace plot {

inline constexpr int Width = 1200;
inline constexpr int PanelHeight = 300;
inline constexpr int Top = 110;
inline constexpr int Left = 90;
inline constexpr int Right = 30;
inline constexpr int Gap = 65;
inline constexpr int Height = Top + 3 * PanelHeight + 2 * Gap + 60;

struct Colour3
{
    int r, g, b;
};
inline constexpr Colour3 EachRun = {176, 196, 222};
inline constexpr Colour3 Mean = {31, 90, 160};
inline constexpr Colour3 Band = {31, 119, 180};
inline constexpr double BandOpacity = 0.25;
inline constexpr Colour3 Theory = {214, 39, 40};
inline constexpr Colour3 Ink = {30, 30, 30};
inline constexpr Colour3 Grid = {215, 215, 215};

using Points = std::vector<std::pair<double, double>>;

// The few operations a plot needs, drawn with Qt's painter onto whatever it
// paints on: an image for PNG, Qt's SVG generator for SVG. A shape is drawn
// only where all its coordinates are finite; a point of a line that is not,
// is left out.
class Canvas
{
public:
    explicit Canvas(QPainter& painter);
    void Line(double x1, double y1, double x2, double y2, Colour3 c, double width, bool dashed);
    void Polyline(const Points& points, Colour3 c, double width);
    void Polygon(const Points& points, Colour3 c, double opacity);
    void Dot(double x, double y, double radius, Colour3 c);
    // anchor: 0 left, 1 centre, 2 right; y is the baseline.
    void Text(
        double x, double y, const std::string& text, int size, bool bold, int anchor, Colour3 c);

private:
    QPainter& painter_;
};

// The panel of each ratio: its title, unit and theory as the plots write them.
struct Panel
{
    const char* title;
    const char* unit;
    const char* theoryText;
};
inline constexpr Panel Panels[] = {
    {"merged : unitary  (vMergedRatioAvg)", "", "theory 3:1"},
    {"ex nihilo : other passages  (vExNihiloPassageAvg)", "", "theory 1:1"},
    {"noetic reduction  (vNRpercentage)", " %", "theory 50 %"},
};
inline double PanelTop(std::size_t k)
{
    return Top + static_cast<double>(k) * (PanelHeight + Gap);
}

// The values a panel shows and where each lies within it.
struct YAxis
{
    double top, low, high;
    double YOf(double v) const;
};
// The largest value a panel's axis reaches, either way: values beyond it,
// infinite ones among them, are drawn at the panel's edge.
inline constexpr double LargestOnAxis = 1e12;
// A range holding `low` to `high` (at most LargestOnAxis away from 0) with a
// margin, and the theory.
YAxis RangeWithMargin(double top, double low, double high, double theory);

std::string Number(double v);
// A "nice" step for about `count` ticks over `span`; 1 for a span that is not
// a finite number above 0.
double NiceStep(double span, int count);
// The most ticks an axis has, whatever its values.
inline constexpr int MostTicks = 100;

// The panel's horizontal grid with its labels, its axes and its title.
void DrawPanelFrame(Canvas& canvas, const YAxis& y, std::size_t panel);
// The theory of the panel's ratio as a dashed line across it.
void DrawTheory(Canvas& canvas, const YAxis& y, std::size_t panel, double theory);
// The title of the page, and under it what made the runs partial, if anything.
void DrawTitle(Canvas& canvas, const std::string& title, const std::string& partial);
// Legend entries along the top: each a sample drawn at (x, y) and its text.
void DrawLegend(Canvas& canvas,
    const std::vector<std::pair<std::string, std::function<void(double, double)>>>& entries);

// A page drawn by `draw`, as the bytes of an SVG or a PNG file.
std::string PictureBytes(bool svg, const std::function<void(Canvas&)>& draw);

} // namespace plot
