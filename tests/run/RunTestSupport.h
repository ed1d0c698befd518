// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Drives the calculator window through whole runs with a clock that advances
// by itself, from inside the run loop's own waits.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Clock.h"
#include "ContextIDs.h"
#include "ConvergenceView.h"
#include "GenerationSetUp.h"
#include "HelpEngine.h"
#include "RandomSource.h"
#include "TimelineBox.h"
#include "WindowServices.h"
#include "ZELcalculationform.h"

namespace runtest {

// Advances by `step` seconds on every read and never sleeps.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(double step) : step_(step) { }
    double Seconds() override
    {
        now_ += step_;
        ++reads_;
        return now_;
    }
    double Peek() const { return now_; }
    std::int64_t Reads() const { return reads_; }

private:
    double step_;
    double now_ = 1000.0;
    std::int64_t reads_ = 0;
};

// Records the help requests instead of showing help.
class RecordingHelp final : public HelpEngine
{
public:
    struct Call
    {
        std::int32_t owner;
        QString helpFile;
        std::uint32_t command;
        std::uintptr_t data;
    };
    bool WinHelp(std::int32_t owner, const QString& helpFile, std::uint32_t command,
        std::uintptr_t data) override
    {
        calls.push_back({owner, helpFile, command, data});
        return true;
    }
    int Count(std::uint32_t command) const
    {
        return static_cast<int>(std::count_if(
            calls.begin(), calls.end(), [&](const Call& c) { return c.command == command; }));
    }
    // Every help request so far opened topic 10 of the window's help file,
    // for the window; empty when so, else what the first other one asked.
    QString OtherThanTopic10() const
    {
        for (const Call& c : calls) {
            if (c.command != HELP_CONTEXT)
                continue;
            if (c.data != 10 || c.owner != ContextIDs::OwnerWindow()
                || c.helpFile != ContextIDs::HelpFile() || c.helpFile.isEmpty())
                return QStringLiteral("topic %1 of \"%2\" for window %3")
                    .arg(c.data)
                    .arg(c.helpFile)
                    .arg(c.owner);
        }
        return {};
    }
    std::vector<Call> calls;
};

// The first tick at which any timeline of the seed's first generation is
// born, i.e. the tick of the first event of a run on that seed.
inline Tick FirstEventTick(std::uint64_t seed)
{
    SeededRandom random(seed);
    NullSurface surface;
    ZELcalculations calc(random, surface);
    bool carry = false;
    bool unique = false;
    std::int32_t tries = 0;
    SetUpGeneration(calc, random, carry, unique, tries);
    return *std::min_element(calc.Birth.begin(), calc.Birth.end());
}

// A seed whose first event comes no earlier than `tick`, so that a script has
// a few ticks in which a stepped run is sure not to hold yet.
inline std::uint64_t SeedWithFirstEventAfter(Tick tick)
{
    std::uint64_t seed = 1;
    while (FirstEventTick(seed) < tick)
        ++seed;
    return seed;
}

// Set in the environment, the tests run the window with the convergence
// view open beside it and a study running on the spare CPUs throughout.
inline bool BesideAStudy()
{
    return qEnvironmentVariableIsSet("ZELCALC_TEST_BESIDE_STUDY");
}

// A window on a fake clock and a seeded generator, with the help engine and
// the end of the program replaced by recorders.
class Fixture
{
public:
    explicit Fixture(std::uint64_t seed = 1, double clockStep = 0.001)
        : clock(clockStep), random(seed)
    {
        previousHelp_ = ContextIDs::SetHelpEngine(&help);
        WindowServices::SetEndProgramAction([this] {
            ++endCalls;
            if (onEnd)
                onEnd();
        });
        form = std::make_unique<ZELcalculationform>(clock, random);
        form->Form_Load();
        form->show();
        if (BesideAStudy())
            OpenConvergenceWithAStudy();
    }
    ~Fixture()
    {
        if (convergence) {
            form->SetRunWatcher(nullptr);
            convergence.reset();
        }
        form.reset();
        WindowServices::SetEndProgramAction({});
        ContextIDs::SetHelpEngine(previousHelp_);
    }
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    FakeClock clock;
    SeededRandom random;
    RecordingHelp help;
    int endCalls = 0;
    std::function<void()> onEnd;
    std::unique_ptr<ZELcalculationform> form;
    std::unique_ptr<ConvergenceView> convergence;

private:
    // A study far longer than any test, stopped when the fixture ends; the
    // test begins once the study's threads are at work.
    void OpenConvergenceWithAStudy()
    {
        convergence = std::make_unique<ConvergenceView>();
        form->SetRunWatcher(&convergence->Watcher());
        convergence->runsBox->setValue(1000);
        convergence->generationsBox->setValue(convergence->generationsBox->maximum());
        convergence->ShowBeside(*form);
        bool working = false;
        const QMetaObject::Connection progress
            = QObject::connect(&convergence->StudyPart(), &WindowStudy::Progressed,
                [&working](std::int64_t done, std::int64_t) { working = working || done > 0; });
        convergence->StartStudy(1);
        for (int k = 0; k < 1000 && !working; ++k)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QObject::disconnect(progress);
    }

