// SPDX-License-Identifier: GPL-3.0-or-later
// What the window shows during a run, held at chosen ticks and compared with
// the engine driven without a window on the same seed: the chart as it is on
// screen and the event counter and ratio labels; and what a run start resets.

#include <QElapsedTimer>
#include <QScreen>
#include <QTest>
#include <cstdio>
#include <string>
#include <utility>

#include "EngineRun.h"
#include "RunTestSupport.h"

using namespace runtest;

namespace {

// The engine on the window's seed without a window, drawing on a raster of
// its own: where the window's run should stand.
class ReferenceRun
{
public:
    explicit ReferenceRun(std::uint64_t seed) : random_(seed), run_(random_, raster_) { }

    // Evaluates and draws every tick up to and including tick `last` of
    // generation `generation` (counted from 1); with `last` -1 the generation
    // is only set up.
    void AdvanceTo(int generation, Tick last)
    {
        while (generation_ < generation || (generation_ == generation && next_ <= last)) {
            if (next_ == TicksPerGeneration) {
                run_.SetUpGeneration();
                ++generation_;
                next_ = 0;
                continue;
            }
            run_.EvaluateTick(next_);
            run_.Engine().UpdateTimeline(next_);
            ++next_;
        }
    }
    // Where a run held at the start of tick t of `generation` stands.
    void AdvanceToHoldAt(int generation, Tick t) { AdvanceTo(generation, t - 1); }
    void ShowGroups(Tick t) { run_.Engine().DisplayNoeticGroups(t); }

