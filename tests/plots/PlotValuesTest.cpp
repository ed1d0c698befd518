// SPDX-License-Identifier: GPL-3.0-or-later
// The plots drawn from values a study should never give: infinities, NaN and
// huge numbers among the samples and the points finish and give a picture of
// the whole page, as PNG and as SVG.
#include <QByteArray>
#include <QImage>
#include <QSvgRenderer>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

#include "OffscreenGui.h"
#include "Plot.h"
#include "PlotCanvas.h"
#include "Ratios.h"

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct OddValue
{
    const char* name;
    double value;
};

const OddValue Cases[] = {{"inf", Inf}, {"minus_inf", -Inf}, {"nan", NaN}, {"huge", 1e300},
    {"minus_huge", -1e300}, {"largest_float", std::numeric_limits<float>::max()}};

class OddValues : public ::testing::TestWithParam<OddValue>
{
public:
    static void SetUpTestSuite()
    {
        gui_ = std::make_unique<OffscreenGui>([](const char*) {});
    }
    static void TearDownTestSuite() { gui_.reset(); }

private:
    static inline std::unique_ptr<OffscreenGui> gui_;
};

RunStatistics WithRatios(double value)
{
    RunStatistics s {};
    for (const Ratio& ratio : Ratios) {
        s.*ratio.guard = 1;
        s.*ratio.value = static_cast<float>(value);
    }
    return s;
}

// Three runs over 40 generations near the theory, the odd value in every
// ratio of the first run at generations 5 and 40 and of the second at 20.
void AddRunsWith(Convergence& c, double odd)
{
    for (std::uint64_t run = 0; run < 3; ++run) {
        std::vector<Sample> samples;
        for (std::int64_t g = 1; g <= 40; ++g) {
            const bool isOdd = (run == 0 && (g == 5 || g == 40)) || (run == 1 && g == 20);
            samples.push_back({g, WithRatios(isOdd ? odd : 2.0 + 0.1 * static_cast<double>(run))});
        }
        c.Add(run, std::move(samples));
    }
}

// Points whose means, intervals and swept values hold the odd value.
std::vector<SweepPoint> SweepWith(double odd)
{
    std::vector<SweepPoint> points;
    for (const double value : {100.0, 200.0, odd, 400.0}) {
        SweepPoint p {value, {}};
        for (Interval& i : p.ratios)
            i = Interval {4, 3.0, true, 0.5, 2.5, 3.5, false, 0.0, 0.0};
        points.push_back(p);
    }
    points[1].ratios = {Interval {4, odd, true, 0.5, odd, odd, false, 0.0, 0.0},
        Interval {4, 3.0, true, odd, 3.0 - odd, 3.0 + odd, false, 0.0, 0.0},
        Interval {1, odd, false, 0.0, 0.0, 0.0, false, 0.0, 0.0}};
    return points;
}

void ExpectWholePage(const std::string& png, const std::string& svg)
{
    QImage image;
    ASSERT_TRUE(image.loadFromData(QByteArray::fromStdString(png), "PNG"));
    EXPECT_EQ(image.size(), QSize(plot::Width, plot::Height));
    QSvgRenderer renderer(QByteArray::fromStdString(svg));
    ASSERT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.viewBox(), QRect(0, 0, plot::Width, plot::Height));
    // The nonsense does not take the place of the drawing: the page stays a
    // few hundred kilobytes at most.
    EXPECT_LT(svg.size(), 1'000'000U);
}

TEST_P(OddValues, ConvergencePlotIsDrawn)
{
    Convergence c(3);
    AddRunsWith(c, GetParam().value);
    const PlotInfo info {"odd values", ""};
    ExpectWholePage(ConvergencePlotBytes(false, info, c), ConvergencePlotBytes(true, info, c));
}

TEST_P(OddValues, SweepPlotIsDrawn)
{
    const std::vector<SweepPoint> points = SweepWith(GetParam().value);
    const PlotInfo info {"odd values", ""};
    ExpectWholePage(
        SweepPlotBytes(false, info, "ticks", points), SweepPlotBytes(true, info, "ticks", points));
}

INSTANTIATE_TEST_SUITE_P(Values, OddValues, ::testing::ValuesIn(Cases),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
