// SPDX-License-Identifier: GPL-3.0-or-later
// The chart's tooltip, context menu and shortcuts on a running window: the
// tooltip in a stepped hold, the saved picture, the copied statistics, and
// that none of them changes or holds the run.

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include "RunTestSupport.h"

using namespace runtest;

namespace {

// Asks the chart for its tooltip at pixel (x, y) of its drawing area, as
// the window system does when the pointer rests there.
QString ToolTipAt(TimelineBox& box, int x, int y)
{
    // Pixel (x, y) counts from the contents rectangle, so a frame around the box does not shift
    // it. sendEvent delivers the event before it returns, so the tooltip state can be read
    // straight after. A tip still up from an earlier call would be read as this one's, which makes
    // the order of calls matter.
    const QPoint position = box.contentsRect().topLeft() + QPoint(x, y);
    QHelpEvent event(QEvent::ToolTip, position, box.mapToGlobal(position));
    QApplication::sendEvent(&box, &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// What the window shows of its run: captions, status and labels.
QStringList Shown(const ZELcalculationform& form)
{
    // Callers pick texts by position: 5 is the event count, 6 to 8 are the three ratios. A new
    // text belongs at the end, or the indices in copiedStatisticsHoldTheValuesShown must move with
    // it.
    return {form.cmdRun->text(), form.cmdStep->text(), form.cmdPause->text(),
        form.cmdNGroups->text(), form.lblStatus->text(), form.lblNumEvents->text(),
        form.MergedRatio->text(), form.ExNihiloRatio->text(), form.ReductionPercentage->text()};
}

} // namespace

// Each test builds its own Fixture with a fixed seed. Those that need a run queue their steps on a
// Script first, then click a start button; the checks below that click count on it returning only
// after the queued Quit has ended the run. Inside the steps, problems go to script.Fail, because a
// QVERIFY there would return from the lambda alone and not from the test.
class ChartActionsTest : public QObject
{
    Q_OBJECT

private slots:
    void tooltipOverAMergedPassageInAStepHold();
    void savedImageIsTheChartWhenAskedWhileTheRunGoesOn();
    void copiedStatisticsHoldTheValuesShown();
    void menuOffersItsActionsWithTheirShortcuts();
    void saveTellsOfEveryFailedSaveAndOfNoOther();
    // Qt Test pairs this with the test of the same name by the _data suffix and runs that test
    // once for each row.
    void saveDialogStartsInPicturesElseHome_data();
    void saveDialogStartsInPicturesElseHome();
};

void ChartActionsTest::tooltipOverAMergedPassageInAStepHold()
{
    // The run is stepped from event to event until the newest one has passed at least two, and the
    // tooltips are then read in that hold. The texts are kept in locals and checked after the run
    // has ended.
    Fixture f(3);
    ZELcalculationform& form = *f.form;
    Script script(f);
    bool found = false;
    QString lineTip, newbornTip, emptyTip;
    script.onPoll = [&] {
        // A poll can come while a Step click is still on its way. Without the in-flight test a
        // second click would be sent for the same hold.
        if (found || !Holding(form) || script.ClicksInFlight() > 0)
            return;
        const ZELcalculations& calc = *form.Calc;
        // Two are needed because the line's tooltip is later expected to list at least two
        // "passed: slot" entries.
        if (calc.NumPassed < 2) {
            script.ClickNow(Button::Step); // on to the next event
            return;
        }
        found = true;
        const ChartLookup::Passage& passage = form.Lookup().Passages().back();
        const ChartLookup::Passage::Passer& passer = passage.passed.front();
        // A point of the passer's line to the newborn that lies between rows.
        const int x0 = 13 + passer.death, y0 = 3 + 5 * passer.slot;
        // Tick n lies in pixel column 13 + n and slot n in pixel row 3 + 5 * n, the same mapping
        // as for the passer's end of the line.
        const int x1 = 13 + passage.tick, y1 = 3 + 5 * passage.newborn;
        int x = (x0 + x1) / 2, y = (y0 + y1) / 2;
        // The midpoint can fall on a slot's row, where (y - 3) % 5 is 0; then the quarter point is
        // tried, and after it the three-quarter point. From slot 2 at tick 40 to slot 4 at tick 60
        // the ends are (53, 13) and (73, 23). The midpoint (63, 18) is on row 3, so the quarter
        // point (58, 15) is taken: 12 % 5 is 2, and the second pass leaves it alone.
        for (const int quarter : {1, 3}) {
            if ((y - 3) % 5 == 0) {
                x = x0 + (x1 - x0) * quarter / 4;
                y = y0 + (y1 - y0) * quarter / 4;
            }
        }
        // First, while no tooltip is up: a hidden one fades out only later.
        emptyTip = ToolTipAt(*form.timelineBox, 612, 130); // the last column, not drawn yet
        lineTip = ToolTipAt(*form.timelineBox, x, y);
        newbornTip = ToolTipAt(*form.timelineBox, x1, y1);
        if (form.Paused || !form.Stepped)
            script.Fail("the tooltips changed the hold");
    };
    // An empty action makes this a gate: the queued Quit waits until onPoll has taken its
    // tooltips.
    script.When([&] { return found; }, [] {});
    script.Click(Button::Quit);
    script.Start();
    form.cmdStep->click();

    QVERIFY2(script.failures.isEmpty(), qPrintable(script.failures.join('\n')));
    QVERIFY(found);
    QVERIFY2(lineTip.contains(QStringLiteral("Merged passage at tick")), qPrintable(lineTip));
    QVERIFY2(lineTip.contains(QStringLiteral("newborn: slot")), qPrintable(lineTip));
    QVERIFY2(lineTip.count(QStringLiteral("passed: slot")) >= 2, qPrintable(lineTip));
    // The newborn's dot: its group, with the group's colour as a swatch.
    const Colour group = form.Calc->GroupColor[form.Calc->NewestIndex];
    // Each channel is two hex digits padded with a zero, in lower case: 10, 200, 255 gives
    // #0ac8ff. The colour is read after the run has quit, so the check relies on NewestIndex still
    // being the newborn of the hold.
    const QString swatch = QStringLiteral("background-color:#%1%2%3")
                               .arg(RedOf(group), 2, 16, QLatin1Char('0'))
                               .arg(GreenOf(group), 2, 16, QLatin1Char('0'))
                               .arg(BlueOf(group), 2, 16, QLatin1Char('0'));
    QVERIFY2(newbornTip.contains(swatch), qPrintable(newbornTip));
    QVERIFY2(newbornTip.contains(QStringLiteral("noetic group of")), qPrintable(newbornTip));
    QCOMPARE(emptyTip, QString());
}

void ChartActionsTest::savedImageIsTheChartWhenAskedWhileTheRunGoesOn()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("generation.png"));
    Fixture f(5);
    ZELcalculationform& form = *f.form;
    Script script(f);
    std::vector<std::uint32_t> asked;
    RunStatistics statsAsked;
    QStringList shownAsked;
    Tick tickAsked = 0;
    // Pixels, statistics and texts are taken before the action is triggered, so they are the
    // reference for both the file and the check that the request left the run as it was.
    script.When([&] { return form.t == 300; },
        [&] {
            asked = ChartPixels(form);
            statsAsked = form.Stats;
            shownAsked = Shown(form);
            tickAsked = form.t;
            form.saveChartAction->trigger();
            if (form.SaveDialog() == nullptr)
                script.Fail("no save dialog");
            if (Shown(form) != shownAsked
                || form.Stats.vNumEventsTotal != statsAsked.vNumEventsTotal)
                script.Fail("the request changed the run");
        });
    // The run ticks on while the dialog is open.
    script.When([&] { return form.t >= tickAsked + 20; },
        [&] {
            if (form.SaveDialog() == nullptr || !form.SaveDialog()->isVisible()) {
                script.Fail("the dialog closed by itself");
                return;
            }
            // Typed into the file name box, as a user would.
            auto* name = form.SaveDialog()->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (name == nullptr) {
                script.Fail("the dialog has no file name box");
                return;
            }
            name->setText(path);
            // QFileDialog's own accept is protected. Called through QDialog, where it is public,
            // the virtual call still reaches QFileDialog's version, which takes up the typed name.
            static_cast<QDialog*>(form.SaveDialog())->accept(); // the dialog's own accept
        });
    script.Click(Button::Quit);
    script.Start();
    form.cmdRun->click();