    const ChartRaster& Raster() const { return raster_; }
    const RunStatistics& Statistics() const { return run_.Statistics(); }
    const ZELcalculations& Engine() const { return run_.Engine(); }

private:
    SeededRandom random_;
    ChartRaster raster_;
    EngineRun run_;
    int generation_ = 0;
    Tick next_ = TicksPerGeneration;
};

QImage ImageOf(const ChartRaster& raster)
{
    return QImage(reinterpret_cast<const uchar*>(raster.Pixels()), ChartRaster::Width,
        ChartRaster::Height, QImage::Format_RGB32);
}

// The chart's drawing area as the window system shows it (on the offscreen
// platform, the window's backing store): what the last paints left there,
// not a paint made for the asking as grab() does.
QImage ShownChart(ZELcalculationform& form)
{
    const TimelineBox& box = *form.timelineBox;
    const QPoint origin = box.mapTo(&form, box.contentsRect().topLeft());
    return form.screen()
        ->grabWindow(form.winId(), origin.x(), origin.y(), ChartRaster::Width, ChartRaster::Height)
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Empty when both pictures are the same, else where they first differ.
QString Difference(const QImage& got, const QImage& expected)
{
    if (got.size() != expected.size())
        return QStringLiteral("size %1x%2, not %3x%4")
            .arg(got.width())
            .arg(got.height())
            .arg(expected.width())
            .arg(expected.height());
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (got.pixel(x, y) != expected.pixel(x, y))
                return QStringLiteral("pixel %1,%2 is %3, not %4")
                    .arg(x)
                    .arg(y)
                    .arg(got.pixel(x, y), 8, 16)
                    .arg(expected.pixel(x, y), 8, 16);
    return {};
}

// A ratio as its label writes it: "- - -" for 0, otherwise fixed-point with
// `decimals` places, rounded to the nearest and a half away from zero (the
// ratios are never negative). Rounded here on the value's exact decimal
// digits, which a float has no more than 40 of after the point.
QString RatioShown(float value, int decimals)
{
    if (value == 0.0F)
        return QStringLiteral("- - -");
    char exact[96];
    std::snprintf(exact, sizeof exact, "%.40f", static_cast<double>(value));
    std::string digits(exact);
    const std::size_t point = digits.find('.');
    const bool roundUp = digits[point + 1 + decimals] >= '5';
    digits.resize(point + 1 + decimals);
    for (std::size_t k = digits.size(); roundUp && k-- > 0;) {
        if (digits[k] == '.')
            continue;
        if (digits[k] != '9') {
            ++digits[k];
            break;
        }
        digits[k] = '0';
        if (k == 0)
            digits.insert(0, 1, '1');
    }
    return QString::fromStdString(digits);
}

// The four labels against the statistics they show; empty when all agree.
QString LabelDifference(const ZELcalculationform& form, const RunStatistics& s)
{
    const struct
    {
        const char* name;
        const QLabel* label;
        QString expected;
    } labels[] = {
        {"lblNumEvents", form.lblNumEvents, QString::number(s.vNumEventsTotal)},
        {"MergedRatio", form.MergedRatio, RatioShown(s.vMergedRatioAvg, 3)},
        {"ExNihiloRatio", form.ExNihiloRatio, RatioShown(s.vExNihiloPassageAvg, 3)},
        {"ReductionPercentage", form.ReductionPercentage, RatioShown(s.vNRpercentage, 2)},
    };
    QStringList wrong;
    for (const auto& l : labels)
        if (l.label->text() != l.expected)
            wrong << QStringLiteral("%1 shows \"%2\", not \"%3\"")
                         .arg(l.name, l.label->text(), l.expected);
    return wrong.join(QStringLiteral("; "));
}

// Three different ratios on show, none of them "- - -".
bool AllThreeRatiosDiffer(const ZELcalculationform& form)
{
    const QString merged = form.MergedRatio->text();
    const QString exNihilo = form.ExNihiloRatio->text();
    const QString reduction = form.ReductionPercentage->text();
    return !merged.startsWith('-') && !exNihilo.startsWith('-') && !reduction.startsWith('-')
        && merged != exNihilo && exNihilo != reduction && merged != reduction;
}

// Where a continuous run is held to be looked at: the first tick wait at or
// after `tick` of `generation`, by a pause (the run then holds at the start
// of the next tick) or by the group view (which holds inside that wait).
struct Checkpoint
{
    int generation;
    Tick tick;
    bool groupView;
};

// Statistics a run start must reset, each set to a value of its own first.
void FillWithLeftovers(ZELcalculationform& form)
{
    RunStatistics& s = form.Stats;
    s.vNumEventsTotal = 101;
    s.vNumPassagesTotal = 102;
    s.vNumPassedTotal = 103;
    s.vPassedAvg = 1.25F;
    s.vUnitaryTotal = 104;
    s.vMergedTotal = 105;
    s.vMergedRatioAvg = 2.5F;
    s.vOrigPopulationTotal = 106;
    s.vReducedTotal = 107;
    s.vNumExNihiloTotal = 108;
    s.vExNihiloPassageAvg = 3.75F;
    s.vNRpercentage = 4.5F;
    s.vGotCarryOver = true;
    form.StepTarget = 109;
}

// Every statistic back at zero but vPassedAvg, which the run start keeps;
// the carry-over flag and the step target cleared. Empty when so.
QString ResetDifference(const ZELcalculationform& form)
{
    const RunStatistics& s = form.Stats;
    const std::pair<const char*, std::int32_t> counts[]
        = {{"vNumEventsTotal", s.vNumEventsTotal}, {"vNumPassagesTotal", s.vNumPassagesTotal},
            {"vNumPassedTotal", s.vNumPassedTotal}, {"vUnitaryTotal", s.vUnitaryTotal},
            {"vMergedTotal", s.vMergedTotal}, {"vOrigPopulationTotal", s.vOrigPopulationTotal},
            {"vReducedTotal", s.vReducedTotal}, {"vNumExNihiloTotal", s.vNumExNihiloTotal}};
    const std::pair<const char*, float> ratios[] = {{"vMergedRatioAvg", s.vMergedRatioAvg},
        {"vExNihiloPassageAvg", s.vExNihiloPassageAvg}, {"vNRpercentage", s.vNRpercentage}};
    QStringList wrong;
    for (const auto& [name, value] : counts)
        if (value != 0)
            wrong << QStringLiteral("%1 is %2").arg(name).arg(value);
    for (const auto& [name, value] : ratios)
        if (value != 0.0F)
            wrong << QStringLiteral("%1 is %2").arg(name).arg(value);
    if (s.vPassedAvg != 1.25F)
        wrong << QStringLiteral("vPassedAvg is %1, not kept").arg(s.vPassedAvg);
    if (s.vGotCarryOver)
        wrong << QStringLiteral("vGotCarryOver is still set");
    if (form.StepTarget != 0)
        wrong << QStringLiteral("StepTarget is %1").arg(form.StepTarget);
    return wrong.join(QStringLiteral("; "));
}

} // namespace

class RunDisplayTest : public QObject
{
    Q_OBJECT

private slots:
    void chartAndLabelsFollowTheEngine();
    void runStartResets_data();
    void runStartResets();
};

// A continuous run held at ticks across three generations, in the group view
// and after a restart. At every hold the window's chart holds exactly the
// pixels of the engine run without a window (so each tick is evaluated
// before it is drawn), the screen shows exactly those pixels once the
// pending events are dispatched, and each label shows its own statistic in
// its own format.
void RunDisplayTest::chartAndLabelsFollowTheEngine()
{
    const std::uint64_t seed = 29;
    Fixture f(seed);
    ZELcalculationform& form = *f.form;
    Script script(f);
    ReferenceRun reference(seed);

    int run = 1;
    int generation = 1;
    Tick lastT = 0;
    std::int64_t polls = 0;
    std::int64_t heldSince = -1;
    Tick groupViewTick = 0;
    int holdsChecked = 0;
    bool ratiosSeen = false;
    script.onPoll = [&] {
        ++polls;
        if (form.t < lastT)
            ++generation;
        lastT = form.t;
    };
    script.beforeClick = [&](Button b) {
        if (b == Button::Groups)
            groupViewTick = form.t;
    };
    script.afterClick = [&](Button b) {
        if (b == Button::Run) {
            ++run;
            generation = 1;
            lastT = 0;
        }
    };
    auto running = [&] { return !form.Paused && InTickWait(form); };
    // Once held, a few more dispatches of events so that paints are done,
    // and then until the screen shows the chart or, on a loaded machine,
    // the window system has had a few seconds to show it.
    QElapsedTimer heldFor;
    auto settled = [&](bool held) {
        if (!held) {
            heldSince = -1;
            return false;
        }
        if (heldSince < 0) {
            heldSince = polls;
            heldFor.start();
        }
        if (polls - heldSince < 10)
            return false;
        return heldFor.elapsed() > 5000
            || Difference(ShownChart(form), ImageOf(form.timelineBox->Raster())).isEmpty();
    };
    auto expectShown = [&](const QString& where) {
        const QString onScreen = Difference(ShownChart(form), ImageOf(form.timelineBox->Raster()));
        if (!onScreen.isEmpty())
            script.Fail(where + QStringLiteral(": on screen, ") + onScreen);
    };
    auto checkAgainstReference = [&](const QString& where) {
        ++holdsChecked;
        if (form.Calc->Birth != reference.Engine().Birth)
            script.Fail(where + QStringLiteral(": not the reference's population"));
        const QString chart
            = Difference(ImageOf(form.timelineBox->Raster()), ImageOf(reference.Raster()));
        if (!chart.isEmpty())
            script.Fail(where + QStringLiteral(": chart ") + chart);
        expectShown(where);
        const QString labels = LabelDifference(form, reference.Statistics());
        if (!labels.isEmpty())
            script.Fail(where + QStringLiteral(": ") + labels);
        ratiosSeen = ratiosSeen || AllThreeRatiosDiffer(form);
    };

    const Checkpoint checkpoints[] = {{1, 1, false}, {1, 150, false}, {1, 420, true},
        {1, 430, false}, {1, 599, false}, {2, 3, false}, {2, 300, true}, {3, 200, false}};
    for (const Checkpoint& c : checkpoints) {
        script.When([&, c] { return running() && generation == c.generation && form.t >= c.tick; },
            [&, c] { script.ClickNow(c.groupView ? Button::Groups : Button::Pause); });
        if (c.groupView) {
            script.When([&] { return settled(form.GroupViewDepth() == 1); },
                [&] {
                    reference.AdvanceTo(generation, groupViewTick);
                    reference.ShowGroups(groupViewTick);
                    checkAgainstReference(QStringLiteral("group view at generation %1, tick %2")
                                              .arg(generation)
                                              .arg(groupViewTick));
                });
            script.Click(Button::Groups);
        } else {
            script.When([&] { return settled(Holding(form) && form.Paused); },
                [&] {
                    reference.AdvanceToHoldAt(generation, form.t);
                    checkAgainstReference(QStringLiteral("held at generation %1, tick %2")
                                              .arg(generation)
                                              .arg(form.t));
                });
            script.Click(Button::Pause);
        }
    }
    // A restart, held at once: the screen shows the new run's first ticks
    // and nothing of the run before.
    script.When([&] { return running() && generation == 3 && form.t >= 250; },
        [&] { script.ClickNow(Button::Run); });
    // Pause is taken only once the new run has advanced.
    script.When([&] { return run == 2 && running() && form.t >= 1; },
        [&] { script.ClickNow(Button::Pause); });
    script.When([&] { return settled(Holding(form) && form.Paused); },
        [&] {
            ++holdsChecked;
            const ChartRaster& raster = form.timelineBox->Raster();
            const std::uint32_t background = ChartRaster::ToPixel(ChartRaster::Background);
            const int firstX = 13;
            const int endX = 13 + form.t;
            for (int y = 0; y < ChartRaster::Height; ++y)
                for (int x = 0; x < ChartRaster::Width; ++x)
                    if ((x < firstX || x >= endX) && raster.PixelAt(x, y) != background) {
                        script.Fail(QStringLiteral("after the restart, held at tick %1: pixel "
                                                   "%2,%3 is drawn")
                                        .arg(form.t)
                                        .arg(x)
                                        .arg(y));
                        return;
                    }
            expectShown(QStringLiteral("after the restart"));
            const QString labels = LabelDifference(form, form.Stats);
            if (!labels.isEmpty())
                script.Fail(QStringLiteral("after the restart: ") + labels);
        });
    script.Click(Button::Quit);
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    script.Start();
    form.cmdRun->click();

    QVERIFY2(script.failures.isEmpty(), qPrintable(script.failures.join('\n')));
    QVERIFY(script.Finished());
    QCOMPARE(holdsChecked, static_cast<int>(std::size(checkpoints)) + 1);
    QVERIFY2(ratiosSeen, "no hold showed three different ratios");
}

void RunDisplayTest::runStartResets_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("where");
    QTest::newRow("continuous start") << int(Button::Run) << "before any run";
    QTest::newRow("stepped start") << int(Button::Step) << "before any run";
    QTest::newRow("restart in a tick wait") << int(Button::Run) << "tick wait";
    QTest::newRow("restart while paused") << int(Button::Run) << "paused";
    QTest::newRow("restart in the group view") << int(Button::Run) << "group view";
    QTest::newRow("restart in a stepped hold") << int(Button::Step) << "stepped hold";
}

