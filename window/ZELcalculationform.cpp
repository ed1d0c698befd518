// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZELcalculationform.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>

#include "CaptionButton.h"
#include "ContextIDs.h"
#include "TimelineBox.h"
#include "WindowServices.h"

namespace {

// Client area and its place on the screen, in pixels.
constexpr QRect ClientArea(92, 124, 619, 365);

// One line of the etched panel around the statistics: from, to and the
// palette role of its system colour. Like every line of the program it is
// drawn the classic line-to way, from its start up to, but not including, its
// end pixel; where lines cross, the later one lies on top.
struct PanelLine
{
    QPoint from;
    QPoint to;
    QPalette::ColorRole role;
};

// 3-D highlight is the palette's Light, button shadow its Dark and 3-D dark
// shadow its Shadow, the roles Qt fills from those system colours.
constexpr PanelLine PanelLines[] = {
    {{0, 320}, {617, 320}, QPalette::Light}, // Line4, top edge
    {{0, 320}, {0, 362}, QPalette::Light}, // Line5, left edge
    {{1, 360}, {616, 360}, QPalette::Dark}, // Line10, bottom edge, inner
    {{0, 361}, {617, 361}, QPalette::Shadow}, // Line11, bottom edge, outer
    {{616, 321}, {616, 362}, QPalette::Dark}, // Line8, right edge, inner
    {{617, 320}, {617, 362}, QPalette::Shadow}, // Line9, right edge, outer
    {{200, 320}, {200, 360}, QPalette::Dark}, // Line1, first divider, dark half
    {{201, 320}, {201, 360}, QPalette::Light}, // Line6, first divider, light half
    {{400, 320}, {400, 360}, QPalette::Dark}, // Line3, second divider, dark half
    {{401, 320}, {401, 360}, QPalette::Light}, // Line7, second divider, light half
};

// The etched panel. Its lines lie on the window's background, but several
// value labels reach over the dividers and the right edge, so the lines are
// drawn by this transparent layer above the labels to keep the panel whole.
class EtchedPanel final : public QWidget
{
public:
    explicit EtchedPanel(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 320, 618, 43);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.translate(-pos());
        for (const PanelLine& line : PanelLines) {
            const QPoint step((line.to.x() > line.from.x()) - (line.to.x() < line.from.x()),
                (line.to.y() > line.from.y()) - (line.to.y() < line.from.y()));
            painter.setPen(QPen(palette().color(line.role), 1));
            painter.drawLine(line.from, line.to - step);
        }
    }
};

} // namespace

