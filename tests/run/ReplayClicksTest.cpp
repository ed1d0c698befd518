// SPDX-License-Identifier: GPL-3.0-or-later
// Clicks while a replayed run's earlier generations are run at full speed:
// none is lost, each is shown held, and the run then begins as they asked.

#include <QTest>

#include "RunTestSupport.h"

using namespace runtest;

Q_DECLARE_METATYPE(Button)

namespace {

constexpr std::uint64_t ReplaySeed = 2024;

} // namespace

class ReplayClicksTest : public QObject
{
    Q_OBJECT

private slots:
    void clicksOnTheWayAreTakenByTheRun_data();
    void clicksOnTheWayAreTakenByTheRun();
};

void ReplayClicksTest::clicksOnTheWayAreTakenByTheRun_data()
{
    QTest::addColumn<Button>("start");
    QTest::addColumn<QList<Button>>("onTheWay");
    QTest::addColumn<QList<Button>>("heldDown");
    QTest::addColumn<int>("state"); // of the run once it has begun

    using B = Button;
    QTest::newRow("a stepped start takes the continuous one's place")
        << B::Run << QList<B> {B::Step} << QList<B> {B::Step} << 3;
    QTest::newRow("and a continuous one the stepped one's")
        << B::Step << QList<B> {B::Run} << QList<B> {B::Run} << 2;
    QTest::newRow("pause holds the run as it begins")
        << B::Run << QList<B> {B::Pause} << QList<B> {B::Run, B::Pause} << 5;
    QTest::newRow("a second pause takes the first back")
        << B::Run << QList<B> {B::Pause, B::Pause} << QList<B> {B::Run} << 2;
    QTest::newRow("a stepped start paused")
        << B::Run << QList<B> {B::Pause, B::Step} << QList<B> {B::Step, B::Pause} << 7;
    QTest::newRow("the group view once the run has a tick to show")
        << B::Run << QList<B> {B::Groups} << QList<B> {B::Run, B::Groups} << 6;
}

// A run start, Pause and Noetic Groups clicked while the fast model works
// its way to a far generation are none of them lost: each stays held down
// until the run begins, and the run then begins as they asked.
void ReplayClicksTest::clicksOnTheWayAreTakenByTheRun()
{
    QFETCH(Button, start);
    QFETCH(QList<Button>, onTheWay);
    QFETCH(QList<Button>, heldDown);
    QFETCH(int, state);
    const std::int64_t generation = 200 * ZELcalculationform::FastForwardPortion + 1;

    Fixture f(ReplaySeed);
    ZELcalculationform& form = *f.form;
    form.SetRunOrigin({ReplaySeed, generation});
    Script script(f);
    script.When([&] { return ProgressShown(form) >= 0; }, [] {});
    for (const Button b : onTheWay)
        script.Click(b);
    QList<Button> down;
    bool stillOnTheWay = false;
    script.Then([&] {
        stillOnTheWay = ProgressShown(form) >= 0;
        for (const Button b : {Button::Run, Button::Step, Button::Pause, Button::Groups})
            if (ButtonOf(form, b)->isDown())
                down << b;
    });
    int begun = 0;
    bool releasedWhenBegun = false;
    script.When(
        [&] { return form.RunLoopDepth() > 0 && (state != 6 || form.GroupViewDepth() > 0); },
        [&] {
            begun = StateOf(form);
            releasedWhenBegun = !form.cmdRun->isDown() && !form.cmdStep->isDown()
                && !form.cmdPause->isDown() && !form.cmdNGroups->isDown();
        });
    script.Click(Button::Quit);
    script.Start();
    ButtonOf(form, start)->click();

    QVERIFY2(script.failures.isEmpty(), qPrintable(script.failures.join('\n')));
    QVERIFY(stillOnTheWay);
    QCOMPARE(down, heldDown);
    QVERIFY2(begun == state, qPrintable(QStringLiteral("state %1").arg(begun)));
    QVERIFY(releasedWhenBegun);
}

QTEST_MAIN(ReplayClicksTest)
#include "ReplayClicksTest.moc"
