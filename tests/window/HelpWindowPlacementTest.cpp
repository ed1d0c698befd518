// SPDX-License-Identifier: GPL-3.0-or-later
// The help viewer finds its owner window by the handle in the request and
// opens beside it; once the user has moved it, it stays where it is.

#include <QTextBrowser>
#include <QtTest>

#include "HelpEngine.h"
#include "HelpViewer.h"

class HelpWindowPlacementTest : public QObject
{
    Q_OBJECT

private slots:
    void opensBesideTheOwnerNamedByItsHandle();
};

void HelpWindowPlacementTest::opensBesideTheOwnerNamedByItsHandle()
{
    QWidget owner;
    owner.setGeometry(20, 30, 200, 150);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    const auto handle = static_cast<std::int32_t>(static_cast<std::uint32_t>(owner.winId()));

    HelpViewer viewer;
    QVERIFY(viewer.WinHelp(handle, QStringLiteral(ZELCALC_HELP_FILE), HELP_CONTEXT, 10));
    QTextBrowser* window = viewer.Window();
    QVERIFY(window != nullptr);
    const QRect frame = window->frameGeometry();
    QCOMPARE(frame.topLeft(),
        QPoint(owner.frameGeometry().right() + 1 + 8, owner.frameGeometry().top()));
    QVERIFY(!frame.intersects(owner.frameGeometry()));

    window->move(400, 10);
    QVERIFY(viewer.WinHelp(handle, QStringLiteral(ZELCALC_HELP_FILE), HELP_CONTEXT, 20));
    QCOMPARE(window->pos(), QPoint(400, 10));
    viewer.WinHelp(handle, QStringLiteral(ZELCALC_HELP_FILE), HELP_QUIT, 0);
}

QTEST_MAIN(HelpWindowPlacementTest)
#include "HelpWindowPlacementTest.moc"
