// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>

#include "ChartLookup.h"
#include "Clock.h"
#include "FastForward.h"
#include "HeldClicks.h"
#include "RandomSource.h"
#include "RunOrigin.h"
#include "RunStatistics.h"
#include "RunWatcher.h"
#include "ZELcalculations.h"

class QAction;
class QFileDialog;
class QLabel;
class QMenu;
class QPushButton;
class TimelineBox;

// The calculator's one window: its controls, the run loop and the buttons'
// state machine, start-up and end of the program.
//
// The controls stand at fixed pixel positions of the client area; nothing
// moves or resizes with the window. The constructor connects each button's
// clicked signal to its click handler.
class ZELcalculationform : public QWidget
{
    Q_OBJECT

public:
    ZELcalculationform(Clock& clock, RandomSource& random, QWidget* parent = nullptr);
    ~ZELcalculationform() override;

    // Lifecycle. Form_Load runs before the window is first shown and hands
    // its handle to the help module. Unload is what closing the window does:
    // Form_Unload, which tells help to quit and then runs Form_Terminate,
    // which ends the program. When a test has put an end action of its own in
    // place, these return, with Terminated set; the window then hides.
    void Form_Load();
    void Form_Unload(bool& Cancel);
    void Form_Terminate();
    void Unload();

    // The design's interface font: "MS Sans Serif" where the machine has it,
    // else the metric-compatible Liberation Sans.
    static QFont DesignFont(double pointSize, bool bold);

    // Where the run starts from this one on begin; see RunOrigin.
    void SetRunOrigin(const RunOrigin& origin);
    // Generations the fast model runs between two looks at the window's
    // events while it works its way to the origin's generation.
    static constexpr std::int64_t FastForwardPortion = 4096;

    // Click handlers.
    void cmdRun_Click();
    void cmdStep_Click();
    void cmdPause_Click();
    void cmdNGroups_Click();
    void cmdHelp_Click();
    void cmdQuit_Click();

    // Waits `seconds` on the run loop's clock while dispatching window events.
    void TimedWait(double seconds);
    // The lengths of the waits, in seconds: after every tick; of each wait
    // while the run holds (paused, or a stepped run at its next event); of
    // each wait while the group view holds. PauseTime holds the length of
    // the wait in progress.
    static constexpr double TickWait = 0.005;
    static constexpr double HoldWait = 0.5;
    static constexpr double GroupViewWait = 0.5;

    // The chart's context menu and its shortcuts. None of them changes the
    // run, and none holds it: the file dialog does not wait in a loop of its
    // own, so the run loop goes on ticking while it is open.
    // Save Chart Image...: the chart's pixels as they stand now, written as PNG
    // to the file the user then picks.
    void SaveChartImage();
    // Copy Statistics: StatisticsText() on the clipboard.
    void CopyStatistics();
    // The twelve statistics, then the three ratios as their labels show them,
    // one a line: name, tab, value (and for a ratio, tab, its theory).
    QString StatisticsText() const;
    // The tooltip for a point of the chart: what ChartLookup finds there.
    QString ChartToolTip(const QPointF& chartPoint) const;
    const ChartLookup& Lookup() const { return lookup_; }
    // The open save dialog, if any.
    QFileDialog* SaveDialog() const;

    // Controls.
    QPushButton* cmdRun = nullptr;
    QPushButton* cmdStep = nullptr;
    QPushButton* cmdPause = nullptr;
    QPushButton* cmdNGroups = nullptr;
    QPushButton* cmdHelp = nullptr;
    QPushButton* cmdQuit = nullptr;
    QLabel* lblStatusText = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblNumEventsText = nullptr;
    QLabel* lblNumEvents = nullptr;
    QLabel* MergedRatioLabel = nullptr;
    QLabel* MergedRatio = nullptr;
    QLabel* MergedLbl2 = nullptr;
    QLabel* RatioExNihiloLabel = nullptr;
    QLabel* ExNihiloRatio = nullptr;
    QLabel* ExNihiloLbl2 = nullptr;
    QLabel* NooeticReductionPercentageLabel = nullptr;
    QLabel* ReductionPercentage = nullptr;
    QLabel* percentLabel = nullptr;
    QLabel* NRlabel2 = nullptr;
    TimelineBox* timelineBox = nullptr;
    QMenu* chartMenu = nullptr;
    QAction* saveChartAction = nullptr;
    QAction* copyStatisticsAction = nullptr;
    // Show Convergence: whoever owns the convergence view connects to it.
    QAction* showConvergenceAction = nullptr;

    // Told of every run start, tick and generation end; none by default.
    void SetRunWatcher(RunWatcher* watcher) { watcher_ = watcher; }

    // Run state.
    std::unique_ptr<ZELcalculations> Calc;
    bool Restarting = false;
    bool Paused = false;
    bool Stepped = false;
    std::int32_t StepTarget = 0;
    bool Unique = false;
    std::int32_t TryCount = 0;
    Tick t = 0;
    double PauseTime = 0.0;
    double StartTime = 0.0;
    RunStatistics Stats;
    // Set by Form_Terminate before it ends the program; every loop and handler
    // that finds it set returns at once.
    bool Terminated = false;

    // Run loops on the stack: 0 before the first run, 1 from then on. A run
    // start inside a wait replaces the run without nesting a new loop.
    int RunLoopDepth() const { return runLoopDepth_; }
    // Group views holding on the stack: 0 or 1.
    int GroupViewDepth() const { return groupViewDepth_; }
    // A ratio as its label shows it: "- - -" for 0, otherwise at least one
    // integer digit, no group separators, `decimals` places rounded to the
    // nearest, with '.' whatever the user's locale.
    static QString RatioText(float value, int decimals);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void StartRun(bool stepped);
    std::optional<HeldClicks::Asked> ReachOriginGeneration(bool stepped);
    void ResetStatistics();
    void PrepareRun();
    void RunLoop();
    bool RunGeneration();
    bool RunTick();
    bool RunAbandoned() const;
    bool RunHasAdvanced() const;
    void ResumeContinuousRun();
    void SleepUntil(double deadline);
    void CreateChartMenu();
    void NameForScreenReaders();
    void DescribeChart(bool groups);

    Clock& clock_;
    RandomSource& random_;
    RunOrigin origin_;
    // Where the origin's seeded run stands before its generation, once the
    // fast model has got there; the same for every run start.
    std::optional<GenerationStart> originStart_;
    // Set while the fast model works its way there; the clicks that arrive
    // meanwhile are held for the run that then begins.
    bool fastForwarding_ = false;
    std::unique_ptr<HeldClicks> heldClicks_;
    // A group view asked for then, shown once the run is past its first tick.
    bool groupViewAsked_ = false;
    // The generator of the run in progress: random_, or replayRandom_ when
    // the origin has a seed.
    std::unique_ptr<RandomSource> replayRandom_;
    RandomSource* runRandom_ = &random_;
    int runLoopDepth_ = 0;
    int groupViewDepth_ = 0;
    // Set by a run start while a run loop is on the stack: every wait, hold
    // and group view returns, and the outermost loop goes on with the run
    // that the start has set up.
    bool restartPending_ = false;
    // The passages drawn on the chart since it was last cleared.
    ChartLookup lookup_;
    QPointer<QFileDialog> saveDialog_;
    RunWatcher* watcher_ = nullptr;
};