    QVERIFY2(script.failures.isEmpty(), qPrintable(script.failures.join('\n')));
    QImage saved(path);
    QVERIFY2(!saved.isNull(), qPrintable(path));
    QCOMPARE(saved.size(), QSize(ChartRaster::Width, ChartRaster::Height));
    // A PNG may load in another pixel format. RGB32 gives one 32-bit value per pixel, the form in
    // which ChartPixels is compared.
    saved = saved.convertToFormat(QImage::Format_RGB32);
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < saved.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(saved.constScanLine(y));
        pixels.insert(pixels.end(), row, row + saved.width());
    }
    QVERIFY(pixels == asked);
    // Without this difference, a picture taken only when the dialog was accepted would pass the
    // comparison above as well.
    QVERIFY(pixels != ChartPixels(form)); // the run drew on after the request
}

void ChartActionsTest::copiedStatisticsHoldTheValuesShown()
{
    Fixture f(7);
    ZELcalculationform& form = *f.form;
    // Before the first run: the labels' first texts.
    form.copyStatisticsAction->trigger();
    const QString before = QGuiApplication::clipboard()->text();
    QVERIFY2(before.contains(
                 QStringLiteral("merged : unitary passages\t0.000\t( theoretically 3:1 )\n")),
        qPrintable(before));
    QVERIFY2(before.contains(
                 QStringLiteral("noetic reduction per gen.\t00.00 %\t( theoretically 50% )\n")),
        qPrintable(before));
    QVERIFY2(before.contains(QStringLiteral("vNumEventsTotal\t0\n")), qPrintable(before));

    Script script(f);
    QString copied;
    QStringList shown;
    RunStatistics stats;
    // At least one merged passage is awaited so that the merged ratio has a number to show; the
    // last check of this test confirms that it is not the "- - -" placeholder.
    script.When([&] { return form.Stats.vNumEventsTotal > 80 && form.Stats.vMergedTotal > 0; },
        [&] {
            shown = Shown(form);
            stats = form.Stats;
            form.copyStatisticsAction->trigger();
            copied = QGuiApplication::clipboard()->text();
            if (Shown(form) != shown)
                script.Fail("copying changed what the window shows");
        });
    script.Click(Button::Quit);
    script.Start();
    form.cmdRun->click();

    QVERIFY2(script.failures.isEmpty(), qPrintable(script.failures.join('\n')));
    // Skipping empty parts drops the piece after the final newline, but would also hide blank
    // lines in between. The comparison of the whole text further down covers those.
    const QStringList lines = copied.split(u'\n', Qt::SkipEmptyParts);
    // Twelve statistics and three ratio rows.
    QCOMPARE(lines.size(), 15);
    // Up to nine significant digits without trailing zeros: 2.5 stays "2.5", and a third becomes
    // "0.333333333".
    const auto number = [](double v) { return QString::number(v, 'g', 9); };
    const QStringList expected = {
        QStringLiteral("vNumEventsTotal\t%1").arg(stats.vNumEventsTotal),
        QStringLiteral("vNumPassagesTotal\t%1").arg(stats.vNumPassagesTotal),
        QStringLiteral("vNumPassedTotal\t%1").arg(stats.vNumPassedTotal),
        QStringLiteral("vPassedAvg\t%1").arg(number(stats.vPassedAvg)),
        QStringLiteral("vUnitaryTotal\t%1").arg(stats.vUnitaryTotal),
        QStringLiteral("vMergedTotal\t%1").arg(stats.vMergedTotal),
        QStringLiteral("vMergedRatioAvg\t%1").arg(number(stats.vMergedRatioAvg)),
        QStringLiteral("vOrigPopulationTotal\t%1").arg(stats.vOrigPopulationTotal),
        QStringLiteral("vReducedTotal\t%1").arg(stats.vReducedTotal),
        QStringLiteral("vNumExNihiloTotal\t%1").arg(stats.vNumExNihiloTotal),
        QStringLiteral("vExNihiloPassageAvg\t%1").arg(number(stats.vExNihiloPassageAvg)),
        QStringLiteral("vNRpercentage\t%1").arg(number(stats.vNRpercentage)),
        QStringLiteral("merged : unitary passages\t%1\t( theoretically 3:1 )").arg(shown[6]),
        QStringLiteral("ex nihilo : other passages\t%1\t( theoretically 1:1 )").arg(shown[7]),
        QStringLiteral("noetic reduction per gen.\t%1 %\t( theoretically 50% )").arg(shown[8]),
    };
    QCOMPARE(lines, expected);
    // The whole text: every line ends in a newline, and there is nothing else.
    QCOMPARE(copied, expected.join(u'\n') + u'\n');
    // Ties the label to the statistics, as the copied count is compared only with the latter.
    QCOMPARE(shown[5], QString::number(stats.vNumEventsTotal));
    QVERIFY(shown[6] != QStringLiteral("- - -"));
}

