// SPDX-License-Identifier: GPL-3.0-or-later
// A window given a run seed replays that seed's run at every run start,
// continuous or stepped, first or restarted: the chart and the statistics of
// each generation equal those of zelcalc-sim's engine for the same seed. Given
// a later generation too, every run start begins there, where the fast model
// leaves the run.

#include <QGuiApplication>
#include <QTest>
#include <algorithm>
#include <atomic>

#include "Chart.h"
#include "EngineRun.h"
#include "FastRun.h"
#include "RunTestSupport.h"

using namespace runtest;

Q_DECLARE_METATYPE(Button)

namespace {

// How a run start goes on to show its first generation's chart: running on
// by itself, stepped out of its first hold, or in the group view.
enum class StartMode { Continuous, Stepped, GroupView };

} // namespace

Q_DECLARE_METATYPE(StartMode)

namespace {

constexpr std::uint64_t ReplaySeed = 2024;

// The chart after tick 598 (the last picture of a generation) and the
// statistics as they stand then.
struct Picture
{
    std::vector<std::uint32_t> chart;
    RunStatistics stats;
};

bool SameStatistics(const RunStatistics& a, const RunStatistics& b)
{
    return a.vNumEventsTotal == b.vNumEventsTotal && a.vNumPassagesTotal == b.vNumPassagesTotal
        && a.vNumPassedTotal == b.vNumPassedTotal && a.vPassedAvg == b.vPassedAvg
        && a.vUnitaryTotal == b.vUnitaryTotal && a.vMergedTotal == b.vMergedTotal
        && a.vMergedRatioAvg == b.vMergedRatioAvg
        && a.vOrigPopulationTotal == b.vOrigPopulationTotal && a.vReducedTotal == b.vReducedTotal
        && a.vNumExNihiloTotal == b.vNumExNihiloTotal
        && a.vExNihiloPassageAvg == b.vExNihiloPassageAvg && a.vNRpercentage == b.vNRpercentage;
}

// The seed's run as zelcalc-sim's engine runs it, up to tick 598 of `generation`.
Picture Expected(std::uint64_t seed, int generation)
{
    SeededRandom random(seed);
    EngineRun run(random);
    for (int g = 1; g < generation; ++g)
        run.RunGeneration();
    run.SetUpGeneration();
    for (Tick t = 0; t <= ChartPictureTick; ++t)
        run.EvaluateTick(t);
    const std::atomic<bool> neverStop {false};
    const ChartRaster chart = *DrawGenerationChart(seed, generation, false, neverStop);
    return {{chart.Pixels(), chart.Pixels() + ChartRaster::Width * ChartRaster::Height},
        run.Statistics()};
}

// Generation `generation` of the seed's run as zelcalc-sim draws its chart
// (with `groups`, its group view), and the fast model's statistics: its events before that
// generation, and all twelve once it has run that generation too.
struct FastModelGeneration
{
    std::vector<std::uint32_t> chart;
    std::int32_t eventsBefore = 0;
    RunStatistics statisticsAtEnd;
};

FastModelGeneration FromFastModel(std::uint64_t seed, std::int64_t generation, bool groups)
{
    const std::atomic<bool> neverStop {false};
    const ChartRaster chart = *DrawGenerationChart(seed, generation, groups, neverStop);
    const ModelSizes sizes;
    FastRun run(sizes, seed);
    FastWorkspace workspace(sizes);
    std::int32_t eventsBefore = 0;
    for (std::int64_t g = 1; g <= generation; ++g) {
        eventsBefore = run.Statistics().vNumEventsTotal;
        run.SetUpGeneration(workspace);
        run.EvaluateGeneration(workspace);
    }
    return {{chart.Pixels(), chart.Pixels() + ChartRaster::Width * ChartRaster::Height},
        eventsBefore, run.Statistics()};
}

// What the window shows of the statistics: the event counter and the three
// ratios, in one line.
QString ShownStatistics(const ZELcalculationform& form)
{
    return QStringList {form.lblNumEvents->text(), form.MergedRatio->text(),
        form.ExNihiloRatio->text(), form.ReductionPercentage->text()}
        .join(' ');
}

QString ShownStatistics(const RunStatistics& s)
{
    return QStringList {QString::number(s.vNumEventsTotal),
        ZELcalculationform::RatioText(s.vMergedRatioAvg, 3),
        ZELcalculationform::RatioText(s.vExNihiloPassageAvg, 3),
        ZELcalculationform::RatioText(s.vNRpercentage, 2)}
        .join(' ');
}

// Counts the generations of the run on show from its polls: the tick falls
// back to 0 when a generation begins. Every run start begins at `first`.
class GenerationCounter
{
public:
    explicit GenerationCounter(const ZELcalculationform& form, std::int64_t first = 1)
        : form_(form), first_(first), generation_(first)
    {
    }
    void Poll()
    {
        if (form_.t < lastTick_)
            ++generation_;
        lastTick_ = form_.t;
    }
    // A run start is about to begin the first generation again.
    void Restart()
    {
        generation_ = first_;
        lastTick_ = 0;
    }
    bool At(std::int64_t generation, Tick t) const
    {
        return generation_ == generation && form_.t == t && !Holding(form_);
    }

private:
    const ZELcalculationform& form_;
    std::int64_t first_;
    std::int64_t generation_;
    Tick lastTick_ = 0;
};

} // namespace

