// SPDX-License-Identifier: GPL-3.0-or-later
// The window as a screen reader reads it through Qt's accessibility
// interfaces: every control, the status, the event count and the three
// ratios have names and values, the values follow the labels, and the chart
// says what it shows.

#include <QAccessible>
#include <QTest>

#include "RunTestSupport.h"

using namespace runtest;

namespace {

QAccessibleInterface* Interface(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

} // namespace

class AccessibilityTest : public QObject
{
    Q_OBJECT

private slots:
    void everyControlHasANameAndAValue_data();
    void everyControlHasANameAndAValue();
    void valuesAndTheChartFollowTheRun();
};

void AccessibilityTest::everyControlHasANameAndAValue_data()
{
    QTest::addColumn<QString>("control"); // the control's member name
    QTest::addColumn<int>("role"); // -1: any
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("description"); // "": any text but none

    const int button = QAccessible::Button;
    const int text = QAccessible::StaticText;
    QTest::newRow("run") << "cmdRun" << button << "Start Continuous Run"
                         << ""
                         << "";
    QTest::newRow("step") << "cmdStep" << button << "Start Stepped Run"
                          << ""
                          << "";
    QTest::newRow("pause") << "cmdPause" << button << "Pause"
                           << ""
                           << "";
    QTest::newRow("groups") << "cmdNGroups" << button << "Noetic Groups"
                            << ""
                            << "";
    QTest::newRow("help") << "cmdHelp" << button << "Help"
                          << ""
                          << "Opens the help";
    QTest::newRow("quit") << "cmdQuit" << button << "Quit"
                          << ""
                          << "Ends the program";
    QTest::newRow("status") << "lblStatus" << text << "status"
                            << "paused"
                            << "";
    QTest::newRow("events") << "lblNumEvents" << text << "events"
                            << "0"
                            << "";
    QTest::newRow("merged") << "MergedRatio" << text << "merged : unitary passages"
                            << "0.000"
                            << "( theoretically 3:1 )";
    QTest::newRow("ex nihilo") << "ExNihiloRatio" << text << "ex nihilo : other passages"
                               << "0.000"
                               << "( theoretically 1:1 )";
    QTest::newRow("reduction") << "ReductionPercentage" << text << "noetic reduction per gen. (%)"
                               << "00.00"
                               << "( theoretically 50% )";
    QTest::newRow("chart") << "timelineBox" << -1 << "timeline chart"
                           << ""
                           << "empty: no run has started";
}

void AccessibilityTest::everyControlHasANameAndAValue()
{
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, description);

    Fixture f;
    const std::map<QString, QWidget*> controls {{"cmdRun", f.form->cmdRun},
        {"cmdStep", f.form->cmdStep}, {"cmdPause", f.form->cmdPause},
        {"cmdNGroups", f.form->cmdNGroups}, {"cmdHelp", f.form->cmdHelp},
        {"cmdQuit", f.form->cmdQuit}, {"lblStatus", f.form->lblStatus},
        {"lblNumEvents", f.form->lblNumEvents}, {"MergedRatio", f.form->MergedRatio},
        {"ExNihiloRatio", f.form->ExNihiloRatio},
        {"ReductionPercentage", f.form->ReductionPercentage}, {"timelineBox", f.form->timelineBox}};
    QAccessibleInterface* iface = Interface(controls.at(control));
    QVERIFY(iface != nullptr && iface->isValid());
    if (role >= 0)
        QCOMPARE(int(iface->role()), role);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(iface->text(QAccessible::Value), value);
    if (description.isEmpty())
        QVERIFY(!iface->text(QAccessible::Description).isEmpty());
    else
        QCOMPARE(iface->text(QAccessible::Description), description);
    // Reachable from the window, as a screen reader walks it.
    QVERIFY(Interface(f.form.get())->indexOfChild(iface) >= 0);
}

// A stepped run held at its first event and then in the group view: the
// buttons are named by their new captions, every value label's value is its
// text, and the chart describes the tick drawn, the events so far and the
// timelines living.
void AccessibilityTest::valuesAndTheChartFollowTheRun()
{
    Fixture f(SeedWithFirstEventAfter(3));
    ZELcalculationform& form = *f.form;
    Script script(f);
    QStringList seen;
    QString chartAtHold, chartInGroups;
    Tick heldAt = -1;
    qsizetype living = -1;
    const auto look = [&] {
        for (QLabel* label : {form.lblStatus, form.lblNumEvents, form.MergedRatio,
                 form.ExNihiloRatio, form.ReductionPercentage}) {
            seen << Interface(label)->text(QAccessible::Value) + "|" + label->text();
        }
    };
    script.When([&] { return Holding(form); },
        [&] {
            look();
            heldAt = form.t;
            living = std::count_if(form.Calc->LBirth.begin(), form.Calc->LBirth.end(),
                [](Tick birth) { return birth != EMPTY; });
            chartAtHold = Interface(form.timelineBox)->text(QAccessible::Description);
            seen << Interface(form.cmdRun)->text(QAccessible::Name);
        });
    script.Click(Button::Groups);
    script.When([&] { return form.GroupViewDepth() > 0; },
        [&] {
            look();
            chartInGroups = Interface(form.timelineBox)->text(QAccessible::Description);
        });
    script.Click(Button::Quit);
    script.Start();
    form.cmdStep->click();

    QVERIFY2(script.failures.isEmpty(), qPrintable(script.failures.join('\n')));
    QCOMPARE(seen.size(), 11);
    for (const QString& line : seen.mid(0, 5) + seen.mid(6)) {
        const QStringList parts = line.split('|');
        QVERIFY2(parts[0] == parts[1], qPrintable(line));
    }
    QCOMPARE(seen[1].split('|')[1], QStringLiteral("1")); // one event so far
    QCOMPARE(seen[5], QStringLiteral("Restart Continuous Run"));
    QCOMPARE(seen[6].split('|')[0], QStringLiteral("paused"));
    // The hold comes at the start of the tick after the event's.
    QCOMPARE(chartAtHold,
        QStringLiteral("tick %1 of the generation: 1 event so far, %2 living")
            .arg(heldAt - 1)
            .arg(living == 1 ? QStringLiteral("1 timeline")
                             : QStringLiteral("%1 timelines").arg(living)));
    QVERIFY2(chartInGroups.contains(QStringLiteral("in the colours of the noetic groups")),
        qPrintable(chartInGroups));
}

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
