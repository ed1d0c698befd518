// SPDX-License-Identifier: GPL-3.0-or-later
// The chart on a screen at QT_SCALE_FACTOR=1.5 (set for this test by ctest):
// what the widget paints is the device-pixel chart, pixel for pixel, with
// its rows evenly spaced, and the pointer finds the rows where they are shown.

#include <QtTest>

#include "EngineRun.h"
#include "TimelineBox.h"

class ChartScaleTest : public QObject
{
    Q_OBJECT

private slots:
    void paintsEvenRowsDevicePixelForDevicePixel();
};

void ChartScaleTest::paintsEvenRowsDevicePixelForDevicePixel()
{
    TimelineBox box;
    box.resize(TimelineBox::OuterSize);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QCOMPARE(box.devicePixelRatioF(), 1.5);
    QVERIFY(box.Scaled() != nullptr);

    // Half a generation as the window draws it.
    SeededRandom random(17);
    EngineRun run(random, box);
    run.SetUpGeneration();
    for (Tick t = 0; t <= 300; ++t) {
        run.EvaluateTick(t);
        run.Engine().UpdateTimeline(t);
    }
    const ScaledChart& chart = *box.Scaled();

    const QImage shot = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shot.devicePixelRatio(), 1.5);
    const int offset = 3; // the 2-pixel border, in device pixels
    const int height = std::min(chart.Height(), shot.height() - 2 * offset);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(shot.constScanLine(y + offset));
        for (int x = 0; x < chart.Width(); ++x)
            QVERIFY2(row[x + offset] == chart.PixelAt(x, y),
                qPrintable(QStringLiteral("device pixel %1, %2").arg(x).arg(y)));
    }

    // Down the column of tick 300 on screen: the living timelines' dots lie
    // on rows 7 device pixels apart, each 1 pixel thick.
    const int column = offset + chart.DeviceX(13 + 300);
    const std::uint32_t white = ChartRaster::ToPixel(White);
    int living = 0;
    for (int slot = 0; slot < NumTimelines; ++slot) {
        const int y = offset + chart.DeviceY(3) + 7 * slot;
        const bool alive = run.Engine().LBirth[slot] != EMPTY;
        const auto pixel = [&](int dy) {
            return reinterpret_cast<const std::uint32_t*>(shot.constScanLine(y + dy))[column];
        };
        QCOMPARE(pixel(0) == white, alive);
        QVERIFY(pixel(1) != white && pixel(-1) != white);
        living += alive ? 1 : 0;
    }
    QVERIFY(living > 5);

    // The pointer over row 49 as shown finds row 49 of the chart.
    const double deviceY = offset + chart.DeviceY(3 + 5 * 49) + 0.5;
    const QPointF point = box.ChartPoint(QPointF(100.0, deviceY / 1.5));
    QCOMPARE(static_cast<int>(std::floor(point.y())), 3 + 5 * 49);
}

QTEST_MAIN(ChartScaleTest)
#include "ChartScaleTest.moc"