    HelpEngine* previousHelp_ = nullptr;
};

enum class Button { Run, Step, Pause, Groups, Help, Quit };

inline QPushButton* ButtonOf(ZELcalculationform& form, Button b)
{
    switch (b) {
    case Button::Run:
        return form.cmdRun;
    case Button::Step:
        return form.cmdStep;
    case Button::Pause:
        return form.cmdPause;
    case Button::Groups:
        return form.cmdNGroups;
    case Button::Help:
        return form.cmdHelp;
    case Button::Quit:
        return form.cmdQuit;
    }
    return nullptr;
}

// One row of the run controls' state table.
struct StateRow
{
    const char* step;
    const char* pause;
    const char* groups;
    const char* status;
    bool paused;
    bool stepped;
    // Next state after Run, Step, Pause, Groups, Help, the warning (0: none).
    std::array<int, 6> next;
};

enum Column { RunCol, StepCol, PauseCol, GroupsCol, HelpCol, WarningCol };

// States 1 to 16; index 0 is unused.
inline const std::array<StateRow, 17>& StateTable()
{
    static const std::array<StateRow, 17> table {{
        {},
        {"Start Stepped Run", "Pause", "Noetic Groups", "paused", false, false, {2, 3, 1, 1, 1, 0}},
        {"Step", "Pause", "Noetic Groups", "running continuously", false, false,
            {2, 4, 5, 6, 5, 6}},
        {"Next Event", "Pause", "Noetic Groups", "running stepped", false, true,
            {2, 4, 7, 8, 7, 10}},
        {"Next Event", "Resume Continuous Run", "Noetic Groups", "running stepped", false, true,
            {2, 4, 2, 8, 7, 10}},
        {"Step", "Resume", "Noetic Groups", "paused", true, false, {2, 4, 2, 6, 5, 6}},
        {"Step", "Resume", "Resume", "paused", true, false, {2, 4, 2, 2, 6, 0}},
        {"Next Event", "Resume", "Noetic Groups", "paused", true, true, {2, 4, 3, 8, 7, 10}},
        {"Next Event", "Resume Continuous Run", "Resume Continuous Run", "paused", true, true,
            {2, 4, 2, 2, 9, 0}},
        {"Next Event", "Resume", "Resume Continuous Run", "paused", true, true, {2, 4, 3, 2, 9, 0}},
        {"Next Event", "Resume", "Resume", "paused", true, true, {2, 4, 3, 11, 10, 0}},
        {"Step", "Pause", "Noetic Groups", "running continuously", false, true,
            {2, 4, 12, 13, 12, 14}},
        {"Step", "Resume", "Noetic Groups", "paused", true, true, {2, 4, 15, 13, 12, 14}},
        {"Step", "Resume Continuous Run", "Resume Continuous Run", "paused", true, true,
            {2, 4, 2, 2, 16, 0}},
        {"Step", "Resume", "Resume", "paused", true, true, {2, 4, 15, 11, 14, 0}},
        {"Step", "Pause", "Noetic Groups", "running stepped", false, true, {2, 4, 12, 13, 12, 14}},
        {"Step", "Resume", "Resume Continuous Run", "paused", true, true, {2, 4, 15, 2, 16, 0}},
    }};
    return table;
}

// The state that the window's captions, status and flags show, 0 if none.
inline int StateOf(const ZELcalculationform& form)
{
    using WindowServices::Caption;
    if (Caption(*form.cmdHelp) != "?" || Caption(*form.cmdQuit) != "Quit")
        return 0;
    const QString run = Caption(*form.cmdRun);
    for (int s = 1; s <= 16; ++s) {
        const StateRow& row = StateTable()[s];
        const char* runText = s == 1 ? "Start Continuous Run" : "Restart Continuous Run";
        if (run == runText && Caption(*form.cmdStep) == row.step
            && Caption(*form.cmdPause) == row.pause && Caption(*form.cmdNGroups) == row.groups
            && form.lblStatus->text() == row.status && form.Paused == row.paused
            && form.Stepped == row.stepped)
            return s;
    }
    return 0;
}

// Captions, status and flags in one line, for failure messages.
inline QString Describe(const ZELcalculationform& form)
{
    using WindowServices::Caption;
    return QStringLiteral("[%1|%2|%3|%4|%5|paused=%6|stepped=%7]")
        .arg(Caption(*form.cmdRun), Caption(*form.cmdStep), Caption(*form.cmdPause),
            Caption(*form.cmdNGroups), form.lblStatus->text())
        .arg(form.Paused)
        .arg(form.Stepped);
}

