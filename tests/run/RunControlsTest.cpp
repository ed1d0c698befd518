// SPDX-License-Identifier: GPL-3.0-or-later
// The run controls' state machine, stepped runs, holds and the population
// warning, on whole runs with a clock that advances by itself.

#include <QLocale>
#include <QTest>

#include "RunTestSupport.h"

using namespace runtest;

namespace {

// A route move: a button click or the population warning.
enum class Move { Run, Step, Pause, Groups, Help, Warning };

Column ColumnOf(Move m)
{
    switch (m) {
    case Move::Run:
        return RunCol;
    case Move::Step:
        return StepCol;
    case Move::Pause:
        return PauseCol;
    case Move::Groups:
        return GroupsCol;
    case Move::Help:
        return HelpCol;
    case Move::Warning:
        return WarningCol;
    }
    return RunCol;
}

Button ButtonFor(Move m)
{
    switch (m) {
    case Move::Run:
        return Button::Run;
    case Move::Step:
        return Button::Step;
    case Move::Pause:
        return Button::Pause;
    case Move::Groups:
        return Button::Groups;
    case Move::Help:
        return Button::Help;
    case Move::Warning:
        break;
    }
    return Button::Quit;
}

const char* NameOf(Move m)
{
    static const char* const names[] = {"Run", "Step", "Pause", "Groups", "Help", "Warning"};
    return names[static_cast<int>(m)];
}

// How each state is reached from the start, by the table's own transitions.
const std::vector<Move>& RouteTo(int state)
{
    using M = Move;
    static const std::vector<std::vector<Move>> routes {
        {},
        {},
        {M::Run},
        {M::Step},
        {M::Run, M::Step},
        {M::Run, M::Pause},
        {M::Run, M::Groups},
        {M::Step, M::Pause},
        {M::Step, M::Groups},
        {M::Step, M::Groups, M::Help},
        {M::Step, M::Warning},
        {M::Step, M::Warning, M::Groups},
        {M::Step, M::Warning, M::Groups, M::Pause},
        {M::Step, M::Warning, M::Groups, M::Groups},
        {M::Step, M::Warning, M::Groups, M::Warning},
        {M::Step, M::Warning, M::Groups, M::Pause, M::Pause},
        {M::Step, M::Warning, M::Groups, M::Groups, M::Help},
    };
    return routes[state];
}

constexpr std::int32_t PastTheLimit = 2000000001;

const QString WarningText = QStringLiteral(
    "The total population generated has exceeded two billion. The maximum possible value for "
    "long integers is 2,147,483,647.  For this reason is recommended that you restart or quit "
    "the application.");

} // namespace

Q_DECLARE_METATYPE(std::vector<Move>)

class RunControlsTest : public QObject
{
    Q_OBJECT

private slots:
    void stateTable_data();
    void stateTable();
    void ratioText_data();
    void ratioText();
    void steppedRunHoldsAfterEachEvent();
    void stepClickSetsTheNextEventAfterIt();
    void releaseTakesEffectAtTheEndOfTheHalfSecondWait_data();
    void releaseTakesEffectAtTheEndOfTheHalfSecondWait();
    void waitsLastTheirLength_data();
    void waitsLastTheirLength();
    void populationWarningPastTwoBillion();
};

void RunControlsTest::stateTable_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<std::vector<Move>>("route");
    QTest::addColumn<int>("move");
    QTest::addColumn<int>("expected");
    for (int s = 1; s <= 16; ++s) {
        for (Move m :
            {Move::Run, Move::Step, Move::Pause, Move::Groups, Move::Help, Move::Warning}) {
            const int expected = StateTable()[s].next[ColumnOf(m)];
            if (expected == 0)
                continue;
            QTest::addRow("state %d, %s", s, NameOf(m))
                << s << RouteTo(s) << static_cast<int>(m) << expected;
        }
    }
}

