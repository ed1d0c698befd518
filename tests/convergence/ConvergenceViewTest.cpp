// SPDX-License-Identifier: GPL-3.0-or-later
// The convergence view beside a seeded window: it follows the run generation
// by generation with the engine's statistics, a restart clears it; its study
// gives the study library's means and bands and zelcalc-sim's summary for
// the same runs, on lowered threads that end with the view; its numbers as
// CSV and its pictures as PNG and SVG.

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include "ConvergenceCsv.h"
#include "FastRun.h"
#include "RatioPanels.h"
#include "Ratios.h"
#include "RunTestSupport.h"
#include "Study.h"
#include "Summary.h"

using namespace runtest;

namespace {

// Drives the view in two ways and compares what it holds with independent calculations. For the
// live part, a test gives the view's watcher to the form, lets a script press the window's buttons
// until the form terminates, and checks the samples against a FastRun of the same seed. For the
// study part, it sets the boxes, puts a spy on Finished before StartStudy so that the signal
// cannot be missed, and compares the means with RunStudy or with zelcalc-sim. Each test builds its
// own view, but threads and the clipboard belong to the whole process, so those tests take a
// baseline or clear first.
constexpr std::uint64_t ShownSeed = 2024;

// The fast model's statistics at the end of each of generations 1 to `last`
// of the seed's run.
std::vector<RunStatistics> EngineStatistics(std::uint64_t seed, std::int64_t last)
{
    const ModelSizes sizes;
    FastRun run(sizes, seed);
    FastWorkspace workspace(sizes);
    std::vector<RunStatistics> statistics;
    // Generation g lands at index g - 1, which the callers count on. Since they also use front(),
    // last must be at least 1.
    for (std::int64_t g = 1; g <= last; ++g) {
        run.SetUpGeneration(workspace);
        run.EvaluateGeneration(workspace);
        statistics.push_back(run.Statistics());
    }
    return statistics;
}

// The nice value and scheduling policy of each of the process's threads,
// from /proc.
struct ThreadPriority
{
    int nice = 0;
    int policy = 0;
};

std::vector<ThreadPriority> ThreadPriorities()
{
    std::vector<ThreadPriority> values;
    const QStringList tasks
        = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        // A thread can end between the listing and this open. Its entry is then gone, and it is
        // left out of the count.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // The command may itself hold spaces and parentheses, so the fields are counted from the
        // last closing parenthesis.
        const QString text = QString::fromLatin1(stat.readAll());
        // After the command's closing parenthesis: state is field 3, nice
        // 19, policy 41.
        const QStringList fields = text.mid(text.lastIndexOf(u')') + 2).split(u' ');
        // After the cut, field 3 is at index 0, so field n is at n - 3: nice at 16, the policy at
        // 38. A missing field would read as 0.
        values.push_back({fields.value(16).toInt(), fields.value(38).toInt()});
    }
    return values;
}

// Threads at the study's nice value under the idle policy.
int LoweredThreads()
{
    // Kept in a variable because begin and end must come from the same snapshot.
    const std::vector<ThreadPriority> values = ThreadPriorities();
    return static_cast<int>(std::count_if(values.begin(), values.end(), [](ThreadPriority p) {
        return p.nice == WindowStudy::NiceValue && p.policy == SCHED_IDLE;
    }));
}

// A single entry in generations gives the study one point, which is why the caller summarizes one
// point and takes the front.
Experiment SmallStudy(std::uint64_t runs, std::uint64_t generations, std::uint64_t seed)
{
    Experiment e;
    e.runs = runs;
    e.generations = {generations};
    e.seed = seed;
    return e;
}

// The doubles are compared exactly, as the results must not depend on how the threads shared the
// work. A failing QVERIFY2 returns from this function only: the test is marked failed, but the
// caller's loop goes on.
void ExpectSameInterval(const Interval& view, const Interval& expected, const QString& where)
{
    QVERIFY2(view.count == expected.count, qPrintable(where));
    QVERIFY2(view.mean == expected.mean, qPrintable(where));
    QVERIFY2(view.hasInterval == expected.hasInterval, qPrintable(where));
    QVERIFY2(view.low == expected.low && view.high == expected.high, qPrintable(where));
}

