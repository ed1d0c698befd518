// SPDX-License-Identifier: GPL-3.0-or-later
// The population warning on a real X server (run under Xvfb by
// warning-box-under-xvfb.sh): what the server shows of the message box, read
// back from the screen, holds the box's text, pixel for pixel as the box
// renders itself, and holds it from the moment the box appears.

#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <QtEndian>
#include <atomic>
#include <chrono>
#include <thread>

#include "RunTestSupport.h"

// Last: Xlib's macros (Above, None, Bool, ...) clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace runtest;

namespace {

// Watches the X server from a connection of its own and reads the screen
// (the root window) where the first window mapped after it started lies, at
// the moment the server reports the map: the server is grabbed at once, so
// that the program has drawn nothing in the window since, and what is read
// is what the server itself put on the screen when it mapped it.
class FirstSight
{
public:
    FirstSight()
    {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr)
            return;
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
        XSync(display_, False);
        thread_ = std::thread([this] { Watch(); });
    }
    ~FirstSight()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (display_ != nullptr)
            XCloseDisplay(display_);
    }
    FirstSight(const FirstSight&) = delete;
    FirstSight& operator=(const FirstSight&) = delete;

    // The screen where the window lay when it was mapped, once seen, and
    // where on the screen that was.
    QImage Seen()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        return seen_;
    }
    QPoint Where() const { return where_; }

private:
    void Watch()
    {
        while (!stop_) {
            if (XPending(display_) == 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == MapNotify && event.xmap.override_redirect == False) {
                Read(event.xmap.window);
                return;
            }
        }
    }

    void Read(Window window)
    {
        XGrabServer(display_);
        XWindowAttributes at {};
        if (XGetWindowAttributes(display_, window, &at) != 0 && at.width > 1 && at.height > 1) {
            XImage* image = XGetImage(display_, DefaultRootWindow(display_), at.x, at.y,
                static_cast<unsigned>(at.width), static_cast<unsigned>(at.height), AllPlanes,
                ZPixmap);
            if (image != nullptr) {
                where_ = QPoint(at.x, at.y);
                seen_ = QImage(at.width, at.height, QImage::Format_RGB32);
                for (int y = 0; y < at.height; ++y)
                    for (int x = 0; x < at.width; ++x)
                        seen_.setPixel(x, y, 0xFF000000U | (XGetPixel(image, x, y) & 0xFFFFFFU));
                XDestroyImage(image);
            }
        }
        XUngrabServer(display_);
        XFlush(display_);
    }

    Display* display_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_ {false};
    QImage seen_;
    QPoint where_;
};

// Shows the population warning in a running window and hands the box to
// `look` on every poll once it is on the screen; `look` returns true when it
// has seen enough, and the box is then closed and the window quit.
void OnWarningBox(Fixture& f, const std::function<bool(QMessageBox&)>& look)
{
    ZELcalculationform& form = *f.form;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Once the run is going (its start resets the counts), the next
        // tick shows the warning.
        if (box == nullptr && form.RunLoopDepth() > 0)
            form.Stats.vOrigPopulationTotal = 2000000001;
        if (box == nullptr || box->windowHandle() == nullptr || !box->windowHandle()->isExposed()
            || !look(*box))
            return;
        poll.stop();
        box->button(QMessageBox::Ok)->click();
        QTimer::singleShot(0, form.cmdQuit, &QPushButton::click);
    });
    poll.start();
    form.cmdRun->click();
}

// The screen as `xwd -root` saves it (an XWD file: a header of 32-bit
// big-endian fields, the colour table, then the rows of pixels), or a null
// image when it is not such a file.
QImage ScreenshotFromXwd(const QByteArray& file)
{
    const auto field = [&](int i) {
        return qFromBigEndian<quint32>(file.constData() + static_cast<qsizetype>(4 * i));
    };
    if (file.size() < 100)
        return {};
    const qsizetype start = qsizetype(field(0)) + qsizetype(field(19)) * 12;
    const int width = static_cast<int>(field(4)), height = static_cast<int>(field(5));
    const int bytes = static_cast<int>(field(11)) / 8, rowBytes = static_cast<int>(field(12));
    const bool lsbFirst = field(7) == 0;
    if (bytes < 3 || file.size() < start + qsizetype(rowBytes) * height)
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const auto* row
            = reinterpret_cast<const uchar*>(file.constData() + start) + qsizetype(y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            const uchar* p = row + qsizetype(x) * bytes;
            const uchar* rgb = lsbFirst ? p : p + bytes - 3;
            image.setPixel(
                x, y, lsbFirst ? qRgb(rgb[2], rgb[1], rgb[0]) : qRgb(rgb[0], rgb[1], rgb[2]));
        }
    }
    return image;
}

