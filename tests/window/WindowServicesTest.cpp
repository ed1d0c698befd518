// SPDX-License-Identifier: GPL-3.0-or-later
// The window-system layer: captions and label texts, the re-entrant event
// pump, the message box and the end of the program.

#include "WindowServices.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// Tests of the WindowServices functions against real widgets. Work is queued first, as posted
// calls or zero timers, and runs when PumpEvents or the loop inside ShowMessage handles events;
// the results are checked after the call returns. Since ShowMessage blocks, whatever inspects and
// closes its box must be scheduled before the call.
class WindowServicesTest : public QObject
{
    Q_OBJECT

private slots:
    void labelTextIsOnScreenAfterAPump();
    void pumpRunsPendingEventsAndReturns();
    void pumpIsReentrant();
    void messageBoxHasOkOnlyNoIconAndTheApplicationTitle();
    void messageBoxBlocksTheWindowUntilClosed();
    void endProgramRunsTheSubstitutedAction();
};

void WindowServicesTest::labelTextIsOnScreenAfterAPump()
{
    QLabel label(QStringLiteral("paused"));
    label.resize(113, 17);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    // The grab of the old text is what the last check compares with: a changed text() alone would
    // not prove that the label paints the new one.
    const QImage before = label.grab().toImage();
    WindowServices::SetLabelText(label, QStringLiteral("running continuously"));
    WindowServices::PumpEvents();
    QCOMPARE(label.text(), QStringLiteral("running continuously"));
    QVERIFY(label.grab().toImage() != before);
}

void WindowServicesTest::pumpRunsPendingEventsAndReturns()
{
    QPushButton button(QStringLiteral("Pause"));
    int clicks = 0;
    connect(&button, &QPushButton::clicked, [&clicks] { ++clicks; });
    // Queued calls wait for the event loop, so the count is still 0 until the pump runs and then 2
    // after a single pump.
    QMetaObject::invokeMethod(&button, &QPushButton::click, Qt::QueuedConnection);
    QMetaObject::invokeMethod(&button, &QPushButton::click, Qt::QueuedConnection);
    QCOMPARE(clicks, 0);
    WindowServices::PumpEvents();
    QCOMPARE(clicks, 2);
    WindowServices::PumpEvents(); // nothing pending: returns at once
    QCOMPARE(clicks, 2);
}

void WindowServicesTest::pumpIsReentrant()
{
    // A handler run by the pump pumps again, to a depth of five, and every
    // level sees the events posted by the level above it.
    QObject target;
    int deepest = 0;
    int depth = 0;
    // The handler posts itself by name and captures the locals by reference, so all posted copies
    // must have run before this function returns. Depth 1 posts and pumps, which runs depth 2
    // inside it, and so on; depth 5 posts nothing, and the nested pumps then return one by one.
    std::function<void()> handler = [&] {
        ++depth;
        deepest = std::max(deepest, depth);
        if (depth < 5) {
            QMetaObject::invokeMethod(&target, handler, Qt::QueuedConnection);
            WindowServices::PumpEvents();
        }
        --depth;
    };
    QMetaObject::invokeMethod(&target, handler, Qt::QueuedConnection);
    WindowServices::PumpEvents();
    QCOMPARE(deepest, 5);
    // Back at 0 only if every nested level has returned.
    QCOMPARE(depth, 0);
}

void WindowServicesTest::messageBoxHasOkOnlyNoIconAndTheApplicationTitle()
{
    QWidget owner;
    owner.show();
    QString title;
    QString text;
    int buttons = 0;
    QMessageBox::StandardButtons standardButtons;
    // Starts as a value the test does not expect, so NoIcon can only have been read from the box.
    QMessageBox::Icon icon = QMessageBox::Critical;
    bool modal = false;
    // Fires inside the box's own event loop, while ShowMessage is still on the stack.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        modal = box->isModal();
        buttons = static_cast<int>(box->buttons().size());
        standardButtons = box->standardButtons();
        // Closes the box; without this click ShowMessage would not return and the test would hang.
        box->button(QMessageBox::Ok)->click();
    });
    WindowServices::ShowMessage(&owner, QStringLiteral("The total population generated."));
    QCOMPARE(text, QStringLiteral("The total population generated."));
    QCOMPARE(title, QGuiApplication::applicationDisplayName());
    // With no display name set, Qt uses the application name, by default that of the executable,
    // so renaming the test program breaks this check.
    QCOMPARE(title, QStringLiteral("window_services_tests"));
    QCOMPARE(icon, QMessageBox::NoIcon);
    QCOMPARE(buttons, 1);
    QCOMPARE(standardButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(modal);
}

void WindowServicesTest::messageBoxBlocksTheWindowUntilClosed()
{
    QWidget owner;
    QPushButton* button = new QPushButton(QStringLiteral("Pause"), &owner);
    int clicks = 0;
    connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    // Stays false if the timer's lambda never runs or leaves early at its QVERIFY, which returns
    // from the lambda only.
    bool closedFirst = false;
    QTimer::singleShot(0, [&] {
        // A click as the window system delivers it, which the box blocks.
        QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {},
            button->mapTo(&owner, button->rect().center()));
        QWidget* box = QApplication::activeModalWidget();
        QVERIFY(box != nullptr);
        // Read while the box is still open: the click just sent must not have reached the button.
        closedFirst = clicks == 0;
        box->close();
    });
    WindowServices::ShowMessage(&owner, QStringLiteral("text"));
    QVERIFY(closedFirst);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    // The same click reaches the button once the box is gone.
    QTest::mouseClick(
        owner.windowHandle(), Qt::LeftButton, {}, button->mapTo(&owner, button->rect().center()));
    // Exactly 1 also shows that the blocked click was discarded and not delivered late.
    QCOMPARE(clicks, 1);
}

void WindowServicesTest::endProgramRunsTheSubstitutedAction()
{
    int ends = 0;
    // Counting in place of ending keeps the test process alive and lets EndProgram return, so it
    // can be called twice.
    WindowServices::SetEndProgramAction([&ends] { ++ends; });
    WindowServices::EndProgram();
    WindowServices::EndProgram();
    QCOMPARE(ends, 2);
    // The action refers to the local counter and must be dropped before that goes out of scope.
    WindowServices::SetEndProgramAction(nullptr);
}

QTEST_MAIN(WindowServicesTest)
#include "WindowServicesTest.moc"