// The tolerance is relative above 1 and absolute below it: for b = 50 it is 5e-8, for b = 0.2 it
// is 1e-9. A NaN on either side makes the comparison false.
bool Close(double a, double b)
{
    return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b));
}

// The match is exact, so pixels blended at a smoothed edge do not count. One pixel of the full
// colour is enough.
bool HasColour(const QImage& image, const QColor& colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

} // namespace

class ConvergenceViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls a slot ending in _data first, then runs the slot of the same name once for
    // each row it made.
    void followsTheRunGenerationByGeneration_data();
    void followsTheRunGenerationByGeneration();
    void aRestartClearsTheRun();
    void studyGivesTheLibrarysMeansAndBands();
    void studyGivesZelcalcSimsSummary();
    void studyRunsOnLoweredThreadsThatEndWithTheView();
    void stopKeepsTheRunsFinished();
    void csvOfTheRunAndTheStudy();
    void copiesItsNumbers();
    void savesItsPicture_data();
    void savesItsPicture();
    void savingWhereItCannotFails();
};

void ConvergenceViewTest::followsTheRunGenerationByGeneration_data()
{
    QTest::addColumn<std::int64_t>("origin");
    QTest::newRow("from the first generation") << std::int64_t {1};
    // A later origin shows that samples carry the run's own generation numbers and are not counted
    // from 1 in the view.
    QTest::newRow("from a later generation") << std::int64_t {40};
}

// Every generation's end adds a sample with the engine's statistics, and
// the generation under way follows the window's statistics tick by tick.
void ConvergenceViewTest::followsTheRunGenerationByGeneration()
{
    QFETCH(std::int64_t, origin);
    constexpr std::size_t Generations = 4;
    Fixture fixture;
    ConvergenceView view;
    // The watcher and the origin are set before the script presses Run, so the first tick is
    // already seen.
    fixture.form->SetRunWatcher(&view.Watcher());
    fixture.form->SetRunOrigin({ShownSeed, origin});
    const LiveSamples& live = view.Live();
    Script script(fixture);
    int ticksBehind = 0;
    // Counts the polls at which the view and the window disagree. Nothing is compared before a run
    // has started or while the form has no Calc, as there is nothing to follow then.
    script.onPoll = [&] {
        if (live.Started() && fixture.form->Calc
            && !(live.UnderWay().statistics == fixture.form->Stats))
            ++ticksBehind;
    };
    script.Click(Button::Run)
        .When([&] { return live.Ended().size() == Generations; },
            [&] { script.Click(Button::Quit); });
    script.Start();
    // The script works through the event loop, which this wait keeps turning until the form has
    // quit.
    QTRY_VERIFY_WITH_TIMEOUT(fixture.form->Terminated, 120000);
    QVERIFY2(script.failures.isEmpty(), qPrintable(script.failures.join(u'\n')));

    // The reference starts at generation 1 even for a later origin: for origin 40 it does 40 - 1 +
    // 4 = 43 generations, of which indices 39 to 42 are compared.
    const std::vector<RunStatistics> expected
        = EngineStatistics(ShownSeed, origin - 1 + static_cast<std::int64_t>(Generations));
    // The size is checked first because the loop below indexes up to Generations.
    QCOMPARE(live.Ended().size(), Generations);
    for (std::size_t k = 0; k < Generations; ++k) {
        const Sample& sample = live.Ended()[k];
        QCOMPARE(sample.generation, origin + static_cast<std::int64_t>(k));
        QVERIFY2(sample.statistics == expected[static_cast<std::size_t>(sample.generation - 1)],
            qPrintable(QStringLiteral("generation %1").arg(sample.generation)));
    }
    // The generation under way is the one after the last ended: 5 from origin 1, 44 from origin
    // 40.
    QCOMPARE(live.UnderWay().generation, origin + static_cast<std::int64_t>(Generations));
    QCOMPARE(ticksBehind, 0);
}