// How many of the dark pixels of the box's text, as the box renders
// itself, `screen` shows where the box lies; and how many there are.
std::pair<int, int> TextShown(
    const QImage& own, const QRect& textArea, const QImage& screen, const QPoint& place)
{
    int text = 0, shown = 0;
    for (int y = textArea.top(); y <= textArea.bottom(); ++y) {
        for (int x = textArea.left(); x <= textArea.right(); ++x) {
            if (qGray(own.pixel(x, y)) >= 128)
                continue;
            ++text;
            shown += screen.pixel(place + QPoint(x, y)) == own.pixel(x, y) ? 1 : 0;
        }
    }
    return {shown, text};
}

} // namespace

class WarningBoxScreenTest : public QObject
{
    Q_OBJECT

private slots:
    void screenShowsTheWarningsText();
    void theTextIsOnTheScreenTheMomentTheBoxAppears();
    void aScreenshotOfTheRootWindowShowsTheText();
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

// The server's picture of the box as it maps it holds the box's text: a box
// that the program paints only later, or never until it is moved, shows the
// user nothing to read however well it renders itself.
void WarningBoxScreenTest::theTextIsOnTheScreenTheMomentTheBoxAppears()
{
    Fixture f(4);
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    FirstSight sight;
    QImage own;
    QRect textArea;
    QPoint place;
    OnWarningBox(f, [&](QMessageBox& box) {
        own = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
        place = box.mapToGlobal(QPoint(0, 0));
        if (const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            textArea = QRect(label->mapTo(&box, QPoint(0, 0)), label->size());
        return true;
    });
    const QImage seen = sight.Seen();

    QVERIFY(!own.isNull());
    QVERIFY(!textArea.isEmpty());
    QCOMPARE(seen.size(), own.size());
    // Mapped where it stays, over the window, not moved there afterwards.
    QCOMPARE(sight.Where(), place);
    QVERIFY(f.form->geometry().contains(place));
    // The dark pixels of the text as the box renders it, and how many of them
    // the screen showed at the first sight of the box.
    int text = 0, shown = 0;
    for (int y = textArea.top(); y <= textArea.bottom(); ++y) {
        for (int x = textArea.left(); x <= textArea.right(); ++x) {
            if (qGray(own.pixel(x, y)) >= 128)
                continue;
            ++text;
            shown += seen.pixel(x, y) == own.pixel(x, y) ? 1 : 0;
        }
    }
    qInfo("text of %d dark pixels, %d of them on the screen as the box appeared", text, shown);
    QVERIFY(text > 300);
    QCOMPARE(shown, text);
}

// What a screenshot tool saves of the screen as the box appears holds the
// box's text: xwd reads the screen window by window, and a box read through
// the window it covers would be saved black.
void WarningBoxScreenTest::aScreenshotOfTheRootWindowShowsTheText()
{
    Fixture f(4);
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    QImage own, screen;
    QRect textArea;
    QPoint place;
    QString problem;
    OnWarningBox(f, [&](QMessageBox& box) {
        own = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
        place = box.mapToGlobal(QPoint(0, 0));
        if (const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            textArea = QRect(label->mapTo(&box, QPoint(0, 0)), label->size());
        QProcess xwd;
        xwd.start(QStringLiteral("xwd"), {QStringLiteral("-root"), QStringLiteral("-silent")});
        if (!xwd.waitForFinished(20000) || xwd.exitCode() != 0)
            problem = QStringLiteral("xwd -root failed: ") + xwd.errorString();
        screen = ScreenshotFromXwd(xwd.readAllStandardOutput());
        return true;
    });

    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(!screen.isNull());
    QVERIFY(!textArea.isEmpty());
    QVERIFY(screen.rect().contains(QRect(place, own.size())));
    const auto [shown, text] = TextShown(own, textArea, screen, place);
    qInfo("text of %d dark pixels, %d of them in xwd's screenshot", text, shown);
    QVERIFY(text > 300);
    QCOMPARE(shown, text);
}

QTEST_MAIN(WarningBoxScreenTest)
#include "WarningBoxScreenTest.moc"
