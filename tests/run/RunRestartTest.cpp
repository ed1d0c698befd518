// SPDX-License-Identifier: GPL-3.0-or-later
// Restarts that replace the run in progress without nesting, and the end of
// the program from inside every kind of wait.

#include <QRegularExpression>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>

#include "RunTestSupport.h"

using namespace runtest;

namespace {

// Of the window's thread beside a study: the main arena's blocks in use
// and the mapped blocks, from malloc_info's report, so that what the
// study's threads allocate in their own arenas does not count.
std::size_t WindowThreadHeapInUse()
{
    char* text = nullptr;
    std::size_t length = 0;
    FILE* report = open_memstream(&text, &length);
    malloc_info(0, report);
    std::fclose(report);
    const QString xml = QString::fromLatin1(text, static_cast<qsizetype>(length));
    std::free(text);
    const auto size = [](const QString& part, const QString& element) {
        const QRegularExpression pattern(element + QStringLiteral(R"re([^>]*size="(\d+)")re"));
        return part.indexOf(pattern) < 0 ? 0ULL : pattern.match(part).captured(1).toULongLong();
    };
    const QString mainArena = xml.section(QStringLiteral("</heap>"), 0, 0);
    const QString totals = xml.section(QStringLiteral("</heap>"), -1);
    return size(mainArena, QStringLiteral(R"(<system type="current")"))
        - size(mainArena, QStringLiteral(R"(<total type="fast")"))
        - size(mainArena, QStringLiteral(R"(<total type="rest")"))
        + size(totals, QStringLiteral(R"(<total type="mmap")"));
}

std::size_t HeapInUse()
{
    if (BesideAStudy())
        return WindowThreadHeapInUse();
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// What an interrupted run could still change.
struct Snapshot
{
    Tick t = 0;
    RunStatistics stats;
    QStringList texts;
    std::vector<std::uint32_t> chart;
    std::int64_t clockReads = 0;
    int runLoopDepth = 0;

    static Snapshot Of(Fixture& f)
    {
        ZELcalculationform& form = *f.form;
        Snapshot s;
        s.t = form.t;
        s.stats = form.Stats;
        s.texts = {form.cmdRun->text(), form.cmdStep->text(), form.cmdPause->text(),
            form.cmdNGroups->text(), form.lblStatus->text(), form.lblNumEvents->text(),
            form.MergedRatio->text(), form.ExNihiloRatio->text(), form.ReductionPercentage->text()};
        s.chart = ChartPixels(form);
        s.clockReads = f.clock.Reads();
        s.runLoopDepth = form.RunLoopDepth();
        return s;
    }
    bool operator==(const Snapshot& o) const
    {
        return t == o.t && stats.vNumEventsTotal == o.stats.vNumEventsTotal
            && stats.vOrigPopulationTotal == o.stats.vOrigPopulationTotal && texts == o.texts
            && chart == o.chart && clockReads == o.clockReads;
    }
};

// Column of tick 0: every pixel that a fresh run's first tick may draw.
bool OnlyTickZeroDrawn(const ZELcalculationform& form)
{
    const ChartRaster& raster = form.timelineBox->Raster();
    const std::uint32_t background = ChartRaster::ToPixel(ChartRaster::Background);
    const int x0 = form.Calc->XOffset;
    const int x1 = x0 + std::max<int>(1, form.Calc->XScale);
    for (int y = 0; y < ChartRaster::Height; ++y)
        for (int x = 0; x < ChartRaster::Width; ++x)
            if ((x < x0 || x >= x1) && raster.PixelAt(x, y) != background)
                return false;
    return true;
}

} // namespace

class RunRestartTest : public QObject
{
    Q_OBJECT

private slots:
    void restartStormLeavesOneRunLoop();
    void endInsideAWait_data();
    void endInsideAWait();
};

// A thousand run starts during a run, every fifth from inside a group view:
// one run loop throughout, the group view gone, no heap growth, and each new
// run counting from zero on an erased chart.
void RunRestartTest::restartStormLeavesOneRunLoop()
{
    Fixture f(11);
    ZELcalculationform& form = *f.form;
    Script script(f);
    constexpr int Restarts = 1000;
    int restarts = 0;
    int firstTicksChecked = 0;
    int maxDepth = 0;
    int maxGroupDepth = 0;
    std::size_t heapAfterWarmUp = 0;
    std::size_t heapAtEnd = 0;
    double restartWaitStart = -1.0;
    script.onPoll = [&] {
        maxDepth = std::max(maxDepth, form.RunLoopDepth());
        maxGroupDepth = std::max(maxGroupDepth, form.GroupViewDepth());
        // The first wait of a fresh run: its first tick and nothing else.
        if (restartWaitStart >= 0.0 && form.StartTime != restartWaitStart) {
            restartWaitStart = -1.0;
            ++firstTicksChecked;
            if (form.t != 0 || !InTickWait(form) || form.Stats.vNumEventsTotal > 1)
                script.Fail(QStringLiteral("fresh run at t = %1 with %2 events")
                                .arg(form.t)
                                .arg(form.Stats.vNumEventsTotal));
            if (form.lblNumEvents->text() != QString::number(form.Stats.vNumEventsTotal))
                script.Fail("first tick did not rewrite the event counter");
            if (!OnlyTickZeroDrawn(form))
                script.Fail("the chart holds more than the fresh run's first tick");
            if (form.GroupViewDepth() != 0)
                script.Fail("a group view outlived the restart");
        }
    };
    script.afterClick = [&](Button b) {
        if (b != Button::Run)
            return;
        ++restarts;
        if (form.RunLoopDepth() != 1)
            script.Fail(QStringLiteral("run loop depth %1").arg(form.RunLoopDepth()));
        if (form.t != 0 || form.Stats.vNumEventsTotal != 0 || form.Stats.vOrigPopulationTotal != 0
            || form.Stats.vMergedRatioAvg != 0.0F || form.StepTarget != 0)
            script.Fail("run start did not reset the statistics");
        if (!ChartIsBlank(form))
            script.Fail("run start did not erase the chart");
        if (StateOf(form) != 2)
            script.Fail(QStringLiteral("run start gave %1").arg(Describe(form)));
        restartWaitStart = form.StartTime;
        if (restarts == 100)
            heapAfterWarmUp = HeapInUse();
        if (restarts == Restarts)
            heapAtEnd = HeapInUse();
    };
    for (int i = 0; i < Restarts; ++i) {
        if (i % 5 == 4) {
            script.When([&] { return form.t != 0; }, [&] { script.ClickNow(Button::Groups); });
            script.When(
                [&] { return form.GroupViewDepth() == 1; }, [&] { script.ClickNow(Button::Run); });
        } else {
            // Restarts at different points: in a tick's wait, a few ticks on.
            const int ticks = i % 4;
            script.When([&, ticks] { return form.t >= ticks && restartWaitStart < 0.0; },
                [&] { script.ClickNow(Button::Run); });
        }
    }
    script.When([&] { return restartWaitStart < 0.0; }, [] {});
    script.Click(Button::Quit);
    script.Start();
    form.cmdRun->click();

    QVERIFY2(script.failures.isEmpty(), qPrintable(script.failures.join('\n')));
    QCOMPARE(restarts, Restarts);
    QCOMPARE(firstTicksChecked, Restarts);
    QCOMPARE(maxDepth, 1);
    QCOMPARE(maxGroupDepth, 1);
    QCOMPARE(form.RunLoopDepth(), 0);
    const auto growth = static_cast<long long>(heapAtEnd) - static_cast<long long>(heapAfterWarmUp);
    qInfo("heap in use grew by %lld bytes over %d restarts", growth, Restarts - 100);
    // 900 leaked engines or stacks would be megabytes.
    QVERIFY2(growth < 256 * 1024, qPrintable(QStringLiteral("heap grew by %1 bytes").arg(growth)));
}

void RunRestartTest::endInsideAWait_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("close");
    for (const char* where : {"tick wait", "hold", "stepped hold", "group view", "warning box"}) {
        QTest::addRow("quit in %s", where) << QString(where) << false;
        QTest::addRow("close in %s", where) << QString(where) << true;
    }
}

