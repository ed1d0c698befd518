// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <vector>

#include "Convergence.h"

class LiveSamples;
class QPainter;

// The three ratios over the generations, one panel each below a legend: the
// window's run (a point at every generation's end, an open one for the
// generation under way), a study's mean with its 95 % band, and the theory
// as a dashed line. The generations run on a logarithmic axis; the scales
// take in everything shown, so the panels rescale as the run grows.
class RatioPanels : public QWidget
{
    Q_OBJECT

public:
    RatioPanels(const LiveSamples& live, const std::vector<Convergence::Point>& study,
        QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The picture, on the background, into `area` of any paint device.
    void Paint(QPainter& painter, const QRect& area) const;

    static const QColor LiveColour;
    static const QColor MeanColour;
    static const QColor BandColour;
    static const QColor TheoryColour;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintLegend(QPainter& painter, const QRect& area) const;
    void PaintPanel(QPainter& painter, std::size_t ratio, const QRect& area) const;

    const LiveSamples& live_;
    const std::vector<Convergence::Point>& study_;
};