// Every state of the table, reached by its route, and each click (and the
// warning, where it can come) leading to the state that the table gives,
// checked on all captions, the status and both flags after every move.
void RunControlsTest::stateTable()
{
    QFETCH(int, state);
    QFETCH(std::vector<Move>, route);
    QFETCH(int, move);
    QFETCH(int, expected);
    const auto tested = static_cast<Move>(move);

    static const std::uint64_t seed = SeedWithFirstEventAfter(20);
    Fixture f(seed);
    ZELcalculationform& form = *f.form;
    QCOMPARE(StateOf(form), 1);

    if (route.empty()) {
        if (tested == Move::Run || tested == Move::Step) {
            Script script(f);
            script.Then([&] {
                if (StateOf(form) != expected)
                    script.Fail(QStringLiteral("after %1: %2").arg(NameOf(tested), Describe(form)));
            });
            script.Click(Button::Quit);
            script.Start();
            ButtonOf(form, ButtonFor(tested))->click();
            QVERIFY2(script.failures.isEmpty(), qPrintable(script.failures.join('\n')));
            QCOMPARE(f.endCalls, 1);
        } else {
            ButtonOf(form, ButtonFor(tested))->click();
            QCOMPARE(StateOf(form), expected);
            QCOMPARE(form.RunLoopDepth(), 0);
        }
        QCOMPARE(f.help.Count(HELP_CONTEXT), tested == Move::Help ? 1 : 0);
        QCOMPARE(f.help.OtherThanTopic10(), QString());
        return;
    }

    Script script(f);
    std::vector<Move> moves(route.begin() + 1, route.end());
    moves.push_back(tested);
    int current = StateTable()[1].next[ColumnOf(route.front())];
    int helpClicks = 0;
    script.onWarning = [&](QMessageBox&) {
        // One warning per forced crossing of the limit.
        form.Stats.vOrigPopulationTotal = 0;
    };
    script.Then([&, started = current] {
        if (StateOf(form) != started)
            script.Fail(QStringLiteral("after the start: %1").arg(Describe(form)));
    });
    // The warning is tested at the start of a tick, before the hold: it comes
    // after a pause only when the statistics cross the limit in the tick's
    // wait in which the pause was clicked. So the crossing is forced right
    // after the click that precedes a warning, from inside that wait.
    bool forceAfterClick = false;
    qsizetype warningsExpected = 0;
    script.afterClick = [&](Button) {
        if (forceAfterClick)
            form.Stats.vOrigPopulationTotal = PastTheLimit;
        forceAfterClick = false;
    };
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const Move m = moves[i];
        const bool warningNext = i + 1 < moves.size() && moves[i + 1] == Move::Warning;
        const int next = StateTable()[current].next[ColumnOf(m)];
        // The table assumes a run that has advanced, and t != 0 for Groups; a
        // running run is clicked inside a tick's wait.
        auto ready = [&form] {
            return RunHasAdvanced(form) && form.t != 0 && (form.Paused || InTickWait(form));
        };
        if (m == Move::Warning) {
            ++warningsExpected;
            if (i == 0) {
                script.When(ready, [&] { form.Stats.vOrigPopulationTotal = PastTheLimit; });
            }
            script.When(
                [&, n = warningsExpected] {
                    return script.warningTexts.size() == n && Holding(form) && form.Paused;
                },
                [] {});
        } else {
            if (m == Move::Help)
                ++helpClicks;
            script.When(ready, [&script, &forceAfterClick, m, warningNext] {
                forceAfterClick = warningNext;
                script.ClickNow(ButtonFor(m));
            });
        }
        script.Then([&, m, next] {
            if (StateOf(form) != next)
                script.Fail(QStringLiteral("%1 gave %2, not state %3")
                                .arg(NameOf(m), Describe(form))
                                .arg(next));
        });
        current = next;
    }
    script.Click(Button::Quit);
    script.Start();
    ButtonOf(form, ButtonFor(route.front()))->click();

    QVERIFY2(script.failures.isEmpty(), qPrintable(script.failures.join('\n')));
    QCOMPARE(current, expected);
    QCOMPARE(f.endCalls, 1);
    QCOMPARE(form.RunLoopDepth(), 0);
    QCOMPARE(f.help.Count(HELP_CONTEXT), helpClicks);
    QCOMPARE(f.help.OtherThanTopic10(), QString());
    for (const QString& text : script.warningTexts)
        QCOMPARE(text, WarningText);
    Q_UNUSED(state);
}

void RunControlsTest::ratioText_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0F << 3 << "- - -";
    QTest::newRow("negative zero") << -0.0F << 2 << "- - -";
    QTest::newRow("three") << 3.0F << 3 << "3.000";
    QTest::newRow("half") << 0.5F << 3 << "0.500";
    QTest::newRow("hundreds") << 123.4F << 3 << "123.400";
    QTest::newRow("percent") << 33.333F << 2 << "33.33";
    QTest::newRow("rounds up") << 2.0006F << 3 << "2.001";
    QTest::newRow("rounds up to a new digit") << 99.996F << 2 << "100.00";
    QTest::newRow("small non-zero") << 0.0004F << 3 << "0.000";
    QTest::newRow("no group separator") << 12345.5F << 2 << "12345.50";
}