void ChartActionsTest::menuOffersItsActionsWithTheirShortcuts()
{
    Fixture f(9);
    ZELcalculationform& form = *f.form;
    const QList<QAction*> actions = form.chartMenu->actions();
    QCOMPARE(actions.size(), 4);
    QCOMPARE(actions[0]->text(), QStringLiteral("Save Chart Image\u2026"));
    QCOMPARE(actions[0]->shortcut(), QKeySequence(QKeySequence::Save));
    QCOMPARE(actions[1]->text(), QStringLiteral("Copy Statistics"));
    QCOMPARE(actions[1]->shortcut(), QKeySequence(QKeySequence::Copy));
    QVERIFY(actions[2]->isSeparator());
    QCOMPARE(actions[3], form.showConvergenceAction);
    QCOMPARE(actions[3]->text(), QStringLiteral("Show Convergence"));
    QCOMPARE(actions[3]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
    QCOMPARE(form.timelineBox->contextMenuPolicy(), Qt::CustomContextMenu);

    // The keys work on the window, whichever control has the focus.
    QApplication::setActiveWindow(&form);
    // Window shortcuts answer only in an active window, so the keys must not be sent before
    // activation has arrived.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Emptied first, so that text left by an earlier copy cannot stand in for what the shortcut
    // copies.
    QGuiApplication::clipboard()->clear();
    form.cmdPause->setFocus();
    QTest::keySequence(&form, QKeySequence::Copy);
    QVERIFY(
        QGuiApplication::clipboard()->text().startsWith(QStringLiteral("vNumEventsTotal\t0\n")));
    QTest::keySequence(&form, QKeySequence::Save);
    QVERIFY(form.SaveDialog() != nullptr);
    form.SaveDialog()->reject();
    QSignalSpy shown(form.showConvergenceAction, &QAction::triggered);
    QTest::keySequence(&form, QKeySequence(Qt::CTRL | Qt::Key_G));
    QCOMPARE(shown.count(), 1);

    // A right click on the chart opens the menu at once, without holding.
    emit form.timelineBox->customContextMenuRequested(QPoint(100, 100));
    // Retried with the event loop running, so the menu need not be visible the moment the signal
    // returns.
    QTRY_VERIFY(form.chartMenu->isVisible());
    form.chartMenu->hide();
}

namespace {

// Saves through the dialog as a user does, and gives the texts of the
// message boxes that the save left open, closing them.
QStringList SaveAndTakeMessages(ZELcalculationform& form, const QString& path)
{
    form.saveChartAction->trigger();
    QFileDialog* dialog = form.SaveDialog();
    // These early returns give texts that match no expected list, so the caller's QCOMPARE fails
    // and shows the reason.
    if (dialog == nullptr)
        return {QStringLiteral("no save dialog")};
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name == nullptr)
        return {QStringLiteral("no file name box")};
    name->setText(path);
    static_cast<QDialog*>(dialog)->accept();
    QStringList texts;
    // Finds only boxes that are descendants of the form and already open when accept returns.
    // Hidden ones, such as a box closed earlier but not yet deleted, are passed over. An empty
    // result means that the save reported nothing.
    for (QMessageBox* box : form.findChildren<QMessageBox*>()) {
        if (!box->isVisible())
            continue;
        texts << box->windowTitle() + u'|' + box->text();
        box->done(QMessageBox::Ok);
    }
    // The dialog and the boxes close and go: the next save opens a new one.
    if (!QTest::qWaitFor([&] { return form.SaveDialog() == nullptr; }))
        texts << QStringLiteral("the save dialog stayed");
    return texts;
}

} // namespace

