// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConvergenceCsv.h"

#include <QStringList>
#include <algorithm>

#include "LiveSamples.h"
#include "Ratios.h"

namespace {

// Seventeen significant digits are enough for a reader to get the same double back, so 0.1 is
// written as 0.10000000000000001.
QString Number(double value)
{
    return QString::number(value, 'g', 17);
}

QString Header()
{
    QStringList header {
        QStringLiteral("series"), QStringLiteral("generation"), QStringLiteral("runs")};
    // Three columns a ratio, in the order of Ratios; LiveRow and StudyRow must write their cells
    // in the same order and number.
    for (const Ratio& ratio : Ratios) {
        const QString name = QLatin1String(ratio.name);
        header << name << name + QStringLiteral("_ci95_low") << name + QStringLiteral("_ci95_high");
    }
    return header.join(u',') + u'\n';
}

QString LiveRow(const char* series, const Sample& sample)
{
    QStringList row {
        QLatin1String(series), QString::number(sample.generation), QStringLiteral("1")};
    for (const Ratio& ratio : Ratios) {
        // One run has no band, so two empty cells follow and keep the next ratio under its own
        // heading.
        row << (IsComputed(ratio, sample.statistics)
                ? Number(static_cast<double>(sample.statistics.*ratio.value))
                : QString())
            << QString() << QString();
    }
    return row.join(u',') + u'\n';
}

QString StudyRow(const Convergence::Point& point)
{
    // The ratios can have different counts at one generation: 40, 38 and 40 values are reported as
    // 40 runs.
    std::size_t runs = 0;
    for (const Interval& interval : point.ratio)
        runs = std::max(runs, interval.count);
    QStringList row {
        QStringLiteral("study"), QString::number(point.generation), QString::number(runs)};
    for (const Interval& interval : point.ratio) {
        row << (interval.count > 0 ? Number(interval.mean) : QString())
            << (interval.hasInterval ? Number(interval.low) : QString())
            << (interval.hasInterval ? Number(interval.high) : QString());
    }
    return row.join(u',') + u'\n';
}

} // namespace

QString ConvergenceCsv(const LiveSamples& live, const std::vector<Convergence::Point>& study)
{
    QString text = Header();
    for (const Sample& sample : live.Ended())
        text += LiveRow("run", sample);
    // Before the first run the generation under way is only a placeholder and gets no row.
    if (live.Started())
        text += LiveRow("run_under_way", live.UnderWay());
    for (const Convergence::Point& point : study)
        text += StudyRow(point);
    return text;
}