// Ratios under "###0.000" and "###0.00", with '.' even where the user's
// locale writes a comma.
void RunControlsTest::ratioText()
{
    QFETCH(float, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString shown = ZELcalculationform::RatioText(value, decimals);
    QLocale::setDefault(before);
    QCOMPARE(shown, text);
}

// A stepped start holds first at the start of the tick after the first
// event, with "1" shown and the event drawn; each Next Event releases
// exactly one more event, and the status keeps "running stepped".
void RunControlsTest::steppedRunHoldsAfterEachEvent()
{
    const std::uint64_t seed = 7;
    const Tick firstEvent = FirstEventTick(seed);
    Fixture f(seed);
    ZELcalculationform& form = *f.form;
    Script script(f);
    script.onPoll = [&] {
        if (form.Stepped && form.Stats.vNumEventsTotal > form.StepTarget + 1)
            script.Fail(QStringLiteral("ran past the step target at t = %1").arg(form.t));
    };
    auto heldAtEvent
        = [&] { return Holding(form) && form.Stats.vNumEventsTotal == form.StepTarget + 1; };
    script.When(heldAtEvent, [&] {
        if (form.t != firstEvent + 1)
            script.Fail(
                QStringLiteral("first hold at t = %1, event at %2").arg(form.t).arg(firstEvent));
        if (form.Stats.vNumEventsTotal != 1 || form.lblNumEvents->text() != "1")
            script.Fail("first hold does not show 1 event");
        if (ChartIsBlank(form))
            script.Fail("the first event is not drawn");
        if (StateOf(form) != 3)
            script.Fail(QStringLiteral("first hold in %1").arg(Describe(form)));
    });
    auto lastHold = std::make_shared<Tick>(0);
    for (int i = 0; i < 12; ++i) {
        const std::int32_t events = i + 1;
        script.Then([&, lastHold] {
            *lastHold = form.t;
            script.ClickNow(Button::Step);
        });
        script.When(heldAtEvent, [&, events, lastHold] {
            const bool newGeneration = form.t <= *lastHold;
            if (form.Stats.vNumEventsTotal != events + 1
                || form.lblNumEvents->text() != QString::number(events + 1))
                script.Fail(QStringLiteral("hold %1 shows %2 events")
                                .arg(i)
                                .arg(form.lblNumEvents->text()));
            if (!newGeneration && form.t != 0
                && std::find(form.Calc->Birth.begin(), form.Calc->Birth.end(), form.t - 1)
                    == form.Calc->Birth.end())
                script.Fail(QStringLiteral("hold at t = %1 is not after an event").arg(form.t));
            if (StateOf(form) != 4)
                script.Fail(QStringLiteral("hold %1 in %2").arg(i).arg(Describe(form)));
        });
    }
    script.Click(Button::Quit);
    script.Start();
    form.cmdStep->click();
    QVERIFY2(script.failures.isEmpty(), qPrintable(script.failures.join('\n')));
    QVERIFY(script.Finished());
}

// Step in a continuous run holds at the next event after the click; a Next
// Event while the run is still between events keeps that target.
void RunControlsTest::stepClickSetsTheNextEventAfterIt()
{
    Fixture f(3);
    ZELcalculationform& form = *f.form;
    Script script(f);
    auto clickedAt = std::make_shared<std::int32_t>(0);
    auto heldAtEvent
        = [&] { return Holding(form) && form.Stats.vNumEventsTotal == form.StepTarget + 1; };
    auto expectHoldAfter = [&, clickedAt](const char* what) {
        script.When(heldAtEvent, [&, clickedAt, what] {
            if (form.Stats.vNumEventsTotal != *clickedAt + 1)
                script.Fail(QStringLiteral("%1: held at %2 events, clicked at %3")
                                .arg(what)
                                .arg(form.Stats.vNumEventsTotal)
                                .arg(*clickedAt));
        });
    };
    // A Step late in a continuous run: the target is the count at the click.
    script.When([&] { return form.Stats.vNumEventsTotal >= 9; },
        [&, clickedAt] {
            *clickedAt = form.Stats.vNumEventsTotal;
            script.ClickNow(Button::Step);
        });
    expectHoldAfter("step in a continuous run");
    // Back to continuous, on for a while, then Step again.
    script.Click(Button::Pause);
    script.When([&, clickedAt] { return form.Stats.vNumEventsTotal >= *clickedAt + 8; },
        [&, clickedAt] {
            *clickedAt = form.Stats.vNumEventsTotal;
            script.ClickNow(Button::Step);
        });
    expectHoldAfter("second step");
    // Release, then click again between events.
    script.Then([&, clickedAt] {
        *clickedAt = form.Stats.vNumEventsTotal;
        script.ClickNow(Button::Step);
    });
    auto releasedAt = std::make_shared<Tick>(0);
    script.When([&] { return !Holding(form); }, [&, releasedAt] { *releasedAt = form.t; });
    script.When(
        [&, releasedAt, clickedAt] {
            return !Holding(form) && form.t != *releasedAt
                && form.Stats.vNumEventsTotal == *clickedAt;
        },
        [&] { script.ClickNow(Button::Step); });
    expectHoldAfter("Next Event between events");
    script.Click(Button::Quit);
    script.Start();
    form.cmdRun->click();
    QVERIFY2(script.failures.isEmpty(), qPrintable(script.failures.join('\n')));
    QVERIFY(script.Finished());
}

void RunControlsTest::releaseTakesEffectAtTheEndOfTheHalfSecondWait_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("hold");
    QTest::addColumn<int>("release");
    QTest::addColumn<int>("released");
    QTest::newRow("pause, resume")
        << int(Button::Run) << int(Button::Pause) << int(Button::Pause) << 2;
    QTest::newRow("help, resume") << int(Button::Run) << int(Button::Help) << int(Button::Pause)
                                  << 2;
    QTest::newRow("group view, resume")
        << int(Button::Run) << int(Button::Groups) << int(Button::Groups) << 2;
    QTest::newRow("group view, pause button")
        << int(Button::Run) << int(Button::Groups) << int(Button::Pause) << 2;
    QTest::newRow("stepped pause, resume")
        << int(Button::Step) << int(Button::Pause) << int(Button::Pause) << 3;
    QTest::newRow("stepped group view, step")
        << int(Button::Step) << int(Button::Groups) << int(Button::Step) << 4;
}