void ChartActionsTest::saveTellsOfEveryFailedSaveAndOfNoOther()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Fixture f(11);
    ZELcalculationform& form = *f.form;
    // A folder that does not exist: no one can write there, not even root.
    const QString missing = folder.filePath(QStringLiteral("no such folder/chart.png"));
    const QString good = folder.filePath(QStringLiteral("chart.png"));
    const QString missingAgain = folder.filePath(QStringLiteral("no such folder/again.png"));
    // Builds the same "title|text" form that SaveAndTakeMessages returns.
    const auto failed = [](const QString& path) {
        return QStringList {QStringLiteral("Save Chart Image|The chart could not be saved as %1.")
                                .arg(QDir::toNativeSeparators(path))};
    };

    // Failure, success, failure: the good save shows that no message is carried over, and the
    // second failure that the message is not given just once.
    QCOMPARE(SaveAndTakeMessages(form, missing), failed(missing));
    QCOMPARE(SaveAndTakeMessages(form, good), QStringList());
    QVERIFY(!QImage(good).isNull());
    QCOMPARE(SaveAndTakeMessages(form, missingAgain), failed(missingAgain));
    QVERIFY(!QFileInfo::exists(missing) && !QFileInfo::exists(missingAgain));
}

void ChartActionsTest::saveDialogStartsInPicturesElseHome_data()
{
    // The folders made in the home folder, what user-dirs.dirs names as the
    // Pictures folder (none: the default, Pictures), and where the dialog
    // opens.
    QTest::addColumn<QStringList>("made");
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Pictures") << QStringList {"Pictures"} << QString() << "Pictures";
    QTest::newRow("no Pictures folder") << QStringList {} << QString() << "";
    QTest::newRow("named folder") << QStringList {"Pictures", "Bilder"} << "Bilder"
                                  << "Bilder";
    // Pictures exists here, yet home is expected: a named folder that is missing does not fall
    // back to the default one. An empty expected value stands for the home folder itself.
    QTest::newRow("named folder missing") << QStringList {"Pictures"} << "Bilder"
                                          << "";
}