void ConvergenceViewTest::aRestartClearsTheRun()
{
    Fixture fixture;
    ConvergenceView view;
    fixture.form->SetRunWatcher(&view.Watcher());
    fixture.form->SetRunOrigin({ShownSeed, 1});
    const LiveSamples& live = view.Live();
    Script script(fixture);
    std::size_t endedBeforeRestart = 0;
    bool clearedAtRestart = false;
    // The second press of Run comes in the middle of the third generation, at tick 100, so there
    // are both ended samples and a partial one to clear.
    script.Click(Button::Run)
        .When([&] { return live.Ended().size() == 2 && fixture.form->t == 100; },
            [&] {
                // Read before the click, which may already empty the list.
                endedBeforeRestart = live.Ended().size();
                script.ClickNow(Button::Run);
            })
        .When([&] { return script.ClicksInFlight() == 0; },
            [&] { clearedAtRestart = live.Ended().empty() && live.UnderWay().generation == 1; })
        .When([&] { return live.Ended().size() == 1; }, [&] { script.Click(Button::Quit); });
    script.Start();
    QTRY_VERIFY_WITH_TIMEOUT(fixture.form->Terminated, 120000);
    QVERIFY2(script.failures.isEmpty(), qPrintable(script.failures.join(u'\n')));
    QCOMPARE(endedBeforeRestart, std::size_t {2});
    QVERIFY(clearedAtRestart);
    // The run begun again is the seed's run from its first generation.
    QCOMPARE(live.Ended().front().generation, std::int64_t {1});
    QVERIFY(live.Ended().front().statistics == EngineStatistics(ShownSeed, 1).front());
    // The leading newline and the comma keep the header and the run_under_way row out of the
    // count, so exactly one ended generation is left.
    QVERIFY(ConvergenceCsv(live, {}).count(QStringLiteral("\nrun,")) == 1);
}

// The view's study is the study library's, whatever the threads: at every
// sampled generation the same runs, means and bands.
void ConvergenceViewTest::studyGivesTheLibrarysMeansAndBands()
{
    ConvergenceView view;
    view.runsBox->setValue(9);
    view.generationsBox->setValue(300);
    QSignalSpy finished(&view.StudyPart(), &WindowStudy::Finished);
    view.StartStudy(31);
    // The wait runs the event loop, through which the study's progress and end reach the view.
    QVERIFY(finished.wait(60000));
    QVERIFY(!view.StudyPart().Running());

    StudyObserver quiet;
    StudySettings settings;
    // Without this flag the result would carry no convergence data, and it is dereferenced below.
    settings.convergence = true;
    const StudyResult expected = RunStudy(SmallStudy(9, 300, 31), settings, quiet);
    const std::vector<Convergence::Point> means = expected.convergence->Means();
    const std::vector<Convergence::Point>& shown = view.StudyPart().Means();
    QCOMPARE(view.StudyPart().RunsDone(), std::uint64_t {9});
    // Equal sizes keep means[p] in range in the loop.
    QCOMPARE(shown.size(), means.size());
    // Guards against a comparison that passes because almost nothing was sampled.
    QVERIFY(shown.size() > 100);
    for (std::size_t p = 0; p < shown.size(); ++p) {
        QCOMPARE(shown[p].generation, means[p].generation);
        for (std::size_t k = 0; k < Convergence::RatioCount; ++k)
            ExpectSameInterval(shown[p].ratio[k], means[p].ratio[k],
                QStringLiteral("generation %1, ratio %2").arg(shown[p].generation).arg(k));
    }
    // And their last generation is the summary of the runs' results.
    const PointSummary summary = Summarize(1, expected.runs).front();
    for (std::size_t k = 0; k < Convergence::RatioCount; ++k) {
        // The last point and the summary reach their numbers by different calculations, so
        // rounding may differ and Close is used. The counts must still be equal.
        const Interval& last = shown.back().ratio[k];
        QCOMPARE(last.count, summary.ratios[k].count);
        QVERIFY(Close(last.mean, summary.ratios[k].mean));
        QVERIFY(Close(last.low, summary.ratios[k].low));
        QVERIFY(Close(last.high, summary.ratios[k].high));
    }
}

