// SPDX-License-Identifier: GPL-3.0-or-later
// The chart's context menu (save the picture, copy the statistics) and its
// tooltips.

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QStandardPaths>

#include "TimelineBox.h"
#include "ZELcalculationform.h"

namespace {

QString ColourName(Colour colour)
{
    return QStringLiteral("#%1%2%3")
        .arg(RedOf(colour), 2, 16, QLatin1Char('0'))
        .arg(GreenOf(colour), 2, 16, QLatin1Char('0'))
        .arg(BlueOf(colour), 2, 16, QLatin1Char('0'));
}

// A statistic as zelcalc-sim writes it: counters plain, averages with 9
// significant digits.
QString StatisticValue(std::int32_t value)
{
    return QString::number(value);
}
QString StatisticValue(float value)
{
    return QString::number(static_cast<double>(value), 'g', 9);
}

// The Pictures folder where there is one, else the home folder: a dialog
// given a folder that does not exist opens in the current one, which may be
// a source tree.
QString SaveFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && QDir(pictures).exists() ? pictures : QDir::homePath();
}

} // namespace

void ZELcalculationform::CreateChartMenu()
{
    saveChartAction = new QAction(QStringLiteral("Save Chart Image\u2026"), this);
    saveChartAction->setShortcut(QKeySequence::Save);
    copyStatisticsAction = new QAction(QStringLiteral("Copy Statistics"), this);
    copyStatisticsAction->setShortcut(QKeySequence::Copy);
    showConvergenceAction = new QAction(QStringLiteral("Show Convergence"), this);
    showConvergenceAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    for (QAction* action : {saveChartAction, copyStatisticsAction, showConvergenceAction}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    connect(saveChartAction, &QAction::triggered, this, [this] { SaveChartImage(); });
    connect(copyStatisticsAction, &QAction::triggered, this, [this] { CopyStatistics(); });

    chartMenu = new QMenu(this);
    chartMenu->addAction(saveChartAction);
    chartMenu->addAction(copyStatisticsAction);
    chartMenu->addSeparator();
    chartMenu->addAction(showConvergenceAction);
    // popup() returns at once: the run goes on while the menu is open.
    connect(timelineBox, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& position) { chartMenu->popup(timelineBox->mapToGlobal(position)); });

    // The chart's tooltips also while the window is not the active one:
    // Qt looks for this on the window, not on the widget under the pointer.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    timelineBox->SetToolTipSource(
        [this](const QPointF& chartPoint) { return ChartToolTip(chartPoint); });
}

void ZELcalculationform::SaveChartImage()
{
    if (Terminated)
        return;
    if (saveDialog_ != nullptr) {
        saveDialog_->raise();
        saveDialog_->activateWindow();
        return;
    }
    // The picture as it is now; the run may draw on while the user chooses.
    const QImage picture = timelineBox->Image();
    auto* dialog = new QFileDialog(this, QStringLiteral("Save Chart Image"),
        QDir(SaveFolder()).filePath(QStringLiteral("chart.png")),
        QStringLiteral("PNG images (*.png)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("png"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    saveDialog_ = dialog;
    connect(dialog, &QFileDialog::fileSelected, this, [this, picture](const QString& path) {
        if (picture.save(path, "PNG"))
            return;
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Save Chart Image"),
            QStringLiteral("The chart could not be saved as %1.")
                .arg(QDir::toNativeSeparators(path)),
            QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
    // open(), not exec(): the dialog is modal to the window but leaves the
    // run loop on the stack free to tick.
    dialog->open();
}

QFileDialog* ZELcalculationform::SaveDialog() const
{
    return saveDialog_.data();
}

QString ZELcalculationform::StatisticsText() const
{
    const auto line = [](const char* name, const QString& value) {
        return QString::fromLatin1(name) + u'\t' + value + u'\n';
    };
    const auto ratio
        = [](const QLabel* label, const QLabel* value, const QString& unit, const QLabel* theory) {
              return label->text() + u'\t' + value->text() + unit + u'\t' + theory->text() + u'\n';
          };
    QString text;
    for (const StatisticField& field : StatisticFields) {
        text += line(field.name,
            field.count != nullptr ? StatisticValue(Stats.*field.count)
                                   : StatisticValue(Stats.*field.average));
    }
    text += ratio(MergedRatioLabel, MergedRatio, QString(), MergedLbl2);
    text += ratio(RatioExNihiloLabel, ExNihiloRatio, QString(), ExNihiloLbl2);
    text += ratio(NooeticReductionPercentageLabel, ReductionPercentage, u' ' + percentLabel->text(),
        NRlabel2);
    return text;
}

void ZELcalculationform::CopyStatistics()
{
    if (Terminated)
        return;
    QGuiApplication::clipboard()->setText(StatisticsText());
}

QString ZELcalculationform::ChartToolTip(const QPointF& chartPoint) const
{
    if (!Calc)
        return {};
    const ChartLookup::Finding finding = lookup_.At(*Calc, chartPoint.x(), chartPoint.y());
    const QString text = QString::fromStdString(ChartLookup::Describe(finding));
    if (text.isEmpty())
        return {};
    QStringList lines = text.toHtmlEscaped().split(u'\n');
    // The group's colour as a swatch before the line that names the group.
    if (finding.kind == ChartLookup::Finding::Kind::Timeline && finding.groupSize > 0) {
        lines.back() = QStringLiteral("<span style=\"background-color:%1\">&nbsp;&nbsp;&nbsp;&nbsp;"
                                      "</span>&nbsp;%2")
                           .arg(ColourName(finding.groupColour), lines.back());
    }
    return QStringLiteral("<p style=\"white-space:pre\">%1</p>")
        .arg(lines.join(QStringLiteral("<br>")));
}
