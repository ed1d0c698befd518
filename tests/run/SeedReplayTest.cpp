// A window given a run seed replays that seed's run at every run start,
// continuous or stepped, first or restarted: the chart and the statistics of
// each generation equal those of zelcalc-sim's engine for the same seed.

#include <QTest>
#include <atomic>

#include "Chart.h"
#include "EngineRun.h"
#include "RunTestSupport.h"

using namespace runtest;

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

// Counts the generations of the run on show from its polls: the tick falls
// back to 0 when a generation begins.
class GenerationCounter
{
public:
    explicit GenerationCounter(const ZELcalculationform& form) : form_(form) { }
    void Poll()
    {
        if (form_.t < lastTick_)
            ++generation_;
        lastTick_ = form_.t;
    }
    // A run start is about to begin generation 1 again.
    void Restart()
    {
        generation_ = 1;
        lastTick_ = 0;
    }
    bool At(int generation, Tick t) const
    {
        return generation_ == generation && form_.t == t && !Holding(form_);
    }

private:
    const ZELcalculationform& form_;
    int generation_ = 1;
    Tick lastTick_ = 0;
};

} // namespace

class SeedReplayTest : public QObject
{
    Q_OBJECT

private slots:
    void everyRunStartReplaysTheSeedsRun();
    void withoutASeedARestartGoesOnWithTheWindowsGenerator();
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

QTEST_MAIN(SeedReplayTest)
#include "SeedReplayTest.moc"