class SeedReplayTest : public QObject
{
    Q_OBJECT

private slots:
    void everyRunStartReplaysTheSeedsRun();
    void withoutASeedARestartGoesOnWithTheWindowsGenerator();
    void everyRunStartBeginsAtTheOriginsGeneration_data();
    void everyRunStartBeginsAtTheOriginsGeneration();
    void theWayToAFarGenerationShowsItsProgress_data();
    void theWayToAFarGenerationShowsItsProgress();
};

// Continuous start, restart, and a stepped start in a second window: each
// shows generations 1 and 2 of the seed's run.
void SeedReplayTest::everyRunStartReplaysTheSeedsRun()
{
    const Picture first = Expected(ReplaySeed, 1);
    const Picture second = Expected(ReplaySeed, 2);
    QVERIFY(first.chart != second.chart);

    for (const bool stepped : {false, true}) {
        // The fixture's own generator is on another seed: it must not be used.
        Fixture f(ReplaySeed + 1);
        ZELcalculationform& form = *f.form;
        form.SetRunOrigin({ReplaySeed});
        Script script(f);
        GenerationCounter counter(form);
        script.onPoll = [&] { counter.Poll(); };
        script.beforeClick = [&](Button b) {
            if (b == Button::Run)
                counter.Restart();
        };
        std::vector<Picture> seen;
        const auto record = [&] { seen.push_back({ChartPixels(form), form.Stats}); };
        if (stepped) {
            // Out of the stepped hold into a continuous run: Next Event, then
            // Resume Continuous Run.
            script.When([&] { return Holding(form); }, [&] { script.ClickNow(Button::Step); });
            script.When(
                [&] { return WindowServices::Caption(*form.cmdPause) == "Resume Continuous Run"; },
                [&] { script.ClickNow(Button::Pause); });
        }
        script.When([&] { return counter.At(1, ChartPictureTick); }, record);
        script.When([&] { return counter.At(2, ChartPictureTick); }, record);
        script.When([&] { return counter.At(3, 10); }, [&] { script.ClickNow(Button::Run); });
        script.When([&] { return counter.At(1, ChartPictureTick); }, record);
        script.When([&] { return counter.At(2, ChartPictureTick); }, record);
        script.Click(Button::Quit);
        script.Start();
        (stepped ? form.cmdStep : form.cmdRun)->click();

        QVERIFY2(script.failures.isEmpty(), qPrintable(script.failures.join('\n')));
        QCOMPARE(seen.size(), std::size_t {4});
        for (std::size_t i = 0; i < seen.size(); ++i) {
            const Picture& expected = i % 2 == 0 ? first : second;
            QVERIFY2(seen[i].chart == expected.chart,
                qPrintable(QStringLiteral("stepped %1, picture %2: chart").arg(stepped).arg(i)));
            QVERIFY2(SameStatistics(seen[i].stats, expected.stats),
                qPrintable(QStringLiteral("stepped %1, picture %2: statistics %3, not %4 events")
                               .arg(stepped)
                               .arg(i)
                               .arg(seen[i].stats.vNumEventsTotal)
                               .arg(expected.stats.vNumEventsTotal)));
        }
    }
}

