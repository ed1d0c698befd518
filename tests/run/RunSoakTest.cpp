// SPDX-License-Identifier: GPL-3.0-or-later
// Thousands of random clicks over many generations, each checked against the
// run controls' state table.

#include <QTest>
#include <random>
#include <set>

#include "RunTestSupport.h"

using namespace runtest;

// Clicks the run controls at random and compares the window with the state table's next state. The
// script has no steps, so the poll callback does the work: it draws a button, looks up the
// expected state, clicks and checks. A group view's start and a warning can't be checked on the
// spot; each leaves its expected state in a shared variable for a later poll, 0 meaning that none
// is due.
class RunSoakTest : public QObject
{
    Q_OBJECT

private slots:
    void randomClicksFollowTheStateTable();
};

void RunSoakTest::randomClicksFollowTheStateTable()
{
    constexpr int Clicks = 4000;
    Fixture f(17);
    ZELcalculationform& form = *f.form;
    Script script(f);
    std::mt19937 rng(20240611);
    std::set<int> visited;
    int clicks = 0;
    int helpClicks = 0;
    int warnings = 0;
    int generations = 0;
    // Starts at 1 for the run that the Step click after the set-up begins.
    int runStarts = 1;
    int gap = 0;
    Tick lastT = 0;
    bool forced = false; // population pushed past the limit, warning not yet seen
    int groupViewExpected = 0; // state a group view start must show, checked inside it
    int warningExpected = 0;
    double warningWaitStart = 0.0;

    auto check = [&](int expected, const QString& what) {
        const int now = StateOf(form);
        if (now != expected)
            script.Fail(QStringLiteral("%1: state %2 %3, table says %4")
                            .arg(what)
                            .arg(now)
                            .arg(Describe(form))
                            .arg(expected));
    };

    script.onWarning = [&](QMessageBox&) {
        const int s = StateOf(form);
        // The table gives 0 where no warning may come, as in state 6; from state 2 it gives 6.
        warningExpected = StateTable()[s].next[WarningCol];
        if (warningExpected == 0)
            script.Fail(QStringLiteral("warning in state %1").arg(s));
        warningWaitStart = form.StartTime;
        form.Stats.vOrigPopulationTotal = 0;
        forced = false;
        ++warnings;
    };

    script.beforeClick = [&](Button b) {
        // The group view's start, at the moment it is dispatched.
        const int before = StateOf(form);
        // Read at dispatch, because the run may have moved on since the click was queued. At tick
        // 0 the view must leave the state as it was; later, state 3 for example leads to 8.
        groupViewExpected = form.t == 0 ? before : StateTable()[before].next[GroupsCol];
        Q_UNUSED(b);
    };

    script.onPoll = [&] {
        if (script.ClicksInFlight() > 0)
            return;
        const int s = StateOf(form);
        visited.insert(s);
        if (s == 0)
            script.Fail(QStringLiteral("no state of the table: %1").arg(Describe(form)));
        if (form.RunLoopDepth() != 1 || form.GroupViewDepth() > 1)
            script.Fail(QStringLiteral("depths %1, %2")
                            .arg(form.RunLoopDepth())
                            .arg(form.GroupViewDepth()));
        // A fall from tick 590 or later to below 10 counts as a new generation, so restarts from
        // earlier ticks are not counted.
        if (lastT >= 590 && form.t < 10)
            ++generations;
        lastT = form.t;
        if (groupViewExpected != 0) {
            check(groupViewExpected, "group view");
            groupViewExpected = 0;
        }
        // The poll that closes the box still runs inside it. A changed StartTime shows that the
        // run has gone on to a new wait, where the resulting state can be read.
        if (warningExpected != 0 && form.StartTime != warningWaitStart) {
            check(warningExpected, "warning");
            warningExpected = 0;
        }
        if (warningExpected != 0 || form.Terminated)
            return;
        // Stepping the count past Clicks makes Quit happen once and stops further clicks.
        if (clicks == Clicks) {
            ++clicks;
            form.cmdQuit->click();
            return;
        }
        // A gap of 3 skips three polls and lets the fourth through.
        if (clicks > Clicks || gap-- > 0)
            return;
        gap = std::uniform_int_distribution<int>(0, 400)(rng);

        const int draw = std::uniform_int_distribution<int>(0, 99)(rng);
        if (draw < 5 && !forced) {
            form.Stats.vOrigPopulationTotal = 2000000001;
            forced = true;
            return;
        }
        // Run gets only the draw 5, or 0 to 5 while a warning is pending, since each restart puts
        // the tick back to 0.
        Button b = draw < 6 ? Button::Run
            : draw < 35     ? Button::Step
            : draw < 62     ? Button::Pause
            : draw < 85     ? Button::Groups
                            : Button::Help;
        // Taken before the click, which may change it; Pause and Help leave the state alone until
        // the run has advanced.
        const bool advanced = RunHasAdvanced(form);
        const bool startsGroupView
            = b == Button::Groups && form.cmdNGroups->text() == "Noetic Groups";
        if (startsGroupView && forced)
            b = Button::Pause; // a held-up click could land in the warning box's loop
        const int before = StateOf(form);
        int expected = 0;
        switch (b) {
        case Button::Run:
            expected = StateTable()[before].next[RunCol];
            break;
        case Button::Step:
            expected = StateTable()[before].next[StepCol];
            break;
        case Button::Pause:
            expected = advanced ? StateTable()[before].next[PauseCol] : before;
            break;
        case Button::Groups:
            expected
                = startsGroupView && form.t == 0 ? before : StateTable()[before].next[GroupsCol];
            break;
        case Button::Help:
            expected = advanced ? StateTable()[before].next[HelpCol] : before;
            break;
        case Button::Quit:
            break;
        }
        ++clicks;
        if (b == Button::Help)
            ++helpClicks;
        if (b == Button::Run) {
            ++runStarts;
            forced = false; // the run start resets the statistics
        }
        // The button is tested again because a pending warning may have turned it into Pause.
        if (startsGroupView && b == Button::Groups && form.t != 0) {
            // The group view holds above this poll: check it from inside.
            script.ClickNow(b);
            return;
        }
        ButtonOf(form, b)->click();
        check(expected, QStringLiteral("click %1 from state %2").arg(int(b)).arg(before));
    };
    script.Start();
    // Returns only once the run has ended, so the checks below see the final counts.
    form.cmdStep->click();

    QVERIFY2(script.failures.isEmpty(), qPrintable(script.failures.join('\n')));
    QCOMPARE(f.endCalls, 1);
    QCOMPARE(f.help.Count(HELP_CONTEXT), helpClicks);
    QCOMPARE(f.help.OtherThanTopic10(), QString());
    QVERIFY(clicks > Clicks);
    qInfo("%d clicks, %d run starts, %d warnings, %d generations, %zu states", clicks, runStarts,
        warnings, generations, visited.size());
    QVERIFY2(generations >= 10, "the soak did not cover many generations");
    // State 1 is left out: this first click leaves it before any poll, and no other row leads
    // back.
    for (int s = 2; s <= 16; ++s)
        QVERIFY2(visited.count(s) == 1, qPrintable(QStringLiteral("state %1 never seen").arg(s)));
}

QTEST_MAIN(RunSoakTest)
#include "RunSoakTest.moc"