void ChartActionsTest::saveDialogStartsInPicturesElseHome()
{
    QFETCH(QStringList, made);
    QFETCH(QString, named);
    QFETCH(QString, expected);
    QTemporaryDir home, current;
    QVERIFY(home.isValid() && current.isValid());
    const QDir homeDir(home.path());
    for (const QString& folder : made)
        QVERIFY(homeDir.mkpath(folder));
    QVERIFY(homeDir.mkpath(QStringLiteral(".config")));
    if (!named.isEmpty()) {
        // The file object lives only in this block, so the line is flushed and closed before the
        // dialog is opened.
        QFile dirs(homeDir.filePath(QStringLiteral(".config/user-dirs.dirs")));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write(QStringLiteral("XDG_PICTURES_DIR=\"$HOME/%1\"\n").arg(named).toUtf8());
    }
    // The environment and the current folder belong to the whole process. They are put back before
    // the final checks, because a failing QVERIFY returns at once and would leave the next rows
    // with a deleted home.
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QString oldCurrent = QDir::currentPath();
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", homeDir.filePath(QStringLiteral(".config")).toUtf8());
    // The current folder is neither: a dialog opened there would be wrong.
    QDir::setCurrent(current.path());

    Fixture f(1);
    f.form->saveChartAction->trigger();
    QFileDialog* dialog = f.form->SaveDialog();
    // Read before the dialog is rejected; afterwards the pointer is only compared with null. Both
    // sides of the later comparison are canonical, so a temporary folder reached through a
    // symbolic link still matches.
    const QString opened = dialog != nullptr ? dialog->directory().canonicalPath() : QString();
    if (dialog != nullptr)
        dialog->reject();
    QDir::setCurrent(oldCurrent);
    qputenv("HOME", oldHome);
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing, so each case is restored as it was.
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);

    QVERIFY(dialog != nullptr);
    QCOMPARE(opened, QFileInfo(homeDir.filePath(expected)).canonicalFilePath());
}

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included here,
// after the definition.
QTEST_MAIN(ChartActionsTest)
#include "ChartActionsTest.moc"