// A plain start keeps to the window's one generator: a restart does not
// begin the same run again.
void SeedReplayTest::withoutASeedARestartGoesOnWithTheWindowsGenerator()
{
    Fixture f(ReplaySeed);
    ZELcalculationform& form = *f.form;
    Script script(f);
    GenerationCounter counter(form);
    script.onPoll = [&] { counter.Poll(); };
    script.beforeClick = [&](Button b) {
        if (b == Button::Run)
            counter.Restart();
    };
    std::vector<std::vector<std::uint32_t>> charts;
    const auto record = [&] { charts.push_back(ChartPixels(form)); };
    script.When([&] { return counter.At(1, ChartPictureTick); }, record);
    script.When([&] { return counter.At(2, 10); }, [&] { script.ClickNow(Button::Run); });
    script.When([&] { return counter.At(1, ChartPictureTick); }, record);
    script.Click(Button::Quit);
    script.Start();
    form.cmdRun->click();

    QVERIFY2(script.failures.isEmpty(), qPrintable(script.failures.join('\n')));
    QCOMPARE(charts.size(), std::size_t {2});
    QVERIFY(charts[0] == Expected(ReplaySeed, 1).chart);
    QVERIFY(charts[1] != charts[0]);
}

void SeedReplayTest::everyRunStartBeginsAtTheOriginsGeneration_data()
{
    QTest::addColumn<qint64>("generation");
    QTest::addColumn<StartMode>("mode");
    const std::pair<StartMode, const char*> modes[] = {{StartMode::Continuous, "continuous"},
        {StartMode::Stepped, "stepped"}, {StartMode::GroupView, "group view"}};
    for (const qint64 generation : {1, 2, 5000}) {
        for (const auto& [mode, name] : modes)
            QTest::addRow("generation %lld, %s", static_cast<long long>(generation), name)
                << generation << mode;
    }
}

// The first run start and a restart each show generation G first: its chart
// after tick 598, live or in the group view, is zelcalc-sim's, and at its end
// the statistics, held and shown, are the fast model's after G generations.
void SeedReplayTest::everyRunStartBeginsAtTheOriginsGeneration()
{
    QFETCH(qint64, generation);
    QFETCH(StartMode, mode);
    const FastModelGeneration expected
        = FromFastModel(ReplaySeed, generation, mode == StartMode::GroupView);

    // The fixture's own generator is on another seed: it must not be used.
    Fixture f(ReplaySeed + 1);
    ZELcalculationform& form = *f.form;
    form.SetRunOrigin({ReplaySeed, generation});
    Script script(f);
    GenerationCounter counter(form, generation);
    script.onPoll = [&] { counter.Poll(); };
    std::vector<Tick> groupViewTicks;
    script.beforeClick = [&](Button b) {
        if (b == Button::Run)
            counter.Restart();
        if (b == Button::Groups && form.GroupViewDepth() == 0)
            groupViewTicks.push_back(form.t);
    };
    std::vector<std::vector<std::uint32_t>> charts;
    std::vector<RunStatistics> statistics;
    QStringList shown;
    const auto recordChart = [&] { charts.push_back(ChartPixels(form)); };
    const auto recordEnd = [&] {
        statistics.push_back(form.Stats);
        shown << ShownStatistics(form);
    };
    // A stepped start holds first once the generation's first event is
    // counted; Next Event, then Resume Continuous Run, let it go on.
    std::int32_t eventsAtFirstHold = -1;
    if (mode == StartMode::Stepped) {
        script.When([&] { return Holding(form); },
            [&] {
                eventsAtFirstHold = form.Stats.vNumEventsTotal;
                script.ClickNow(Button::Step);
            });
        script.When(
            [&] { return WindowServices::Caption(*form.cmdPause) == "Resume Continuous Run"; },
            [&] { script.ClickNow(Button::Pause); });
    }
    for (int start = 0; start < 2; ++start) {
        if (mode == StartMode::GroupView) {
            script.When([&] { return counter.At(generation, ChartPictureTick); },
                [&] { script.ClickNow(Button::Groups); });
            script.When([&] { return form.GroupViewDepth() == 1; }, recordChart);
            script.Click(Button::Groups);
        } else {
            script.When([&] { return counter.At(generation, ChartPictureTick); }, recordChart);
        }
        script.When([&] { return counter.At(generation, LastTick); }, recordEnd);
        script.When([&] { return counter.At(generation + 1, 10); },
            [&, start] { script.ClickNow(start == 0 ? Button::Run : Button::Quit); });
    }
    script.Start();
    (mode == StartMode::Stepped ? form.cmdStep : form.cmdRun)->click();

    QVERIFY2(script.failures.isEmpty(), qPrintable(script.failures.join('\n')));
    QCOMPARE(charts.size(), std::size_t {2});
    QCOMPARE(statistics.size(), std::size_t {2});
    if (mode == StartMode::Stepped)
        QCOMPARE(eventsAtFirstHold, expected.eventsBefore + 1);
    if (mode == StartMode::GroupView)
        QCOMPARE(groupViewTicks, std::vector<Tick>(2, ChartPictureTick));
    for (std::size_t i = 0; i < charts.size(); ++i) {
        const char* const start = i == 0 ? "first start" : "restart";
        QVERIFY2(charts[i] == expected.chart, start);
        QVERIFY2(SameStatistics(statistics[i], expected.statisticsAtEnd),
            qPrintable(QStringLiteral("%1: %2 events, not %3")
                           .arg(start)
                           .arg(statistics[i].vNumEventsTotal)
                           .arg(expected.statisticsAtEnd.vNumEventsTotal)));
        QCOMPARE(statistics[i].vGotCarryOver, expected.statisticsAtEnd.vGotCarryOver);
        QCOMPARE(shown[static_cast<qsizetype>(i)], ShownStatistics(expected.statisticsAtEnd));
    }
}