// Quit or the close command inside any wait of a run: help is told to quit,
// the end action runs once, and nothing of the interrupted run happens after
// it: no tick, label, drawing or clock read.
void RunRestartTest::endInsideAWait()
{
    QFETCH(QString, where);
    QFETCH(bool, close);
    Fixture f(13);
    ZELcalculationform& form = *f.form;
    Script script(f);
    Snapshot atEnd;
    f.onEnd = [&] { atEnd = Snapshot::Of(f); };
    auto end = [&] {
        if (close)
            form.close();
        else
            form.cmdQuit->click();
    };
    const bool stepped = where == "stepped hold";
    if (where == "tick wait") {
        script.When([&] { return form.t >= 5 && InTickWait(form); }, end);
    } else if (where == "hold") {
        script.When([&] { return form.t >= 5; }, [&] { script.ClickNow(Button::Pause); });
        script.When([&] { return Holding(form); }, end);
    } else if (stepped) {
        script.When([&] { return Holding(form) && form.Stats.vNumEventsTotal == 1; }, end);
    } else if (where == "group view") {
        script.When([&] { return form.t >= 5; }, [&] { script.ClickNow(Button::Groups); });
        script.When([&] { return form.GroupViewDepth() == 1; }, end);
    } else {
        script.onWarning = [&](QMessageBox&) { end(); };
        script.When(
            [&] { return form.t >= 5; }, [&] { form.Stats.vOrigPopulationTotal = 2000000001; });
    }
    script.Start();
    ButtonOf(form, stepped ? Button::Step : Button::Run)->click();

    QVERIFY2(script.failures.isEmpty(), qPrintable(script.failures.join('\n')));
    QCOMPARE(f.endCalls, 1);
    QVERIFY(form.Terminated);
    QCOMPARE(f.help.Count(HELP_QUIT), 1);
    QCOMPARE(atEnd.runLoopDepth, 1);
    QVERIFY2(Snapshot::Of(f) == atEnd, "the interrupted run went on after the end");
    QCOMPARE(form.RunLoopDepth(), 0);
    QCOMPARE(form.GroupViewDepth(), 0);
    if (where == "warning box")
        QCOMPARE(script.warningTexts.size(), 1);

    // After the end no handler does anything.
    form.cmdRun->click();
    form.cmdStep->click();
    QCOMPARE(form.RunLoopDepth(), 0);
    QVERIFY2(Snapshot::Of(f) == atEnd, "a click after the end changed the window");
}

QTEST_MAIN(RunRestartTest)
#include "RunRestartTest.moc"
