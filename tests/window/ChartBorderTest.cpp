// SPDX-License-Identifier: GPL-3.0-or-later
// The chart's sunken border at the scale factor ctest sets (QT_SCALE_FACTOR 1,
// 1.5 and 2): from each edge inwards its device pixels read the outer colour,
// then the inner one, then the chart's background, and nothing else.

#include <QtTest>
#include <cmath>

#include "TimelineBox.h"

namespace {

// Runs of one colour each, from a point of the edge inwards: the colour and
// how many device pixels it covers.
using Runs = QList<QPair<QRgb, int>>;

Runs RunsInwards(const QImage& image, QPoint from, QPoint step, int count)
{
    Runs runs;
    for (int i = 0; i < count; ++i, from += step) {
        const QRgb pixel = image.pixel(from) & 0xFFFFFFu;
        if (!runs.isEmpty() && runs.back().first == pixel)
            ++runs.back().second;
        else
            runs.append({pixel, 1});
    }
    return runs;
}

} // namespace

class ChartBorderTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void borderFillsItsWidthInItsTwoColours_data();
    void borderFillsItsWidthInItsTwoColours();

private:
    TimelineBox box_;
    QImage shot_;
};

void ChartBorderTest::initTestCase()
{
    box_.resize(TimelineBox::OuterSize);
    box_.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box_));
    shot_ = box_.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shot_.devicePixelRatio(), box_.devicePixelRatioF());
}

void ChartBorderTest::borderFillsItsWidthInItsTwoColours_data()
{
    QTest::addColumn<int>("side"); // 0 top, 1 left, 2 bottom, 3 right
    QTest::addColumn<double>("along"); // where along the side, 0 to 1
    QTest::addColumn<int>("outer");
    QTest::addColumn<int>("inner");
    const char* const names[] = {"top", "left", "bottom", "right"};
    for (int side = 0; side < 4; ++side) {
        const bool lit = side >= 2;
        for (const double along : {0.1, 0.5, 0.9})
            QTest::addRow("%s at %g", names[side], along)
                << side << along << int(lit ? QPalette::Light : QPalette::Dark)
                << int(lit ? QPalette::Midlight : QPalette::Shadow);
    }
}

void ChartBorderTest::borderFillsItsWidthInItsTwoColours()
{
    QFETCH(int, side);
    QFETCH(double, along);
    QFETCH(int, outer);
    QFETCH(int, inner);

    const int width = shot_.width();
    const int height = shot_.height();
    // The border's width in device pixels: where the chart's picture starts.
    const int band
        = static_cast<int>(std::lround(TimelineBox::BorderWidth * box_.devicePixelRatioF()));
    const int x = static_cast<int>(along * width);
    const int y = static_cast<int>(along * height);
    const QPoint starts[] = {{x, 0}, {0, y}, {x, height - 1}, {width - 1, y}};
    const QPoint steps[] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    const Runs runs = RunsInwards(shot_, starts[side], steps[side], band + 1);

    const auto colour = [this](int role) {
        return box_.palette().color(QPalette::ColorRole(role)).rgb() & 0xFFFFFFu;
    };
    QCOMPARE(runs.size(), 3);
    QCOMPARE(runs[0].first, colour(outer));
    QCOMPARE(runs[1].first, colour(inner));
    QCOMPARE(runs[2].first, qRgb(1, 48, 48) & 0xFFFFFFu);
    QCOMPARE(runs[2].second, 1);
}

QTEST_MAIN(ChartBorderTest)
#include "ChartBorderTest.moc"