// zelcalc-sim's report of the same study gives the band at its end.
void ConvergenceViewTest::studyGivesZelcalcSimsSummary()
{
    ConvergenceView view;
    view.runsBox->setValue(12);
    view.generationsBox->setValue(250);
    QSignalSpy finished(&view.StudyPart(), &WindowStudy::Finished);
    view.StartStudy(77);
    QVERIFY(finished.wait(60000));

    QProcess sim;
    sim.start(QStringLiteral(ZELCALC_SIM),
        {QStringLiteral("--runs"), QStringLiteral("12"), QStringLiteral("--generations"),
            QStringLiteral("250"), QStringLiteral("--seed"), QStringLiteral("77"),
            QStringLiteral("--format"), QStringLiteral("json")});
    // False both when the program could not be started and when it took longer than a minute.
    QVERIFY(sim.waitForFinished(60000));
    QCOMPARE(sim.exitCode(), 0);
    // Output that is not the expected JSON gives an empty object here, not a crash. The
    // generations then read as 0 and the next comparison fails.
    const QJsonObject point
        = QJsonDocument::fromJson(sim.readAllStandardOutput())["points"][0].toObject();
    QCOMPARE(point["generations"].toInt(), 250);
    const Convergence::Point& last = view.StudyPart().Means().back();
    QCOMPARE(last.generation, std::int64_t {250});
    for (std::size_t k = 0; k < Convergence::RatioCount; ++k) {
        // Index k means the same ratio in the table of names and in the view's points, so the name
        // finds the partner of ratio[k] in the report.
        const QJsonObject ratio = point["ratios"][QLatin1String(Ratios[k].name)].toObject();
        const QString name = QLatin1String(Ratios[k].name);
        QCOMPARE(static_cast<int>(last.ratio[k].count), ratio["runs"].toInt());
        QVERIFY2(Close(last.ratio[k].mean, ratio["mean"].toDouble()), qPrintable(name));
        QVERIFY2(Close(last.ratio[k].low, ratio["ci95_low"].toDouble()), qPrintable(name));
        QVERIFY2(Close(last.ratio[k].high, ratio["ci95_high"].toDouble()), qPrintable(name));
    }
    // The status shows the command that repeats the study, with the values set above.
    QVERIFY(view.studyStatus->text().contains(
        QStringLiteral("zelcalc-sim --runs 12 --generations 250 --seed 77")));
}

