// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>

#include "LiveSamples.h"
#include "WindowStudy.h"

class QFileDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class RatioPanels;

// The convergence view, a window of its own: the calculator's run over its
// generations against the three ratios' theories, and beside it a study of
// many runs at the window's sizes on the spare CPUs, drawn as its runs
// finish. The calculator feeds it through Watcher(). Its picture is saved
// as PNG or SVG, its numbers copied as CSV. Closing it stops the study;
// while it is hidden nothing of it runs but the cheap following of the run.
class ConvergenceView : public QWidget
{
    Q_OBJECT

public:
    explicit ConvergenceView(QWidget* parent = nullptr);
    ~ConvergenceView() override;
    ConvergenceView(const ConvergenceView&) = delete;
    ConvergenceView& operator=(const ConvergenceView&) = delete;

    static constexpr int DefaultRuns = 100;
    static constexpr int DefaultGenerations = 100'000;

    RunWatcher& Watcher() { return live_; }
    const LiveSamples& Live() const { return live_; }
    WindowStudy& StudyPart() { return study_; }

    // Shown to the right of `window` the first time, raised later.
    void ShowBeside(const QWidget& window);
    // A study of the runs and generations chosen, on the seed given.
    void StartStudy(std::uint64_t seed);
    // ConvergenceCsv of what the view shows.
    QString CsvText() const;
    void CopyNumbers();
    // The panels as an SVG file when the path ends in ".svg", else as PNG.
    bool SavePicture(const QString& path) const;
    // Asks where with a file dialog that leaves the calculator's run going.
    void AskToSavePicture();
    QFileDialog* SaveDialog() const;

    RatioPanels* panels = nullptr;
    QSpinBox* runsBox = nullptr;
    QSpinBox* generationsBox = nullptr;
    QPushButton* startButton = nullptr;
    QPushButton* stopButton = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* studyStatus = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* copyButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* CreateStudyPart();
    void CreateActions();
    void Refresh();
    void StudyProgressed(std::int64_t done, std::int64_t total);
    void StudyEnded();
    QString StudyText() const;

    LiveSamples live_;
    WindowStudy study_;
    QTimer refresh_;
    std::uint64_t drawnVersion_ = 0;
    bool placed_ = false;
    std::uint64_t studySeed_ = 0;
    bool stopAsked_ = false;
    QPointer<QFileDialog> saveDialog_;
};