QFont ZELcalculationform::DesignFont(double pointSize, bool bold)
{
    static const QString family = QFontDatabase::hasFamily(QStringLiteral("MS Sans Serif"))
        ? QStringLiteral("MS Sans Serif")
        : QStringLiteral("Liberation Sans");
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

ZELcalculationform::ZELcalculationform(Clock& clock, RandomSource& random, QWidget* parent)
    : QWidget(parent), clock_(clock), random_(random)
{
    setWindowTitle(QStringLiteral("Calculator For Ulmora"));
    setGeometry(ClientArea);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    const QFont regular = DesignFont(8.25, false);
    const QFont bold = DesignFont(8.25, true);
    QFont large = DesignFont(12.0, true);
    // Liberation Sans Bold runs a shade wider than MS Sans Serif Bold: closing
    // its letters up by 0.4 pixel keeps a three-digit ratio such as
    // "123.400" within its 57 pixels.
    if (large.family() != QLatin1String("MS Sans Serif"))
        large.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
    setFont(regular);

    // The chart first, so that everything after it lies above it.
    timelineBox = new TimelineBox(this);
    timelineBox->setGeometry(QRect(QPoint(0, 0), TimelineBox::OuterSize));

    auto button = [this](const char* text, int x, int y, int width, int height) {
        auto* b = new CaptionButton(QString::fromLatin1(text), this);
        b->setGeometry(x, y, width, height);
        return b;
    };
    cmdRun = button("Start Continuous Run", 0, 272, 89, 41);
    cmdStep = button("Start Stepped Run", 88, 272, 89, 41);
    cmdPause = button("Pause", 176, 272, 89, 41);
    cmdNGroups = button("Noetic Groups", 264, 272, 89, 41);
    cmdHelp = button("?", 488, 288, 33, 25);
    cmdHelp->setFont(bold);
    cmdQuit = button("Quit", 528, 272, 89, 41);

    auto label = [this](const char* text, int x, int y, int width, int height,
                     Qt::Alignment horizontal = Qt::AlignLeft) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(horizontal | Qt::AlignTop);
        l->setBackgroundRole(QPalette::Button);
        l->setForegroundRole(QPalette::ButtonText);
        l->setAutoFillBackground(true);
        l->setGeometry(x, y, width, height);
        return l;
    };
    lblStatusText = label("status:", 360, 272, 41, 17, Qt::AlignRight);
    lblStatus = label("paused", 408, 272, 113, 17);
    lblNumEventsText = label("events:", 360, 296, 41, 17, Qt::AlignRight);
    lblNumEvents = label("0", 408, 296, 73, 17);
    MergedRatioLabel = label("merged : unitary passages", 8, 327, 137, 17);
    MergedRatio = label("0.000", 144, 331, 57, 25);
    MergedLbl2 = label("( theoretically 3:1 )", 8, 341, 121, 17);
    RatioExNihiloLabel = label("ex nihilo : other passages", 216, 327, 129, 17);
    ExNihiloRatio = label("0.000", 344, 331, 57, 25);
    ExNihiloLbl2 = label("( theoretically 1:1 )", 216, 341, 97, 17);
    NooeticReductionPercentageLabel = label("noetic reduction per gen.", 416, 327, 129, 17);
    ReductionPercentage = label("00.00", 549, 331, 57, 25);
    percentLabel = label("%", 597, 331, 25, 25);
    NRlabel2 = label("( theoretically 50% )", 416, 341, 97, 17);
    for (QLabel* value : {MergedRatio, ExNihiloRatio, ReductionPercentage, percentLabel})
        value->setFont(large);

    new EtchedPanel(this);

    setTabOrder(cmdRun, cmdPause);
    setTabOrder(cmdPause, timelineBox);
    setTabOrder(timelineBox, cmdNGroups);
    setTabOrder(cmdNGroups, cmdStep);
    setTabOrder(cmdStep, cmdQuit);
    setTabOrder(cmdQuit, cmdHelp);
    cmdRun->setFocus();

    CreateChartMenu();
    NameForScreenReaders();
    heldClicks_ = std::make_unique<HeldClicks>(*cmdRun, *cmdStep, *cmdPause, *cmdNGroups);

    connect(cmdRun, &QPushButton::clicked, this, [this] { cmdRun_Click(); });
    connect(cmdStep, &QPushButton::clicked, this, [this] { cmdStep_Click(); });
    connect(cmdPause, &QPushButton::clicked, this, [this] { cmdPause_Click(); });
    connect(cmdNGroups, &QPushButton::clicked, this, [this] { cmdNGroups_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
    connect(cmdQuit, &QPushButton::clicked, this, [this] { cmdQuit_Click(); });
}

// Releasing the window ends the program, as unloading it does; after an
// unload there is nothing left to end.
ZELcalculationform::~ZELcalculationform()
{
    if (!Terminated)
        Form_Terminate();
}

void ZELcalculationform::Form_Load()
{
    ContextIDs::InitHelp(static_cast<std::uintptr_t>(winId()));
}

void ZELcalculationform::Form_Unload(bool& /*Cancel*/)
{
    ContextIDs::QuitHelp();
    Form_Terminate();
}

void ZELcalculationform::Form_Terminate()
{
    Terminated = true;
    WindowServices::EndProgram();
}

void ZELcalculationform::Unload()
{
    if (!Terminated) {
        bool Cancel = false;
        Form_Unload(Cancel);
    }
    // Reached only when the end of the program has been put off by a test.
    hide();
}

void ZELcalculationform::closeEvent(QCloseEvent* event)
{
    Unload();
    event->accept();
}