// A run start sets every statistic but vPassedAvg back to zero, clears the
// carry-over flag and the step target, whatever the run before left in them.
// A first run is looked at in its first tick's wait (the seed has no event
// at tick 0), a restart as soon as its click returns.
void RunDisplayTest::runStartResets()
{
    QFETCH(int, start);
    QFETCH(QString, where);
    const std::uint64_t seed = SeedWithFirstEventAfter(20);
    Fixture f(seed);
    ZELcalculationform& form = *f.form;
    Script script(f);
    bool checked = false;

    if (where == "before any run") {
        FillWithLeftovers(form);
        script.Then([&] {
            checked = true;
            const QString wrong = ResetDifference(form);
            if (!wrong.isEmpty())
                script.Fail(wrong);
            // A flag left set would have brought back timelines that no
            // generation carried.
            ReferenceRun reference(seed);
            reference.AdvanceTo(1, 0);
            if (form.Calc->Birth != reference.Engine().Birth
                || form.Calc->Death != reference.Engine().Death)
                script.Fail(QStringLiteral("the first generation is not the seed's"));
        });
    } else {
        script.beforeClick = [&](Button b) {
            if (b == Button::Run)
                FillWithLeftovers(form);
        };
        script.afterClick = [&](Button b) {
            if (b != Button::Run)
                return;
            checked = true;
            const QString wrong = ResetDifference(form);
            if (!wrong.isEmpty())
                script.Fail(wrong);
            if (form.t != 0)
                script.Fail(QStringLiteral("t is %1").arg(form.t));
        };
        if (where == "paused") {
            script.When([&] { return form.t >= 5; }, [&] { script.ClickNow(Button::Pause); });
            script.When([&] { return Holding(form); }, [&] { script.ClickNow(Button::Run); });
        } else if (where == "group view") {
            script.When([&] { return form.t >= 5; }, [&] { script.ClickNow(Button::Groups); });
            script.When(
                [&] { return form.GroupViewDepth() == 1; }, [&] { script.ClickNow(Button::Run); });
        } else if (where == "stepped hold") {
            script.When([&] { return Holding(form) && form.Stats.vNumEventsTotal == 1; },
                [&] { script.ClickNow(Button::Run); });
        } else {
            script.When([&] { return form.t >= 5 && InTickWait(form); },
                [&] { script.ClickNow(Button::Run); });
        }
    }
    script.Click(Button::Quit);
    script.Start();
    ButtonOf(form, Button(start))->click();

    QVERIFY2(script.failures.isEmpty(), qPrintable(script.failures.join('\n')));
    QVERIFY(checked);
}

QTEST_MAIN(RunDisplayTest)
#include "RunDisplayTest.moc"
