// SPDX-License-Identifier: GPL-3.0-or-later
#include <QLabel>
#include <QPushButton>

#include "ContextIDs.h"
#include "WindowServices.h"
#include "ZELcalculationform.h"

namespace {
constexpr std::int32_t HelpTopic = 10;
} // namespace

using WindowServices::Caption;
using WindowServices::SetCaption;
using WindowServices::SetLabelText;

bool ZELcalculationform::RunHasAdvanced() const
{
    // t goes back to 0 with each generation, so the event count keeps this true across that
    // boundary; t > 0 covers a run that has ticked without counting an event yet.
    return Stats.vNumEventsTotal > 0 || t > 0;
}

// Leaves stepping and lets the run go on by itself.
void ZELcalculationform::ResumeContinuousRun()
{
    // RunTick holds on either flag, so both are cleared: with Stepped left set, the run would hold
    // again at StepTarget + 1 events.
    Paused = false;
    Stepped = false;
    SetCaption(*cmdStep, "Step");
    SetCaption(*cmdPause, "Pause");
    SetCaption(*cmdNGroups, "Noetic Groups");
    SetLabelText(*lblStatus, "running continuously");
}

void ZELcalculationform::cmdStep_Click()
{
    if (Terminated)
        return;
    const QString caption = Caption(*cmdStep);
    if (caption == "Start Stepped Run") {
        StartRun(true);
    } else if (caption == "Step" || caption == "Next Event") {
        // RunTick holds a stepped run while the count equals StepTarget + 1: clicked at 7 events,
        // the target is 7 and the run holds at 8.
        StepTarget = Stats.vNumEventsTotal;
        Stepped = true;
        Paused = false;
        SetCaption(*cmdStep, "Next Event");
        SetCaption(*cmdPause, "Resume Continuous Run");
        SetCaption(*cmdNGroups, "Noetic Groups");
        SetLabelText(*lblStatus, "running stepped");
    }
}

void ZELcalculationform::cmdPause_Click()
{
    if (Terminated)
        return;
    // No run can take the click yet; StartRun calls this method again once the new run is
    // prepared, if the pause still stands.
    if (fastForwarding_) {
        heldClicks_->Pause();
        return;
    }
    if (!RunHasAdvanced())
        return;
    const QString caption = Caption(*cmdPause);
    if (caption == "Pause") {
        Paused = true;
        SetCaption(*cmdPause, "Resume");
        SetLabelText(*lblStatus, "paused");
    } else if (caption == "Resume Continuous Run") {
        ResumeContinuousRun();
    } else if (caption == "Resume") {
        Paused = false;
        SetCaption(*cmdPause, "Pause");
        SetCaption(*cmdNGroups, "Noetic Groups");
    }
    // The Resume branch leaves the status to this point, because a paused stepped run goes back to
    // stepping, not to running continuously.
    if (Stepped && !Paused)
        SetLabelText(*lblStatus, "running stepped");
    else if (!Stepped && !Paused)
        SetLabelText(*lblStatus, "running continuously");
}

void ZELcalculationform::cmdNGroups_Click()
{
    if (Terminated)
        return;
    if (fastForwarding_) {
        heldClicks_->GroupView();
        return;
    }
    const QString caption = Caption(*cmdNGroups);
    if (caption == "Noetic Groups") {
        // Calc is null until the first run start. At tick 0 the click is dropped, which is why
        // RunTick passes on a held group view request only from a later tick.
        if (t == 0 || !Calc)
            return;
        Paused = true;
        // The caption decides what the next click does: the longer one also ends stepping, the
        // short one only lifts the pause.
        const char* const resume = Stepped ? "Resume Continuous Run" : "Resume";
        SetCaption(*cmdPause, resume);
        SetCaption(*cmdNGroups, resume);
        SetLabelText(*lblStatus, "paused");
        Calc->DisplayNoeticGroups(t);
        lookup_.ColumnsRepainted(t);
        DescribeChart(true);
        // A group view started again before the one on the stack has seen
        // its release: that one goes on holding, now for this view.
        if (groupViewDepth_ > 0)
            return;
        ++groupViewDepth_;
        // TimedWait dispatches window events, so the click that clears Paused arrives inside this
        // loop while the run waits further down the stack. A restart or quit must end it too, or
        // control would never return to RunLoop to act on it.
        while (Paused && !RunAbandoned())
            TimedWait(GroupViewWait);
        --groupViewDepth_;
    } else if (caption == "Resume Continuous Run") {
        ResumeContinuousRun();
    } else if (caption == "Resume") {
        Paused = false;
        SetCaption(*cmdStep, "Step");
        SetCaption(*cmdPause, "Pause");
        SetCaption(*cmdNGroups, "Noetic Groups");
        SetLabelText(*lblStatus, "running continuously");
    }
}

void ZELcalculationform::cmdHelp_Click()
{
    if (Terminated)
        return;
    // Before the run has advanced, cmdPause_Click ignores clicks, so a pause set here could not be
    // lifted by its Resume button.
    if (RunHasAdvanced()) {
        Paused = true;
        SetCaption(*cmdPause, "Resume");
        SetLabelText(*lblStatus, "paused");
    }
    ContextIDs::ShowHelpContext(HelpTopic);
}

void ZELcalculationform::cmdQuit_Click()
{
    if (Terminated)
        return;
    Unload();
}
