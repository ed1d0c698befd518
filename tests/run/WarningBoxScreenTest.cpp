// SPDX-License-Identifier: GPL-3.0-or-later
// The population warning on a real X server (run under Xvfb by
// warning-box-under-xvfb.sh): what the server shows of the message box, read
// back from the screen, holds the box's text, pixel for pixel as the box
// renders itself.

#include <QElapsedTimer>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "RunTestSupport.h"

using namespace runtest;

class WarningBoxScreenTest : public QObject
{
    Q_OBJECT

private slots:
    void screenShowsTheWarningsText();
};

void WarningBoxScreenTest::screenShowsTheWarningsText()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    Fixture f(4);
    ZELcalculationform& form = *f.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QImage own, shown;
    QString text;
    QElapsedTimer exposedFor;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Once the run is going (its start resets the counts), the next
        // tick shows the warning.
        if (box == nullptr && form.RunLoopDepth() > 0)
            form.Stats.vOrigPopulationTotal = 2000000001;
        if (box == nullptr || box->windowHandle() == nullptr || !box->windowHandle()->isExposed())
            return;
        if (!exposedFor.isValid())
            exposedFor.start();
        own = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The server's own pixels where the box lies on the screen.
        const QRect area(box->mapToGlobal(QPoint(0, 0)), box->size());
        shown = box->screen()
                    ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                    .toImage()
                    .convertToFormat(QImage::Format_RGB32);
        // Until the screen shows the box's picture, or, on a loaded machine,
        // the server has had a few seconds to show it.
        if (shown != own && exposedFor.elapsed() < 5000)
            return;
        poll.stop();
        text = box->text();
        box->button(QMessageBox::Ok)->click();
        QTimer::singleShot(0, form.cmdQuit, &QPushButton::click);
    });
    poll.start();
    form.cmdRun->click();

    QVERIFY2(text.startsWith(QStringLiteral("The total population generated")), qPrintable(text));
    QVERIFY(!own.isNull());
    QCOMPARE(shown.size(), own.size());
    // The box's own picture: its background and, apart from it, the pixels
    // of its text and its button. Every one of them must be on the screen.
    const QRgb background = own.pixel(1, own.height() / 2);
    int drawn = 0, missing = 0, black = 0;
    for (int y = 0; y < own.height(); ++y) {
        for (int x = 0; x < own.width(); ++x) {
            const QRgb pixel = own.pixel(x, y);
            missing += shown.pixel(x, y) != pixel ? 1 : 0;
            drawn += pixel != background ? 1 : 0;
            black += qGray(shown.pixel(x, y)) < 16 ? 1 : 0;
        }
    }
    qInfo("box %dx%d: %d pixels of text and button, %d differ on the screen, %d black", own.width(),
        own.height(), drawn, missing, black);
    QVERIFY(drawn > 500);
    QCOMPARE(missing, 0);
    QVERIFY(black < own.width() * own.height() / 10);
}

QTEST_MAIN(WarningBoxScreenTest)
#include "WarningBoxScreenTest.moc"