// A release during a hold: the wait in progress runs to its end, then the
// tick goes on at once.
void RunControlsTest::releaseTakesEffectAtTheEndOfTheHalfSecondWait()
{
    QFETCH(int, start);
    QFETCH(int, hold);
    QFETCH(int, release);
    QFETCH(int, released);
    const double step = 0.001;
    Fixture f(SeedWithFirstEventAfter(20), step);
    ZELcalculationform& form = *f.form;
    Script script(f);
    auto waitStart = std::make_shared<double>(0.0);
    auto waitLength = std::make_shared<double>(0.0);
    // The tick that runs next: the group view stops the run inside a tick's
    // wait, after that tick, a hold before its tick.
    auto heldTick = std::make_shared<Tick>(0);
    script.When([&] { return form.t >= 5; }, [&] { script.ClickNow(Button(hold)); });
    // Well inside a half-second wait of the hold.
    script.When([&] { return Holding(form) && f.clock.Peek() > form.StartTime + 0.2; },
        [&, waitStart, waitLength, heldTick] {
            *waitStart = form.StartTime;
            *waitLength = form.PauseTime;
            *heldTick = form.t + (form.GroupViewDepth() == 1 ? 1 : 0);
            script.ClickNow(Button(release));
        });
    script.Then([&] {
        if (StateOf(form) != released)
            script.Fail(QStringLiteral("release gave %1").arg(Describe(form)));
    });
    // Until the tick's own wait begins: still the same hold wait, same tick.
    script.When([&] { return !Holding(form); },
        [&, waitStart, waitLength, heldTick] {
            const double tickWaitStart = form.StartTime;
            if (tickWaitStart < *waitStart + *waitLength)
                script.Fail(QStringLiteral("tick ran %1 s into the hold wait")
                                .arg(tickWaitStart - *waitStart));
            if (tickWaitStart > *waitStart + *waitLength + 20 * step)
                script.Fail(QStringLiteral("tick came %1 s after the end of the hold wait")
                                .arg(tickWaitStart - *waitStart - *waitLength));
            if (form.t != *heldTick)
                script.Fail(QStringLiteral("held at %1, went on at %2").arg(*heldTick).arg(form.t));
            if (form.GroupViewDepth() != 0)
                script.Fail("the group view is still holding");
        });
    script.Click(Button::Quit);
    script.Start();
    ButtonOf(form, Button(start))->click();
    QVERIFY2(script.failures.isEmpty(), qPrintable(script.failures.join('\n')));
    QVERIFY(script.Finished());
}

