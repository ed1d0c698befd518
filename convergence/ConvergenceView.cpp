// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConvergenceView.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QSpinBox>
#include <QStandardPaths>
#include <QSvgGenerator>
#include <QVBoxLayout>

#include "ConvergenceCsv.h"
#include "RatioPanels.h"

namespace {

// How often the panels look for a new tick of the run: often enough to
// follow it, seldom enough to leave the calculator's waits their time.
constexpr int RefreshMilliseconds = 200;

QSpinBox* NewSpinBox(int low, int high, int value, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    // The range comes first: a new spin box holds 0 to 99, and setValue(100000) on it would be cut
    // to 99.
    box->setRange(low, high);
    box->setValue(value);
    box->setGroupSeparatorShown(false);
    return box;
}

} // namespace

// Builds the window from the top down and wires it last. The panels keep references to live_ and
// the study's means, so new numbers need only an update(), not a copy. CreateActions connects to
// saveButton and copyButton, so it must follow their creation.
ConvergenceView::ConvergenceView(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Convergence - Calculator For Ulmora"));
    panels = new RatioPanels(live_, study_.Means(), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panels, 1);
    layout->addWidget(CreateStudyPart());
    auto* buttons = new QHBoxLayout;
    saveButton = new QPushButton(QStringLiteral("Save Picture..."), this);
    copyButton = new QPushButton(QStringLiteral("Copy Numbers"), this);
    buttons->addStretch(1);
    buttons->addWidget(saveButton);
    buttons->addWidget(copyButton);
    layout->addLayout(buttons);
    CreateActions();

    // Only set up here; showEvent starts the timer and hideEvent stops it.
    refresh_.setInterval(RefreshMilliseconds);
    connect(&refresh_, &QTimer::timeout, this, &ConvergenceView::Refresh);
    // qOverload<>() picks the update() without arguments, which merely asks for a repaint, so
    // several changes in a row can share one.
    connect(&study_, &WindowStudy::MeansChanged, panels, qOverload<>(&QWidget::update));
    connect(&study_, &WindowStudy::Progressed, this, &ConvergenceView::StudyProgressed);
    connect(&study_, &WindowStudy::Finished, this, &ConvergenceView::StudyEnded);
}

ConvergenceView::~ConvergenceView() = default;