inline bool RunHasAdvanced(const ZELcalculationform& form)
{
    return form.Stats.vNumEventsTotal > 0 || form.t > 0;
}

// The progress the status label shows while the fast model works its way to
// the run origin's generation, in percent; -1 for any other text.
inline int ProgressShown(const ZELcalculationform& form)
{
    const QString text = form.lblStatus->text();
    static const QString prefix = QStringLiteral("replaying: ");
    if (!text.startsWith(prefix) || !text.endsWith('%'))
        return -1;
    bool number = false;
    const int percent = text.mid(prefix.size()).chopped(1).toInt(&number);
    return number ? percent : -1;
}

// The wait in progress is a tick's wait.
inline bool InTickWait(const ZELcalculationform& form)
{
    return form.PauseTime == ZELcalculationform::TickWait;
}

// The run holds in tick step 2 (or in the group view): the wait in progress
// is one of a hold.
inline bool Holding(const ZELcalculationform& form)
{
    return form.PauseTime == ZELcalculationform::HoldWait
        || form.PauseTime == ZELcalculationform::GroupViewWait;
}

// A sequence of steps run from a zero-interval timer, that is, on every poll
// of whichever wait of the window is on top. A step runs when its condition
// holds and no click of the script is still on its way. Warning boxes are
// closed with OK as soon as they are seen, after `onWarning` has looked at
// them. The script fails, and quits the window, when it makes no progress for
// `patience` polls.
class Script
{
public:
    explicit Script(Fixture& fixture, int patience = 200000)
        : form_(*fixture.form), patience_(patience)
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    }

    Script& When(std::function<bool()> ready, std::function<void()> action)
    {
        steps_.push_back({std::move(ready), std::move(action)});
        return *this;
    }
    Script& Then(std::function<void()> action)
    {
        return When([] { return true; }, std::move(action));
    }
    // Clicks a button from a timer event of its own, so that a handler that
    // holds (the group view) holds above the script rather than inside it.
    Script& Click(Button b)
    {
        return Then([this, b] { ClickNow(b); });
    }
    void ClickNow(Button b)
    {
        ++clicksInFlight_;
        QTimer::singleShot(0, &form_, [this, b] {
            --clicksInFlight_;
            if (beforeClick)
                beforeClick(b);
            ButtonOf(form_, b)->click();
            if (afterClick)
                afterClick(b);
        });
    }

    int ClicksInFlight() const { return clicksInFlight_; }
    void Start() { timer_.start(); }
    void Stop() { timer_.stop(); }
    bool Finished() const { return next_ == steps_.size(); }
    void Fail(const QString& why)
    {
        if (failures.size() < 20)
            failures << why;
    }

    std::function<void(QMessageBox&)> onWarning;
    std::function<void()> onPoll;
    std::function<void(Button)> beforeClick;
    std::function<void(Button)> afterClick;
    QStringList failures;
    QStringList warningTexts;
    std::int64_t polls = 0;

private:
    struct Step
    {
        std::function<bool()> ready;
        std::function<void()> action;
    };

    void Poll()
    {
        ++polls;
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            if (box->isVisible()) {
                warningTexts << box->text();
                if (onWarning)
                    onWarning(*box);
                if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                    ok->click();
                else
                    box->accept();
            }
        }
        if (onPoll)
            onPoll();
        if (clicksInFlight_ > 0 || form_.Terminated)
            return;
        if (next_ < steps_.size()) {
            Step& step = steps_[next_];
            if (step.ready()) {
                ++next_;
                idle_ = 0;
                step.action();
                return;
            }
        }
        if (next_ < steps_.size() && ++idle_ > patience_) {
            Fail(QStringLiteral("script stuck at step %1 in %2").arg(next_).arg(Describe(form_)));
            idle_ = 0;
            next_ = steps_.size();
            ClickNow(Button::Quit);
        }
    }

    ZELcalculationform& form_;
    QTimer timer_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    int clicksInFlight_ = 0;
    int patience_;
    int idle_ = 0;
};

// A pixel of the chart that is not its background colour.
inline bool ChartIsBlank(const ZELcalculationform& form)
{
    const ChartRaster& raster = form.timelineBox->Raster();
    const std::uint32_t background = ChartRaster::ToPixel(ChartRaster::Background);
    return std::all_of(raster.Pixels(), raster.Pixels() + ChartRaster::Width * ChartRaster::Height,
        [&](std::uint32_t p) { return p == background; });
}

inline std::vector<std::uint32_t> ChartPixels(const ZELcalculationform& form)
{
    const ChartRaster& raster = form.timelineBox->Raster();
    return {raster.Pixels(), raster.Pixels() + ChartRaster::Width * ChartRaster::Height};
}

} // namespace runtest