// Every wait lasts its length on the run loop's clock: a tick's wait 5 ms,
// each wait of a hold and of the group view half a second.
void RunControlsTest::waitsLastTheirLength_data()
{
    QTest::addColumn<int>("hold"); // the button that holds the run; Quit: none
    QTest::addColumn<double>("seconds");
    QTest::newRow("tick") << int(Button::Quit) << 0.005;
    QTest::newRow("pause") << int(Button::Pause) << 0.5;
    QTest::newRow("group view") << int(Button::Groups) << 0.5;
}

void RunControlsTest::waitsLastTheirLength()
{
    QFETCH(int, hold);
    QFETCH(double, seconds);
    const double step = 0.0001;
    Fixture f(1, step);
    ZELcalculationform& form = *f.form;
    Script script(f);
    const bool holds = Button(hold) != Button::Quit;
    // The starts of the latest waits in a row of the kind under test.
    std::vector<double> starts;
    double lastStart = -1.0;
    script.onPoll = [&] {
        if (form.StartTime == lastStart)
            return;
        lastStart = form.StartTime;
        if (form.Paused == holds)
            starts.push_back(form.StartTime);
        else
            starts.clear();
    };
    if (holds)
        script.When([&] { return form.t >= 5; }, [&] { script.ClickNow(Button(hold)); });
    script.When([&] { return starts.size() >= 4; }, [&] { script.ClickNow(Button::Quit); });
    script.Start();
    form.cmdRun->click();
    QVERIFY2(script.failures.isEmpty(), qPrintable(script.failures.join('\n')));
    QVERIFY(script.Finished());
    // A wait ends at the first reading of the clock at or past its end; the
    // next one starts at the reading after.
    for (std::size_t k = 1; k < starts.size(); ++k) {
        const double length = starts[k] - starts[k - 1];
        QVERIFY2(length >= seconds && length <= seconds + 3 * step,
            qPrintable(QStringLiteral("wait %1 lasted %2 s").arg(k).arg(length)));
    }
}

// The warning comes with the statistics past 2,000,000,000, never at it;
// it holds the run with the captions of the table and comes back before each
// further tick.
void RunControlsTest::populationWarningPastTwoBillion()
{
    Fixture f(5);
    ZELcalculationform& form = *f.form;
    Script script(f);
    auto ticksAtLimit = std::make_shared<int>(0);
    auto lastTick = std::make_shared<Tick>(-1);
    auto atLimit = std::make_shared<bool>(false);
    std::vector<Tick> warnedAt;
    script.onPoll = [&, ticksAtLimit, lastTick, atLimit] {
        if (*atLimit) {
            form.Stats.vOrigPopulationTotal = 2000000000;
            if (form.t != *lastTick)
                ++*ticksAtLimit;
        }
        *lastTick = form.t;
    };
    script.onWarning = [&](QMessageBox&) { warnedAt.push_back(form.t); };
    script.When([&] { return form.t >= 3; }, [atLimit] { *atLimit = true; });
    // Exactly at the limit through the end of a generation and into the next.
    script.When([ticksAtLimit] { return *ticksAtLimit >= 700; },
        [&, atLimit] {
            *atLimit = false;
            if (!script.warningTexts.isEmpty())
                script.Fail("warning at 2,000,000,000");
            if (form.t >= 590)
                script.Fail("too close to the end of the generation for the next checks");
            form.Stats.vOrigPopulationTotal = 2000000001;
        });
    for (int i = 1; i <= 3; ++i) {
        script.When([&, i] { return script.warningTexts.size() == i && Holding(form); },
            [&, i] {
                if (StateOf(form) != 6)
                    script.Fail(QStringLiteral("after warning %1: %2").arg(i).arg(Describe(form)));
                if (warnedAt.back() != form.t)
                    script.Fail("a tick ran between the warning and the hold");
                if (i > 1 && warnedAt[i - 1] != warnedAt[i - 2] + 1)
                    script.Fail("the warning did not come back at the next tick");
            });
        // Released, the tick runs and the next one starts with the warning.
        script.Click(Button::Pause);
    }
    script.When([&] { return script.warningTexts.size() == 4; },
        [&] { form.Stats.vOrigPopulationTotal = 0; });
    script.Click(Button::Quit);
    script.Start();
    form.cmdRun->click();
    QVERIFY2(script.failures.isEmpty(), qPrintable(script.failures.join('\n')));
    QVERIFY(script.Finished());
    QCOMPARE(script.warningTexts.size(), 4);
    for (const QString& text : script.warningTexts)
        QCOMPARE(text, WarningText);
}

QTEST_MAIN(RunControlsTest)
#include "RunControlsTest.moc"
