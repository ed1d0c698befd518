// SPDX-License-Identifier: GPL-3.0-or-later
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <thread>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "ContinuedRandom.h"
#include "GenerationSetUp.h"
#include "TimelineBox.h"
#include "WindowServices.h"
#include "ZELcalculationform.h"

namespace {

constexpr std::int32_t PopulationLimit = 2000000000;

const char* const PopulationWarning
    = "The total population generated has exceeded two billion. The maximum possible value for "
      "long integers is 2,147,483,647.  For this reason is recommended that you restart or quit "
      "the application.";

// Counts a loop on the stack for as long as it runs.
class DepthCount
{
public:
    explicit DepthCount(int& depth) : depth_(depth) { ++depth_; }
    ~DepthCount() { --depth_; }
    DepthCount(const DepthCount&) = delete;
    DepthCount& operator=(const DepthCount&) = delete;

private:
    int& depth_;
};

} // namespace

QString ZELcalculationform::RatioText(float value, int decimals)
{
    if (value == 0.0F)
        return QStringLiteral("- - -");
    // QString::number ignores the locale: '.' and no group separators.
    return QString::number(static_cast<double>(value), 'f', decimals);
}

void ZELcalculationform::cmdRun_Click()
{
    StartRun(false);
}

// The run start; a run start inside a wait of the run in progress only sets
// the new run up here and leaves the running of it to the loop already on
// the stack, so that restarts never nest.
void ZELcalculationform::StartRun(bool stepped)
{
    using WindowServices::SetCaption;
    using WindowServices::SetLabelText;
    if (Terminated)
        return;
    // A start asked for while the fast model works its way to the origin's
    // generation takes the place of the one on its way.
    if (fastForwarding_) {
        heldClicks_->Start(stepped);
        return;
    }
    const std::optional<HeldClicks::Asked> asked = ReachOriginGeneration(stepped);
    if (!asked)
        return;
    stepped = asked->stepped;

    Restarting = true;
    Stats.vGotCarryOver = false;

    SetCaption(*cmdRun, "Restart Continuous Run");
    if (stepped) {
        SetCaption(*cmdStep, "Next Event");
        Paused = false;
        SetCaption(*cmdPause, "Pause");
        Stepped = true;
        SetLabelText(*lblStatus, "running stepped");
    } else {
        SetCaption(*cmdStep, "Step");
        SetCaption(*cmdNGroups, "Noetic Groups");
        Paused = false;
        SetCaption(*cmdPause, "Pause");
        Stepped = false;
        SetLabelText(*lblStatus, "running continuously");
    }

    timelineBox->Clear();
    lookup_.Cleared();

    ResetStatistics();
    StepTarget = 0;
    Restarting = false;

    PrepareRun();
    t = 0;
    if (watcher_ != nullptr)
        watcher_->RunStarted(originStart_ ? origin_.generation : 1, Stats);
    if (asked->paused)
        cmdPause_Click();
    groupViewAsked_ = asked->groupView;

    if (runLoopDepth_ > 0) {
        restartPending_ = true;
        return;
    }
    RunLoop();
}

// Every statistic but vPassedAvg, which the run start leaves as the run
// before left it: no label shows it, and the new run's first passage
// computes it afresh from the counters reset here.
void ZELcalculationform::ResetStatistics()
{
    for (const StatisticField& field : StatisticFields) {
        if (field.count != nullptr)
            Stats.*field.count = 0;
        else if (field.average != &RunStatistics::vPassedAvg)
            Stats.*field.average = 0.0F;
    }
    Stats.vGotCarryOver = false;
}

void ZELcalculationform::SetRunOrigin(const RunOrigin& origin)
{
    origin_ = origin;
    originStart_.reset();
}

// Runs the origin's seeded run up to its generation, once: every later run
// start begins from the same place. The fast model runs in portions, with
// the window's events dispatched between them, so that even a far generation
// leaves the window painted and closable; meanwhile the pointer shows that
// the program is busy and the status label how far it has come, until the
// run start that follows sets it as every run start does. The run start,
// Pause and Noetic Groups clicked on the way stand held down (HeldClicks)
// and are what the run that follows is asked to do; a run start asked for
// by itself is `stepped`'s. Empty when the program has ended meanwhile.
std::optional<HeldClicks::Asked> ZELcalculationform::ReachOriginGeneration(bool stepped)
{
    heldClicks_->Start(stepped);
    if (!origin_.seed || origin_.generation <= 1 || originStart_)
        return heldClicks_->Take();
    fastForwarding_ = true;
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    FastForward forward(*origin_.seed, origin_.generation);
    std::int64_t percent = 0;
    do {
        WindowServices::SetLabelText(*lblStatus, QStringLiteral("replaying: %1%").arg(percent));
        WindowServices::PumpEvents();
        percent = forward.GenerationsDone() * 100 / forward.GenerationsToRun();
    } while (!Terminated && !forward.Advance(FastForwardPortion));
    QGuiApplication::restoreOverrideCursor();
    fastForwarding_ = false;
    const HeldClicks::Asked asked = heldClicks_->Take();
    if (Terminated)
        return std::nullopt;
    originStart_ = forward.Start();
    return asked;
}

