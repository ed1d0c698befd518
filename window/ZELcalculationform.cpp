#include "ZELcalculationform.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

#include "TimelineBox.h"

// Placeholder layout: replaced by the full window design.
ZELcalculationform::ZELcalculationform(Clock& clock, RandomSource& random, QWidget* parent)
    : QWidget(parent), clock_(clock), random_(random)
{
    setWindowTitle("Calculator For Ulmora");
    resize(619, 365);
    auto button = [this](const char* text, int x, int y, int w, int h) {
        auto* b = new QPushButton(text, this);
        b->setGeometry(x, y, w, h);
        return b;
    };
    cmdRun = button("Start Continuous Run", 0, 272, 89, 41);
    cmdStep = button("Start Stepped Run", 88, 272, 89, 41);
    cmdPause = button("Pause", 176, 272, 89, 41);
    cmdNGroups = button("Noetic Groups", 264, 272, 89, 41);
    cmdHelp = button("?", 488, 288, 33, 25);
    cmdQuit = button("Quit", 528, 272, 89, 41);
    lblStatus = new QLabel("paused", this);
    lblStatus->setGeometry(408, 272, 113, 17);
    lblNumEvents = new QLabel("0", this);
    lblNumEvents->setGeometry(408, 296, 73, 17);
    MergedRatio = new QLabel("0.000", this);
    MergedRatio->setGeometry(144, 331, 57, 25);
    ExNihiloRatio = new QLabel("0.000", this);
    ExNihiloRatio->setGeometry(344, 331, 57, 25);
    ReductionPercentage = new QLabel("00.00", this);
    ReductionPercentage->setGeometry(549, 331, 57, 25);
    timelineBox = new TimelineBox(this);
    timelineBox->setGeometry(0, 0, 620, 265);
}

ZELcalculationform::~ZELcalculationform() = default;

void ZELcalculationform::Form_Load() {}
void ZELcalculationform::Form_Unload(bool& /*Cancel*/) {}
void ZELcalculationform::Form_Terminate() {}
void ZELcalculationform::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
}
void ZELcalculationform::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
}