QWidget* ConvergenceView::CreateStudyPart()
{
    auto* box = new QGroupBox(QStringLiteral("Study"), this);
    runsBox = NewSpinBox(2, 100'000, DefaultRuns, box);
    generationsBox = NewSpinBox(1, 10'000'000, DefaultGenerations, box);
    startButton = new QPushButton(QStringLiteral("Start Study"), box);
    stopButton = new QPushButton(QStringLiteral("Stop"), box);
    stopButton->setEnabled(false);
    progressBar = new QProgressBar(box);
    progressBar->setRange(0, 1000);
    progressBar->setValue(0);
    progressBar->setFormat(QStringLiteral("%p %"));
    studyStatus
        = new QLabel(QStringLiteral("Runs of the window's sizes at full speed on %1 of the CPUs.")
                         .arg(WindowStudy::Threads()),
            box);
    studyStatus->setWordWrap(true);
    studyStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Runs:"), box));
    row->addWidget(runsBox);
    row->addWidget(new QLabel(QStringLiteral("Generations:"), box));
    row->addWidget(generationsBox);
    row->addWidget(startButton);
    row->addWidget(stopButton);
    row->addWidget(progressBar, 1);
    auto* layout = new QVBoxLayout(box);
    layout->addLayout(row);
    layout->addWidget(studyStatus);

    // Space starts a study as soon as the view is shown.
    startButton->setFocus();
    // Each click draws a new seed from the system; StudyText shows it so that the runs can be
    // repeated.
    connect(startButton, &QPushButton::clicked, this,
        [this] { StartStudy(QRandomGenerator::system()->generate64()); });
    connect(stopButton, &QPushButton::clicked, this, [this] {
        // Stop() only raises a flag and returns; the study's threads notice it later. The start
        // button therefore stays off until StudyEnded.
        stopAsked_ = true;
        study_.Stop();
        stopButton->setEnabled(false);
    });
    return box;
}

void ConvergenceView::CreateActions()
{
    auto* save = new QAction(QStringLiteral("Save Picture..."), this);
    save->setShortcut(QKeySequence::Save);
    auto* copy = new QAction(QStringLiteral("Copy Numbers"), this);
    copy->setShortcut(QKeySequence::Copy);
    auto* close = new QAction(QStringLiteral("Close"), this);
    close->setShortcut(QKeySequence::Close);
    for (QAction* action : {save, copy, close}) {
        // The shortcuts work while this window is the active one, and only because addAction ties
        // the actions to it.
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    connect(save, &QAction::triggered, this, &ConvergenceView::AskToSavePicture);
    connect(copy, &QAction::triggered, this, &ConvergenceView::CopyNumbers);
    connect(close, &QAction::triggered, this, &QWidget::close);
    connect(saveButton, &QPushButton::clicked, this, &ConvergenceView::AskToSavePicture);
    connect(copyButton, &QPushButton::clicked, this, &ConvergenceView::CopyNumbers);
}

void ConvergenceView::ShowBeside(const QWidget& window)
{
    if (!placed_) {
        placed_ = true;
        // Sized before it is first shown, because the limits below are computed from width() and
        // height().
        adjustSize();
        QPoint at = window.frameGeometry().topRight() + QPoint(8, 0);
        if (const QScreen* screen = window.screen()) {
            const QRect free = screen->availableGeometry();
            // Keeps the view on the screen, over the other window if need be. With a free area
            // 1920 wide from 0, a view 700 wide and a wished x of 1508, it lands at 1919 - 700 =
            // 1219. A view wider than the screen starts at the left edge, as max() is applied
            // last.
            at.setX(std::max(free.left(), std::min(at.x(), free.right() - width())));
            at.setY(std::max(free.top(), std::min(at.y(), free.bottom() - height())));
        }
        move(at);
    }
    show();
    raise();
}

void ConvergenceView::StartStudy(std::uint64_t seed)
{
    // A second start is ignored before it can overwrite the running study's studySeed_ and
    // stopAsked_.
    if (study_.Running())
        return;
    Experiment experiment;
    experiment.runs = static_cast<std::uint64_t>(runsBox->value());
    experiment.generations = {static_cast<std::uint64_t>(generationsBox->value())};
    experiment.seed = seed;
    studySeed_ = seed;
    stopAsked_ = false;
    study_.Start(experiment);
    startButton->setEnabled(false);
    stopButton->setEnabled(true);
    runsBox->setEnabled(false);
    generationsBox->setEnabled(false);
    progressBar->setValue(0);
    studyStatus->setText(StudyText());
}

QString ConvergenceView::StudyText() const
{
    const Experiment& e = study_.Started();
    const QString runs = QStringLiteral("%1 runs x %2 generations, seed %3")
                             .arg(e.runs)
                             .arg(e.generations.front())
                             .arg(studySeed_);
    const QString done
        = QStringLiteral("%1 of %2 runs finished").arg(study_.RunsDone()).arg(e.runs);
    if (study_.Running())
        return QStringLiteral("%1, on %2 threads: %3.")
            .arg(runs)
            .arg(WindowStudy::Threads())
            .arg(done);
    // The arg() with three strings fills %1 to %3 in one go; each later one takes the lowest
    // marker left, so runs, generations and seed must follow in that order.
    return QStringLiteral("%1: %2%3. The same runs: zelcalc-sim --runs %4 --generations %5 "
                          "--seed %6")
        .arg(runs, done, stopAsked_ ? QStringLiteral(", stopped") : QString())
        .arg(e.runs)
        .arg(e.generations.front())
        .arg(studySeed_);
}

void ConvergenceView::StudyProgressed(std::int64_t done, std::int64_t total)
{
    // Multiplied before dividing, as the integer division would otherwise give 0 until the end: 3
    // of 8 becomes 3000 / 8 = 375. A total of 0 leaves the bar as it is.
    if (total > 0)
        progressBar->setValue(static_cast<int>(done * 1000 / total));
    studyStatus->setText(StudyText());
}

void ConvergenceView::StudyEnded()
{
    // A study that was stopped leaves the bar where it stood.
    if (!stopAsked_)
        progressBar->setValue(progressBar->maximum());
    startButton->setEnabled(true);
    stopButton->setEnabled(false);
    runsBox->setEnabled(true);
    generationsBox->setEnabled(true);
    studyStatus->setText(StudyText());
    panels->update();
}

void ConvergenceView::Refresh()
{
    // Many ticks between two timeouts cost a single repaint, and an idle run none.
    if (live_.Version() == drawnVersion_)
        return;
    drawnVersion_ = live_.Version();
    panels->update();
}

QString ConvergenceView::CsvText() const
{
    return ConvergenceCsv(live_, study_.Means());
}

void ConvergenceView::CopyNumbers()
{
    QGuiApplication::clipboard()->setText(CsvText());
}

bool ConvergenceView::SavePicture(const QString& path) const
{
    // The picture is as large as the panels are now, with its origin at 0, 0 wherever they lie in
    // the window.
    const QRect area(QPoint(0, 0), panels->size());
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setFileName(path);
        svg.setSize(area.size());
        // At the 96 dots an inch of CSS pixels, viewers show it at its size.
        svg.setResolution(96);
        svg.setViewBox(area);
        svg.setTitle(windowTitle());
        QPainter painter;
        // begin() fails when the file cannot be opened for writing, and nothing is painted then.
        if (!painter.begin(&svg))
            return false;
        panels->Paint(painter, area);
        return painter.end();
    }
    // A new QImage has undefined pixels; Paint covers them all by filling the area first.
    QImage image(area.size(), QImage::Format_RGB32);
    QPainter painter(&image);
    panels->Paint(painter, area);
    painter.end();
    // PNG whatever the suffix: a path ending in ".jpg" still gets PNG data.
    return image.save(path, "PNG");
}

void ConvergenceView::AskToSavePicture()
{
    // At most one dialog at a time. It deletes itself on closing, which sets the QPointer back to
    // null, so the next call opens a new one.
    if (saveDialog_ != nullptr) {
        saveDialog_->raise();
        saveDialog_->activateWindow();
        return;
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    auto* dialog = new QFileDialog(this, QStringLiteral("Save Picture"),
        QDir(folder.isEmpty() ? QDir::homePath() : folder)
            .filePath(QStringLiteral("convergence.png")),
        QStringLiteral("PNG images (*.png);;SVG images (*.svg)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix gets this one: "run" becomes "run.png".
    dialog->setDefaultSuffix(QStringLiteral("png"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    saveDialog_ = dialog;
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (SavePicture(path))
            return;
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Save Picture"),
            QStringLiteral("The picture could not be saved as %1.")
                .arg(QDir::toNativeSeparators(path)),
            QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
    // open(), not exec(): the calculator's run loop goes on ticking.
    dialog->open();
}

QFileDialog* ConvergenceView::SaveDialog() const
{
    return saveDialog_.data();
}

void ConvergenceView::showEvent(QShowEvent* event)
{
    refresh_.start();
    panels->update();
    QWidget::showEvent(event);
}

void ConvergenceView::hideEvent(QHideEvent* event)
{
    // live_ goes on recording without the timer, so nothing is missing when the view is shown
    // again.
    refresh_.stop();
    QWidget::hideEvent(event);
}

void ConvergenceView::closeEvent(QCloseEvent* event)
{
    // Closing by itself only hides the view, so StudyEnded still comes once the threads have
    // stopped and makes the controls ready for another study. stopAsked_ makes its text say
    // "stopped".
    if (study_.Running()) {
        stopAsked_ = true;
        study_.Stop();
    }
    QWidget::closeEvent(event);
}