void SeedReplayTest::theWayToAFarGenerationShowsItsProgress_data()
{
    QTest::addColumn<Button>("clicked");
    QTest::newRow("a second run start waits for the first") << Button::Run;
    QTest::newRow("quit ends the program on the way") << Button::Quit;
}

// On the way to a generation that takes the fast model several portions, the
// window dispatches its events: the status label counts up the progress
// under a busy pointer. A run start clicked meanwhile is the one already on
// its way, which then shows the generation as every start does; Quit ends
// the program before any run begins.
void SeedReplayTest::theWayToAFarGenerationShowsItsProgress()
{
    QFETCH(Button, clicked);
    const std::int64_t generation = 5 * ZELcalculationform::FastForwardPortion + 1;

    Fixture f(ReplaySeed);
    ZELcalculationform& form = *f.form;
    form.SetRunOrigin({ReplaySeed, generation});
    Script script(f);
    GenerationCounter counter(form, generation);
    std::vector<int> progress;
    bool busyPointer = true;
    script.onPoll = [&] {
        counter.Poll();
        const int percent = ProgressShown(form);
        if (percent >= 0 && (progress.empty() || progress.back() != percent)) {
            progress.push_back(percent);
            busyPointer = busyPointer && QGuiApplication::overrideCursor() != nullptr
                && QGuiApplication::overrideCursor()->shape() == Qt::BusyCursor;
        }
    };
    std::vector<std::uint32_t> chart;
    int stateOnShow = 0;
    bool pointerOnShow = true;
    std::size_t progressWhenClicked = 0;
    script.When([&] { return progress.size() >= 2; },
        [&] {
            progressWhenClicked = progress.size();
            script.ClickNow(clicked);
        });
    if (clicked == Button::Run) {
        script.When([&] { return counter.At(generation, ChartPictureTick); },
            [&] {
                chart = ChartPixels(form);
                stateOnShow = StateOf(form);
                pointerOnShow = QGuiApplication::overrideCursor() != nullptr;
            });
        script.Click(Button::Quit);
    }
    script.Start();
    form.cmdRun->click();

    QVERIFY2(script.failures.isEmpty(), qPrintable(script.failures.join('\n')));
    QVERIFY(progress.size() >= 2);
    QVERIFY2(std::is_sorted(progress.begin(), progress.end()) && progress.back() < 100,
        qPrintable(QStringLiteral("progress shown: %1 ... %2 of %3 steps")
                       .arg(progress.front())
                       .arg(progress.back())
                       .arg(progress.size())));
    QVERIFY(busyPointer);
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    QCOMPARE(f.endCalls, 1);
    if (clicked == Button::Run) {
        QVERIFY(chart == FromFastModel(ReplaySeed, generation, false).chart);
        QCOMPARE(stateOnShow, 2); // running continuously
        QVERIFY(!pointerOnShow);
    } else {
        // The fast model stops with the program: at most the portion under
        // way when the click arrived is shown.
        QVERIFY(progress.size() <= progressWhenClicked + 1);
        QVERIFY(form.Calc == nullptr);
        QVERIFY(ChartIsBlank(form));
    }
}

QTEST_MAIN(SeedReplayTest)
#include "SeedReplayTest.moc"
