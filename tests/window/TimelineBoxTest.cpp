// SPDX-License-Identifier: GPL-3.0-or-later
// The chart surface: what is drawn through it is exactly what the engine's
// ChartRaster draws, and that is what the screen shows.

#include "TimelineBox.h"

#include <QtTest>

#include "ChartRaster.h"
#include "ZELcalculations.h"

namespace {

// Tests that draw through a TimelineBox and compare what reaches the screen with a ChartRaster
// given the same segments. QtTest runs init and cleanup around each test and data row, so every
// case starts with a new shown window and an undrawn box. ScreenShows does the comparison from a
// grab of the widget and reports the first differing pixel. The remaining tests cover the border,
// clearing, drawing by ZELcalculations and repainting after the window was hidden.
struct Segment
{
    float x1, y1, x2, y2;
    Colour colour;
};

} // namespace

// Lets QtTest carry segments in a data column. The macro specialises a Qt template and has to
// stand at global scope, so the anonymous namespace is closed before it and reopened after.
Q_DECLARE_METATYPE(Segment)

namespace {

// Compares the box's drawing area on screen with a raster, pixel by pixel.
bool ScreenShows(TimelineBox& box, const ChartRaster& raster, QString& difference)
{
    // RGB32 pixels read back with alpha 0xFF, so they can be compared whole with raster values
    // such as 0xFF013030.
    const QImage image = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Raster pixel 0,0 lies at the top left inside the frame, not at the corner of the widget.
    const QPoint origin = box.contentsRect().topLeft();
    for (int y = 0; y < ChartRaster::Height; ++y)
        for (int x = 0; x < ChartRaster::Width; ++x) {
            const QRgb shown = image.pixel(origin.x() + x, origin.y() + y);
            if (shown != raster.PixelAt(x, y)) {
                difference = QStringLiteral("pixel %1,%2 shows %3, raster holds %4")
                                 .arg(x)
                                 .arg(y)
                                 .arg(shown, 8, 16)
                                 .arg(raster.PixelAt(x, y), 8, 16);
                return false;
            }
        }
    return true;
}

} // namespace

class TimelineBoxTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void drawsExactlyTheRasterPixels_data();
    void drawsExactlyTheRasterPixels();
    void borderStaysWhenLinesRunOff();
    void clearRestoresBackground();
    void engineDrawsThroughTheBox();
    void pictureSurvivesHiding();

private:
    TimelineBox* box_ = nullptr;
    QWidget* window_ = nullptr;
};

void TimelineBoxTest::init()
{
    window_ = new QWidget;
    window_->resize(640, 280);
    box_ = new TimelineBox(window_);
    box_->setGeometry(QRect(QPoint(0, 0), TimelineBox::OuterSize));
    window_->show();
    // A grab is only meaningful once the window system has exposed the window.
    QVERIFY(QTest::qWaitForWindowExposed(window_));
}

void TimelineBoxTest::cleanup()
{
    // The box goes with its parent window, so it must not be deleted separately; the next init
    // sets both pointers again.
    delete window_;
}

void TimelineBoxTest::drawsExactlyTheRasterPixels_data()
{
    QTest::addColumn<QList<Segment>>("segments");
    const Colour red = MakeColour(255, 0, 0);
    const Colour mark = MakeColour(60, 150, 200);
    QTest::newRow("dot") << QList<Segment> {{13, 3, 13, 4, White}};
    QTest::newRow("progress mark clipped at the bottom")
        << QList<Segment> {{612, 258, 612, 262, mark}};
    // List order is drawing order: both red lines end at 80,48 and the white dot drawn last has to
    // cover that pixel.
    QTest::newRow("passage lines meeting at the newborn")
        << QList<Segment> {{20, 8, 80, 48, red}, {40, 243, 80, 48, red}, {80, 48, 80, 49, White}};
    QTest::newRow("line from a negative death tick") << QList<Segment> {{-40, 100, 50, 23, red}};
    QTest::newRow("steep and shallow, all directions")
        << QList<Segment> {{600, 10, 5, 250, MakeColour(1, 2, 3)},
               {5, 10, 600, 11, MakeColour(200, 100, 50)}, {300, 260, 301, 0, MakeColour(9, 9, 9)}};
    // The lines share x 150 to 200 on row 100, where the later white must win.
    QTest::newRow("overdrawn in another colour")
        << QList<Segment> {{100, 100, 200, 100, red}, {150, 100, 250, 100, White}};
    // The fractions lie on both sides of one half, so box and raster must turn them into the same
    // pixels.
    QTest::newRow("fractional coordinates") << QList<Segment> {{10.4F, 20.6F, 70.5F, 30.49F, red}};
}

