// SPDX-License-Identifier: GPL-3.0-or-later
// The window's controls as a screen reader reads them.
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "Accessibility.h"
#include "TimelineBox.h"
#include "ZELcalculationform.h"

// The buttons are named by their captions, which Qt announces as they
// change; only "?" says better what it is. The value labels are named by
// the labels beside them and take their texts as values.
void ZELcalculationform::NameForScreenReaders()
{
    using Accessibility::Describe;
    using Accessibility::MakeValueLabel;
    cmdRun->setAccessibleDescription(
        QStringLiteral("Starts a continuous run, one tick every 5 ms, or starts it again"));
    cmdStep->setAccessibleDescription(
        QStringLiteral("Starts a stepped run, or lets the run go on to its next event"));
    cmdPause->setAccessibleDescription(QStringLiteral("Holds the run, or lets it go on"));
    cmdNGroups->setAccessibleDescription(
        QStringLiteral("Holds the run and repaints the generation so far in the colours of "
                       "its noetic groups, or lets the run go on"));
    Describe(*cmdHelp, QStringLiteral("Help"), QStringLiteral("Opens the help"));
    cmdQuit->setAccessibleDescription(QStringLiteral("Ends the program"));
    MakeValueLabel(
        *lblStatus, QStringLiteral("status"), QStringLiteral("Whether the run goes on or is held"));
    MakeValueLabel(*lblNumEvents, QStringLiteral("events"),
        QStringLiteral("The births counted in the run so far"));
    MakeValueLabel(*MergedRatio, MergedRatioLabel->text(), MergedLbl2->text());
    MakeValueLabel(*ExNihiloRatio, RatioExNihiloLabel->text(), ExNihiloLbl2->text());
    MakeValueLabel(
        *ReductionPercentage, NooeticReductionPercentageLabel->text() + " (%)", NRlabel2->text());
    Describe(*timelineBox, QStringLiteral("timeline chart"), {});
    DescribeChart(false);
}

// What the chart shows: the tick last drawn, the events so far and the
// timelines living at that tick; `groups` after the group view's repaint.
void ZELcalculationform::DescribeChart(bool groups)
{
    if (!Calc) {
        timelineBox->setAccessibleDescription(QStringLiteral("empty: no run has started"));
        return;
    }
    const auto living = std::count_if(
        Calc->LBirth.begin(), Calc->LBirth.end(), [](Tick birth) { return birth != EMPTY; });
    const auto counted = [](qint64 count, const char* one, const char* many) {
        return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
    };
    timelineBox->setAccessibleDescription(
        QStringLiteral("tick %1 of the generation%2: %3 so far, %4 living")
            .arg(t)
            .arg(groups ? QStringLiteral(", in the colours of the noetic groups") : QString())
            .arg(counted(Stats.vNumEventsTotal, "event", "events"))
            .arg(counted(living, "timeline", "timelines")));
}