// The study's threads run at the lower priority, leave the window's thread
// as it is, and are gone once the view is closed.
void ConvergenceViewTest::studyRunsOnLoweredThreadsThatEndWithTheView()
{
    // Taken before the view exists, because the process may already have threads of its own. Later
    // checks look at the difference.
    const int loweredBefore = LoweredThreads();
    const std::size_t threadsBefore = ThreadPriorities().size();
    ConvergenceView view;
    view.show();
    // Ten thousand runs of ten thousand generations are 100 million generations, far more than can
    // finish before the view is closed.
    view.runsBox->setValue(10'000);
    view.generationsBox->setValue(10'000);
    QSignalSpy finished(&view.StudyPart(), &WindowStudy::Finished);
    view.StartStudy(5);
    // Every worker lowers itself on its first generation.
    QTRY_VERIFY_WITH_TIMEOUT(
        LoweredThreads() - loweredBefore >= static_cast<int>(WindowStudy::Threads()), 20000);
    // On Linux nice values belong to threads, so this asks for the calling thread, the window's.
    // The check expects the tests to be started at nice 0.
    QCOMPARE(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), 0);
    QCOMPARE(sched_getscheduler(0), SCHED_OTHER);
    QVERIFY(!view.stopButton->isHidden() && view.stopButton->isEnabled());
    QVERIFY(!view.startButton->isEnabled());

    view.close();
    // The signal may already have come during close(), and wait() would then wait for a second
    // one. The count is therefore looked at first.
    QVERIFY(finished.count() == 1 || finished.wait(30000));
    QVERIFY(!view.StudyPart().Running());
    // A thread can still be listed for a moment after the study has reported its end, so this
    // count is given time to settle.
    QTRY_COMPARE_WITH_TIMEOUT(ThreadPriorities().size(), threadsBefore, 10000);
    QCOMPARE(LoweredThreads(), loweredBefore);
    // Fewer runs than asked for shows that closing cut the study short.
    QVERIFY(view.StudyPart().RunsDone() < 10'000);
}

void ConvergenceViewTest::stopKeepsTheRunsFinished()
{
    ConvergenceView view;
    view.runsBox->setValue(10'000);
    view.generationsBox->setValue(20'000);
    QSignalSpy finished(&view.StudyPart(), &WindowStudy::Finished);
    view.StartStudy(9);
    // Waiting for 20 runs makes sure that there are results for the stop to keep.
    QTRY_VERIFY_WITH_TIMEOUT(view.StudyPart().RunsDone() >= 20, 30000);
    view.stopButton->click();
    // The button goes dead at the click, before the workers have ended, so a stop cannot be asked
    // for twice.
    QVERIFY(!view.stopButton->isEnabled());
    QVERIFY(finished.wait(30000));
    // Read only after Finished, because runs can still be completed between the click and the end.
    const std::uint64_t runs = view.StudyPart().RunsDone();
    QVERIFY(runs >= 20 && runs < 10'000);
    // Every run stopped counts with the generations it did.
    QCOMPARE(view.StudyPart().Means().front().ratio[2].count, static_cast<std::size_t>(runs));
    QVERIFY(view.startButton->isEnabled() && view.runsBox->isEnabled());
    QVERIFY(view.studyStatus->text().contains(QStringLiteral("stopped")));
    // A stopped study must not look like a completed one.
    QVERIFY(view.progressBar->value() < view.progressBar->maximum());
}

// A hand-made run and study: a ratio not yet computed is empty, a point of
// one run has a mean but no band, numbers come out as exactly.
void ConvergenceViewTest::csvOfTheRunAndTheStudy()
{
    LiveSamples live;
    // With no run and no study there is only the header, hence one newline.
    QCOMPARE(ConvergenceCsv(live, {}).count(u'\n'), 1);
    RunStatistics s;
    live.RunStarted(1, s);
    s.vUnitaryTotal = 4;
    s.vMergedRatioAvg = 2.5F;
    live.TickDone(s);
    // Ends generation 1 with only the first ratio set. The next TickDone therefore belongs to
    // generation 2, which becomes the run_under_way row.
    live.GenerationDone(s);
    // Each average is set together with a total. The values 2.5, 0.75 and 48.125 are exact as
    // floats, so they print without a tail of digits.
    s.vNumPassagesTotal = 10;
    s.vExNihiloPassageAvg = 0.75F;
    s.vOrigPopulationTotal = 50;
    s.vNRpercentage = 48.125F;
    live.TickDone(s);

    Convergence::Point one {7, {}};
    // The false here marks a mean without a band, as for a single run, and the two band columns
    // must come out empty, not as 0.
    one.ratio[0] = {1, 3.25, false, 0, 0, 0, false, 0, 0};
    Convergence::Point two {8, {}};
    two.ratio[0] = {2, 3.0, true, 0.5, 2.5, 3.5, false, 0, 0};
    two.ratio[2] = {2, 0.1, true, 0.05, 0.05, 0.15, false, 0, 0};

    // Each row has 12 fields, so 11 commas however many values are empty. Seventeen significant
    // digits let a reader get the same double back, which is why 0.1 shows as 0.10000000000000001.
    const QString expected = QStringLiteral(
        "series,generation,runs,vMergedRatioAvg,vMergedRatioAvg_ci95_low,vMergedRatioAvg_ci95_high,"
        "vExNihiloPassageAvg,vExNihiloPassageAvg_ci95_low,vExNihiloPassageAvg_ci95_high,"
        "vNRpercentage,vNRpercentage_ci95_low,vNRpercentage_ci95_high\n"
        "run,1,1,2.5,,,,,,,,\n"
        "run_under_way,2,1,2.5,,,0.75,,,48.125,,\n"
        "study,7,1,3.25,,,,,,,,\n"
        "study,8,2,3,2.5,3.5,,,,0.10000000000000001,0.050000000000000003,"
        "0.14999999999999999\n");
    QCOMPARE(ConvergenceCsv(live, {one, two}), expected);
}

void ConvergenceViewTest::copiesItsNumbers()
{
    Fixture fixture;
    ConvergenceView view;
    fixture.form->SetRunWatcher(&view.Watcher());
    fixture.form->SetRunOrigin({ShownSeed, 1});
    Script script(fixture);
    script.Click(Button::Run)
        .When([&] { return view.Live().Ended().size() == 1; }, [&] { script.Click(Button::Quit); });
    script.Start();
    QTRY_VERIFY_WITH_TIMEOUT(fixture.form->Terminated, 120000);
    // Clears what an earlier program or test left, so that only the click can supply the text.
    QGuiApplication::clipboard()->clear();
    view.copyButton->click();
    const QString text = QGuiApplication::clipboard()->text();
    QCOMPARE(text, view.CsvText());
    // The text ends with a newline, and the empty piece after it is skipped. Three lines remain:
    // the header, generation 1 and the generation under way.
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    const RunStatistics first = EngineStatistics(ShownSeed, 1).front();
    // Fields 0 to 3 are the series, the generation, the runs and the first ratio. The float is
    // widened to double and printed with 17 digits, as the CSV does.
    QCOMPARE(lines[1].section(u',', 0, 3),
        QStringLiteral("run,1,1,%1").arg(static_cast<double>(first.vMergedRatioAvg), 0, 'g', 17));
}

void ConvergenceViewTest::savesItsPicture_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("PNG") << QStringLiteral("convergence.png");
    QTest::newRow("SVG") << QStringLiteral("convergence.svg");
}

// The panels with the run, the study and the theories, at the view's size.
void ConvergenceViewTest::savesItsPicture()
{
    QFETCH(QString, file);
    ConvergenceView view;
    view.resize(700, 640);
    view.show();
    // Feeds the view without a window. The cast holds only as long as Watcher() returns the view's
    // own LiveSamples.
    LiveSamples& live = static_cast<LiveSamples&>(view.Watcher());
    for (const RunStatistics& s : EngineStatistics(ShownSeed, 30)) {
        // True for the first sample only, so the run is started once and the other 29 continue it.
        if (live.Ended().empty() && !live.Started())
            live.RunStarted(1, {});
        live.TickDone(s);
        live.GenerationDone(s);
    }
    view.runsBox->setValue(5);
    view.generationsBox->setValue(200);
    QSignalSpy finished(&view.StudyPart(), &WindowStudy::Finished);
    view.StartStudy(3);
    QVERIFY(finished.wait(60000));

    QTemporaryDir folder;
    const QString path = folder.filePath(file);
    QVERIFY(view.SavePicture(path));
    // One colour each for the live run, the study's mean and the theory, so a layer that was not
    // drawn is noticed.
    const QColor colours[]
        = {RatioPanels::LiveColour, RatioPanels::MeanColour, RatioPanels::TheoryColour};
    // An SVG is checked through its text, where labels and colours can be found as written. The
    // branch returns before the pixel checks.
    if (file.endsWith(QStringLiteral(".svg"))) {
        QSvgRenderer svg(path);
        QVERIFY(svg.isValid());
        QCOMPARE(svg.viewBox().size(), view.panels->size());
        QFile text(path);
        QVERIFY(text.open(QIODevice::ReadOnly));
        const QByteArray bytes = text.readAll();
        for (const Ratio& ratio : Ratios)
            QVERIFY2(bytes.contains(ratio.label), ratio.label);
        // name() gives the form #rrggbb in small letters, and the file must spell the colours the
        // same way.
        for (const QColor& colour : colours)
            QVERIFY2(bytes.contains(colour.name().toLatin1()), qPrintable(colour.name()));
        return;
    }
    QImage image;
    // Naming the format makes the load fail if the file holds something other than PNG.
    QVERIFY(image.load(path, "PNG"));
    QCOMPARE(image.size(), view.panels->size());
    for (const QColor& colour : colours)
        QVERIFY2(HasColour(image, colour), qPrintable(colour.name()));
}

void ConvergenceViewTest::savingWhereItCannotFails()
{
    ConvergenceView view;
    view.show();
    QTemporaryDir folder;
    // The new folder has no subfolder called missing, so the file cannot be created. SavePicture
    // must report that by returning false.
    for (const char* name : {"missing/convergence.png", "missing/convergence.svg"})
        QVERIFY2(!view.SavePicture(folder.filePath(QLatin1String(name))), name);
}

// Makes a main that creates the application object before the slots run. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(ConvergenceViewTest)
#include "ConvergenceViewTest.moc"