// The engine and the generator of a new run. Nothing of the replaced run is on
// the stack inside an engine call: it waits, and it takes no further step
// once restartPending_ is set. A run that begins at a later generation takes
// the timelines carried into it, the statistics so far and the generator as
// the fast model left them; the events counted before it are where stepping
// starts from, so that a stepped start holds after the generation's first
// event.
void ZELcalculationform::PrepareRun()
{
    std::unique_ptr<RandomSource> replay;
    if (originStart_)
        replay = std::make_unique<ContinuedRandom>(originStart_->generator);
    else if (origin_.seed)
        replay = std::make_unique<SeededRandom>(*origin_.seed);
    RandomSource& source = replay ? *replay : random_;
    Calc = std::make_unique<ZELcalculations>(source, *timelineBox);
    if (originStart_) {
        Calc->CarryBirth = originStart_->carryBirth;
        Calc->CarryDeath = originStart_->carryDeath;
        Stats = originStart_->statistics;
        StepTarget = Stats.vNumEventsTotal;
    }
    replayRandom_ = std::move(replay);
    runRandom_ = &source;
}

void ZELcalculationform::RunLoop()
{
#ifdef __linux__
    // Ticks are paced by 5 ms waits: the kernel's default timer slack of
    // 50 us would add some 3 % to every generation.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
    const DepthCount depth(runLoopDepth_);
    do {
        restartPending_ = false;
        while (!Restarting && RunGeneration()) { }
    } while (restartPending_ && !Terminated);
}

// One generation; false once the run has been abandoned.
bool ZELcalculationform::RunGeneration()
{
    SetUpGeneration(*Calc, *runRandom_, Stats.vGotCarryOver, Unique, TryCount);
    t = 0;
    while (t < TicksPerGeneration) {
        if (!RunTick())
            return false;
        t = t + 1;
    }
    if (watcher_ != nullptr)
        watcher_->GenerationDone(Stats);
    return true;
}

// Tick steps 1 to 10 for tick t; false once the run has been abandoned.
bool ZELcalculationform::RunTick()
{
    using WindowServices::SetCaption;
    using WindowServices::SetLabelText;

    if (Stats.vOrigPopulationTotal > PopulationLimit) {
        WindowServices::ShowMessage(this, PopulationWarning);
        if (RunAbandoned())
            return false;
        Paused = true;
        SetCaption(*cmdPause, "Resume");
        SetCaption(*cmdNGroups, "Resume");
        SetLabelText(*lblStatus, "paused");
    }

    while ((Stepped
               && static_cast<std::int64_t>(Stats.vNumEventsTotal)
                   == static_cast<std::int64_t>(StepTarget) + 1)
        || Paused) {
        TimedWait(HoldWait);
        if (RunAbandoned())
            return false;
    }

    Calc->SeparateLandDarrays(t);
    CalcPassageWith(*Calc, t, Stats);
    Calc->UpdateTimeline(t);
    lookup_.TickDrawn(*Calc, t);

    SetLabelText(*lblNumEvents, QString::number(Stats.vNumEventsTotal));
    SetLabelText(*MergedRatio, RatioText(Stats.vMergedRatioAvg, 3));
    SetLabelText(*ExNihiloRatio, RatioText(Stats.vExNihiloPassageAvg, 3));
    SetLabelText(*ReductionPercentage, RatioText(Stats.vNRpercentage, 2));
    if (watcher_ != nullptr)
        watcher_->TickDone(Stats);
    DescribeChart(false);

    if (groupViewAsked_ && t != 0) {
        groupViewAsked_ = false;
        cmdNGroups_Click();
        if (RunAbandoned())
            return false;
    }

    TimedWait(TickWait);
    return !RunAbandoned();
}

bool ZELcalculationform::RunAbandoned() const
{
    return Terminated || restartPending_;
}

void ZELcalculationform::TimedWait(double seconds)
{
    PauseTime = seconds;
    StartTime = clock_.Seconds();
    while (!RunAbandoned() && clock_.Seconds() < StartTime + PauseTime) {
        WindowServices::PumpEvents();
        if (RunAbandoned())
            return;
        SleepUntil(StartTime + PauseTime);
    }
}

// Yields the processor until the next window event or `deadline`, whichever
// comes first, dispatching what arrives. Whole milliseconds are slept in the
// event loop, woken by a precise timer; the rest, under a millisecond, is
// slept without dispatching, so that the wait neither spins nor overshoots.
void ZELcalculationform::SleepUntil(double deadline)
{
    const double remaining = clock_.RealSecondsUntil(deadline);
    if (remaining <= 0.0)
        return;
    const auto wholeMilliseconds = static_cast<int>(remaining * 1000.0);
    if (wholeMilliseconds == 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(remaining));
        return;
    }
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.setSingleShot(true);
    wake.start(wholeMilliseconds);
    QEventLoop sleeper;
    sleeper.processEvents(QEventLoop::WaitForMoreEvents);
}