void TimelineBoxTest::drawsExactlyTheRasterPixels()
{
    QFETCH(QList<Segment>, segments);
    ChartRaster expected;
    for (const Segment& s : segments) {
        box_->DrawSegment(s.x1, s.y1, s.x2, s.y2, s.colour);
        expected.DrawSegment(s.x1, s.y1, s.x2, s.y2, s.colour);
    }
    // The box's own raster is checked before the screen, which tells a wrong drawing from a wrong
    // painting of a right one.
    QVERIFY(std::equal(expected.Pixels(),
        expected.Pixels() + ChartRaster::Width * ChartRaster::Height, box_->Raster().Pixels()));
    QString difference;
    QVERIFY2(ScreenShows(*box_, expected, difference), qPrintable(difference));
}

void TimelineBoxTest::borderStaysWhenLinesRunOff()
{
    // Taken before any line is drawn, as the reference for every pixel outside the contents area.
    const QImage before = box_->grab().toImage();
    const Colour red = MakeColour(255, 0, 0);
    box_->DrawSegment(-50, -50, 700, 320, red);
    box_->DrawSegment(-10, 130, 900, 130, red);
    box_->DrawSegment(300, -20, 300, 400, red);
    const QImage after = box_->grab().toImage();
    const QRect area = box_->contentsRect();
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (!area.contains(x, y))
                QCOMPARE(after.pixel(x, y), before.pixel(x, y));
    // The mask drops the alpha byte. The vertical line at x 300 starts at y -20 and must still
    // colour the top row: lines are cut at the edge, not dropped. The next check does the same for
    // the left column with the line at y 130.
    QCOMPARE(after.pixel(area.left() + 300, area.top()) & 0xFFFFFFu, 0xFF0000u);
    QCOMPARE(after.pixel(area.left(), area.top() + 130) & 0xFFFFFFu, 0xFF0000u);
}

void TimelineBoxTest::clearRestoresBackground()
{
    box_->DrawSegment(0, 0, 615, 260, White);
    box_->Clear();
    const ChartRaster empty;
    QString difference;
    QVERIFY2(ScreenShows(*box_, empty, difference), qPrintable(difference));
    // A literal colour, because the comparison above would also pass if box and raster shared a
    // wrong background.
    QCOMPARE(empty.PixelAt(0, 0), 0xFF013030u);
}

void TimelineBoxTest::engineDrawsThroughTheBox()
{
    SeededRandom random(7);
    ZELcalculations calc(random, *box_);
    // The line's ends and colour are set directly, so DrawLine runs without a simulation step and
    // its result is known beforehand.
    calc.X1 = 13;
    calc.Y1 = 3;
    calc.X2 = 113;
    calc.Y2 = 53.0F;
    calc.LineColor = MakeColour(255, 0, 0);
    calc.DrawLine();
    ChartRaster expected;
    expected.DrawSegment(13, 3, 113, 53, MakeColour(255, 0, 0));
    QString difference;
    QVERIFY2(ScreenShows(*box_, expected, difference), qPrintable(difference));
    calc.ClearTimeline();
    QVERIFY2(ScreenShows(*box_, ChartRaster(), difference), qPrintable(difference));
}

void TimelineBoxTest::pictureSurvivesHiding()
{
    ChartRaster expected;
    box_->DrawSegment(13, 3, 400, 200, White);
    expected.DrawSegment(13, 3, 400, 200, White);
    // Nothing is drawn after this point, so the box has to repaint the line from what it kept
    // itself.
    window_->hide();
    window_->showMinimized();
    window_->showNormal();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    QString difference;
    QVERIFY2(ScreenShows(*box_, expected, difference), qPrintable(difference));
}

QTEST_MAIN(TimelineBoxTest)
#include "TimelineBoxTest.moc"
