// SPDX-License-Identifier: GPL-3.0-or-later
// The window's fixed design: geometry, texts, fonts, alignment, colours,
// focus order and keys, checked on the real window (offscreen platform).

#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QtTest>
#include <memory>

#include "CaptionButton.h"
#include "ChartRaster.h"
#include "TimelineBox.h"
#include "WindowServices.h"
#include "ZELcalculationform.h"

namespace {

// Compares the real window with a design written out as literals: tables of texts, rectangles and
// fonts, and single pixels of a grabbed image. QtTest calls init and cleanup around each test
// function and data row, so each starts from a newly built, visible form, while the clock, the
// random source and the end-of-program counter are shared by the whole run. Rows name a control as
// a string, which Control turns into the form's widget. The keyboard tests first wait for the
// window to become active, since focus can't be read before that, and watch the buttons through
// signal spies.
struct Font
{
    double points;
    bool bold;
};
constexpr Font Regular {8.25, false};
constexpr Font Bold {8.25, true};
constexpr Font Large {12.0, true};

// Finds a control by the name used in the data tables. The pointers are read from the form on each
// call, because init builds a new form every time. An unknown name gives null, which callers check
// before use; a control added to a table needs an entry here too.
QWidget* Control(ZELcalculationform& form, const QString& name)
{
    const std::pair<const char*, QWidget*> controls[] = {
        {"cmdRun", form.cmdRun},
        {"cmdStep", form.cmdStep},
        {"cmdPause", form.cmdPause},
        {"cmdNGroups", form.cmdNGroups},
        {"cmdHelp", form.cmdHelp},
        {"cmdQuit", form.cmdQuit},
        {"lblStatusText", form.lblStatusText},
        {"lblStatus", form.lblStatus},
        {"lblNumEventsText", form.lblNumEventsText},
        {"lblNumEvents", form.lblNumEvents},
        {"MergedRatioLabel", form.MergedRatioLabel},
        {"MergedRatio", form.MergedRatio},
        {"MergedLbl2", form.MergedLbl2},
        {"RatioExNihiloLabel", form.RatioExNihiloLabel},
        {"ExNihiloRatio", form.ExNihiloRatio},
        {"ExNihiloLbl2", form.ExNihiloLbl2},
        {"NooeticReductionPercentageLabel", form.NooeticReductionPercentageLabel},
        {"ReductionPercentage", form.ReductionPercentage},
        {"percentLabel", form.percentLabel},
        {"NRlabel2", form.NRlabel2},
        {"timelineBox", form.timelineBox},
    };
    for (const auto& [controlName, widget] : controls)
        if (name == QLatin1String(controlName))
            return widget;
    return nullptr;
}

// Drops the alpha byte, as Rgb does, so that the two can be compared: an opaque 0xFF013030 becomes
// 0x013030. Coordinates are image pixels, which match the window's own only at a device pixel
// ratio of 1.
QRgb Pixel(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFFu;
}

QRgb Rgb(const QColor& colour)
{
    return colour.rgb() & 0xFFFFFFu;
}

} // namespace

class FormLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowFrameAndPlace();
    void controlDesign_data();
    void controlDesign();
    void interfaceFontIsInstalled();
    void everyTextFits_data();
    void everyTextFits();
    void wrappedCaptionIsPaintedOnTwoLines();
    void captionsReadBackExactly_data();
    void captionsReadBackExactly();
    void labelColours();
    void noDefaultButton();
    void tabOrder();
    void focusStartsOnRun();
    void enterClicksOnlyTheFocusedButton();
    void escapeDoesNothing();
    void resizingMovesNothing();
    void grabShowsChartBorderAndPanel_data();
    void grabShowsChartBorderAndPanel();

private:
    // The clock and the random source are declared before form_, so they are destroyed after it.
    // They are not renewed between tests, so the random sequence runs on from one form to the
    // next.
    MonotonicClock clock_;
    SeededRandom random_ {1};
    std::unique_ptr<ZELcalculationform> form_;
    // Counts calls of the end-of-program action; init sets it back to 0 and escapeDoesNothing
    // reads it.
    int ends_ = 0;
};

void FormLayoutTest::initTestCase()
{
    // Installed once for all tests. The action captures this object and only counts, so a request
    // to end the program shows up as a number and the test run goes on.
    WindowServices::SetEndProgramAction([this] { ++ends_; });
}

// A new form per data row keeps a caption set by one row from reaching the next. The form must be
// on screen before the test body runs, since visible regions, focus and key events depend on it;
// if the wait fails, QtTest doesn't run that test function.
void FormLayoutTest::init()
{
    ends_ = 0;
    form_ = std::make_unique<ZELcalculationform>(clock_, random_);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

// Also runs after a failed check, so the old form is gone before init builds the next.
void FormLayoutTest::cleanup()
{
    form_.reset();
}

void FormLayoutTest::windowFrameAndPlace()
{
    QCOMPARE(form_->windowTitle(), QStringLiteral("Calculator For Ulmora"));
    // The client area, not the frame, stands at (92, 124).
    QCOMPARE(form_->geometry(), QRect(92, 124, 619, 365));
    QVERIFY(form_->isWindow());
    QCOMPARE(form_->windowState(), Qt::WindowNoState);
    const Qt::WindowFlags flags = form_->windowFlags();
    QVERIFY(!(flags & Qt::FramelessWindowHint));
    QVERIFY(!(flags & Qt::MSWindowsFixedSizeDialogHint));
    // Equal minimum and maximum sizes would lock the window; resizingMovesNothing relies on its
    // being resizable.
    QVERIFY(form_->minimumSize() != form_->maximumSize());
    QCOMPARE(form_->backgroundRole(), QPalette::Button);
    QVERIFY(form_->autoFillBackground());
}

void FormLayoutTest::controlDesign_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<int>("alignment");

    const int left = Qt::AlignLeft | Qt::AlignTop;
    const int right = Qt::AlignRight | Qt::AlignTop;
    // Zero is a filler: controlDesign compares the alignment only for labels. The timelineBox row
    // uses it too, and its empty text isn't read either.
    const int button = 0;
    auto row = [](const char* name, const char* text, QRect rect, Font font, int alignment) {
        QTest::newRow(name) << QString::fromLatin1(text) << rect << font.points << font.bold
                            << alignment;
    };
    // Neighbouring buttons share one pixel column: cmdRun covers x 0 to 88 and cmdStep starts at
    // 88. The rectangles are exact, so this overlap must be kept when one of them is changed.
    row("cmdRun", "Start Continuous Run", {0, 272, 89, 41}, Regular, button);
    row("cmdStep", "Start Stepped Run", {88, 272, 89, 41}, Regular, button);
    row("cmdPause", "Pause", {176, 272, 89, 41}, Regular, button);
    row("cmdNGroups", "Noetic Groups", {264, 272, 89, 41}, Regular, button);
    row("cmdHelp", "?", {488, 288, 33, 25}, Bold, button);
    row("cmdQuit", "Quit", {528, 272, 89, 41}, Regular, button);
    row("lblStatusText", "status:", {360, 272, 41, 17}, Regular, right);
    row("lblStatus", "paused", {408, 272, 113, 17}, Regular, left);
    row("lblNumEventsText", "events:", {360, 296, 41, 17}, Regular, right);
    row("lblNumEvents", "0", {408, 296, 73, 17}, Regular, left);
    row("MergedRatioLabel", "merged : unitary passages", {8, 327, 137, 17}, Regular, left);
    row("MergedRatio", "0.000", {144, 331, 57, 25}, Large, left);
    row("MergedLbl2", "( theoretically 3:1 )", {8, 341, 121, 17}, Regular, left);
    row("RatioExNihiloLabel", "ex nihilo : other passages", {216, 327, 129, 17}, Regular, left);
    row("ExNihiloRatio", "0.000", {344, 331, 57, 25}, Large, left);
    row("ExNihiloLbl2", "( theoretically 1:1 )", {216, 341, 97, 17}, Regular, left);
    row("NooeticReductionPercentageLabel", "noetic reduction per gen.", {416, 327, 129, 17},
        Regular, left);
    row("ReductionPercentage", "00.00", {549, 331, 57, 25}, Large, left);
    // Starts at 597, inside ReductionPercentage, which covers x 549 to 605, and ends at 621,
    // beyond the window's last column, 618. everyTextFits therefore measures against what is
    // visible and not against the label's own rectangle.
    row("percentLabel", "%", {597, 331, 25, 25}, Large, left);
    row("NRlabel2", "( theoretically 50% )", {416, 341, 97, 17}, Regular, left);
    row("timelineBox", "", {QPoint(0, 0), TimelineBox::OuterSize}, Regular, button);
}

void FormLayoutTest::controlDesign()
{
    QFETCH(QString, text);
    QFETCH(QRect, rect);
    QFETCH(double, points);
    QFETCH(bool, bold);
    QFETCH(int, alignment);

    // The row's tag doubles as the control's name, so renaming a row in controlDesign_data breaks
    // the lookup.
    QWidget* control = Control(*form_, QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(control != nullptr);
    // geometry() is relative to the parent, so the rectangles in the table hold only for direct
    // children of the form.
    QCOMPARE(control->parentWidget(), form_.get());
    QCOMPARE(control->geometry(), rect);
    QVERIFY(control->isVisible());
    QVERIFY(control->isEnabled());
    QCOMPARE(control->font().pointSizeF(), points);
    QCOMPARE(control->font().bold(), bold);
    // The expected family comes from DesignFont and not from a literal, because
    // interfaceFontIsInstalled allows two families.
    QCOMPARE(control->font().family(), ZELcalculationform::DesignFont(points, bold).family());

    if (auto* button = qobject_cast<QPushButton*>(control)) {
        // The text property holds the caption in one piece, without a line break, even for a
        // caption that is painted on two lines.
        QCOMPARE(button->text(), text);
        QVERIFY(qobject_cast<CaptionButton*>(button) != nullptr);
        QCOMPARE(button->focusPolicy(), Qt::StrongFocus);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), text);
        QCOMPARE(static_cast<int>(label->alignment()), alignment);
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        // everyTextFits measures a label's text as one line, which is right only without word
        // wrap.
        QVERIFY(!label->wordWrap());
        QCOMPARE(label->textFormat(), Qt::PlainText);
    } else {
        auto* box = qobject_cast<TimelineBox*>(control);
        QVERIFY(box != nullptr);
        QCOMPARE(box->contentsRect(), QRect(2, 2, ChartRaster::Width, ChartRaster::Height));
        QCOMPARE(box->frameWidth(), TimelineBox::BorderWidth);
        QCOMPARE(box->frameShadow(), QFrame::Sunken);
        // Tests the one bit, so a policy that also takes focus by click passes. tabOrder needs the
        // chart as a stop.
        QVERIFY(box->focusPolicy() & Qt::TabFocus);
    }
}

void FormLayoutTest::interfaceFontIsInstalled()
{
    // The font asked for by name must be the one the window gets, not a
    // fallback with other widths.
    for (const Font font : {Regular, Bold, Large}) {
        const QFont asked = ZELcalculationform::DesignFont(font.points, font.bold);
        // QFont keeps the family that was asked for, while QFontInfo reports the one the system
        // matched. Only the second shows a silent substitution.
        const QFontInfo got(asked);
        QVERIFY2(asked.family() == QLatin1String("MS Sans Serif")
                || asked.family() == QLatin1String("Liberation Sans"),
            qPrintable(asked.family()));
        QCOMPARE(got.family(), asked.family());
        QCOMPARE(got.bold(), font.bold);
    }
}

void FormLayoutTest::everyTextFits_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");

    // Makes one row per control and text. Both go in as arguments of the format string, so a text
    // such as \"%\" or \"( theoretically 50% )\" isn't taken for a format itself.
    auto texts = [](const char* control, std::initializer_list<const char*> list) {
        for (const char* text : list)
            QTest::addRow("%s %s", control, text)
                << QString::fromLatin1(control) << QString::fromLatin1(text);
    };
    texts("cmdRun", {"Start Continuous Run", "Restart Continuous Run"});
    texts("cmdStep", {"Start Stepped Run", "Step", "Next Event"});
    texts("cmdPause", {"Pause", "Resume", "Resume Continuous Run"});
    texts("cmdNGroups", {"Noetic Groups", "Resume", "Resume Continuous Run"});
    texts("cmdHelp", {"?"});
    texts("cmdQuit", {"Quit"});
    texts("lblStatusText", {"status:"});
    texts("lblStatus", {"paused", "running continuously", "running stepped"});
    texts("lblNumEventsText", {"events:"});
    // The last text is the largest value of a 32-bit signed int, ten digits in a label 73 pixels
    // wide.
    texts("lblNumEvents", {"0", "999999", "2147483647"});
    texts("MergedRatioLabel", {"merged : unitary passages"});
    texts("MergedLbl2", {"( theoretically 3:1 )"});
    texts("RatioExNihiloLabel", {"ex nihilo : other passages"});
    texts("ExNihiloLbl2", {"( theoretically 1:1 )"});
    texts("NooeticReductionPercentageLabel", {"noetic reduction per gen."});
    texts("NRlabel2", {"( theoretically 50% )"});
    texts("percentLabel", {"%"});
    for (const char* ratio : {"MergedRatio", "ExNihiloRatio"})
        texts(ratio, {"0.000", "- - -", "3.000", "0.500", "88.888", "123.400"});
    texts("ReductionPercentage", {"00.00", "- - -", "33.33", "50.00", "99.99"});
}

void FormLayoutTest::everyTextFits()
{
    QFETCH(QString, control);
    QFETCH(QString, text);

    QWidget* widget = Control(*form_, control);
    QVERIFY(widget != nullptr);
    const QFontMetrics metrics(widget->font());

    // What of the control can be seen: siblings above it (a later label
    // reaching over it) and the window's edge take their share.
    const QRegion visible = widget->visibleRegion();

    QRect textBox;
    if (auto* button = qobject_cast<CaptionButton*>(widget)) {
        WindowServices::SetCaption(*button, text);
        const QRect captionRect = button->CaptionRect();
        // The box is laid out with the button's own caption flags. boundingRect doesn't clip to
        // the rectangle it is given, so a caption that is too wide or too high sticks out and the
        // next check sees it.
        textBox = metrics.boundingRect(captionRect, CaptionButton::CaptionFlags, text);
        QVERIFY2(captionRect.contains(textBox),
            qPrintable(QStringLiteral("caption box %1,%2 %3x%4 in %5x%6")
                           .arg(textBox.x())
                           .arg(textBox.y())
                           .arg(textBox.width())
                           .arg(textBox.height())
                           .arg(captionRect.width())
                           .arg(captionRect.height())));
        // One line or two, never three.
        QVERIFY2(textBox.height() < 3 * metrics.height(),
            qPrintable(QStringLiteral("%1 high, lines %2 apart")
                           .arg(textBox.height())
                           .arg(metrics.lineSpacing())));
    } else {
        auto* label = qobject_cast<QLabel*>(widget);
        QVERIFY(label != nullptr);
        WindowServices::SetLabelText(*label, text);
        // The line's box where the label puts it; across it, the columns
        // that the glyphs actually cover, since only those can be cut off.
        const QRect lineBox = label->style()->itemTextRect(
            metrics, label->contentsRect(), label->alignment(), true, text);
        const QRect ink = metrics.tightBoundingRect(text);
        // The ink rectangle is relative to the start of the text, so its x, which may be negative,
        // is added to the line's x. With a line at 10 and ink from 1, 30 wide, columns 11 to 40
        // must be visible. Height and y stay those of the full line, so the check is stricter
        // downwards than across.
        textBox = QRect(lineBox.x() + ink.x(), lineBox.y(), ink.width(), lineBox.height());
    }
    // Empty only if every pixel of the text's box can be seen. In percentLabel, for example, the
    // columns from 22 on lie outside the window (597 + 22 = 619), so the sign has to end before
    // them.
    const QRegion hidden = QRegion(textBox) - visible;
    QVERIFY2(hidden.isEmpty(),
        qPrintable(QStringLiteral("text box %1,%2 %3x%4, hidden part %5x%6")
                       .arg(textBox.x())
                       .arg(textBox.y())
                       .arg(textBox.width())
                       .arg(textBox.height())
                       .arg(hidden.boundingRect().width())
                       .arg(hidden.boundingRect().height())));
}

void FormLayoutTest::wrappedCaptionIsPaintedOnTwoLines()
{
    // Rows of the caption box that hold text: two bands with a gap between
    // them for a wrapped caption, one band for a short one.
    auto bands = [](CaptionButton& button) {
        const QImage image = button.grab().toImage();
        const QRect box = button.CaptionRect();
        // Ink is judged by grey level against the button's face, so the count doesn't depend on
        // the theme's exact colours. A pixel counts as text when it is more than 80 levels darker,
        // which leaves out the faint edges of smoothed glyphs.
        const int face = qGray(button.palette().color(QPalette::Button).rgb());
        int count = 0;
        bool inBand = false;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            bool ink = false;
            for (int x = box.left(); x <= box.right() && !ink; ++x)
                ink = qGray(image.pixel(x, y)) < face - 80;
            // Counts only the step from an empty row to an inked one: rows empty, ink, ink, empty,
            // ink give 2. A caption whose lines touched would count as one band.
            if (ink && !inBand)
                ++count;
            inBand = ink;
        }
        return count;
    };
    // The first check covers the caption the form starts with, the second a longer one set while
    // running; Quit shows that the count isn't 2 for every button.
    auto* run = qobject_cast<CaptionButton*>(form_->cmdRun);
    QCOMPARE(bands(*run), 2);
    WindowServices::SetCaption(*run, QStringLiteral("Restart Continuous Run"));
    QCOMPARE(bands(*run), 2);
    QCOMPARE(bands(*qobject_cast<CaptionButton*>(form_->cmdQuit)), 1);
}

void FormLayoutTest::captionsReadBackExactly_data()
{
    QTest::addColumn<QString>("caption");
    QTest::newRow("wrapped") << QStringLiteral("Resume Continuous Run");
    // Qt takes an ampersand in a button's text as the mark of a shortcut letter, so SetCaption and
    // Caption have to agree on how a literal one is stored.
    QTest::newRow("ampersand") << QStringLiteral("Save & Quit");
    QTest::newRow("trailing space") << QStringLiteral("Step ");
    // A null QString compares equal to an empty one, so the row passes whichever of the two comes
    // back.
    QTest::newRow("empty") << QString();
    QTest::newRow("non-Latin") << QStringLiteral("Schritt \u00fc\u00df");
}

void FormLayoutTest::captionsReadBackExactly()
{
    QFETCH(QString, caption);
    WindowServices::SetCaption(*form_->cmdPause, caption);
    QCOMPARE(WindowServices::Caption(*form_->cmdPause), caption);
}

void FormLayoutTest::labelColours()
{
    const QPalette palette = form_->palette();
    for (QLabel* label : form_->findChildren<QLabel*>()) {
        QVERIFY(label->autoFillBackground());
        QCOMPARE(label->backgroundRole(), QPalette::Button);
        QCOMPARE(label->foregroundRole(), QPalette::ButtonText);
        QCOMPARE(label->palette().color(QPalette::Button), palette.color(QPalette::Button));
    }
    // These counts keep the loop above from passing on a form without labels. They equal the
    // labels and buttons listed in Control, so a new control means changing both, as well as the
    // design table.
    QCOMPARE(form_->findChildren<QLabel*>().size(), 14);
    QCOMPARE(form_->findChildren<QPushButton*>().size(), 6);
}

void FormLayoutTest::noDefaultButton()
{
    for (QPushButton* button : form_->findChildren<QPushButton*>()) {
        QVERIFY(!button->isDefault());
        // An auto-default button in a dialog can be clicked by Enter without having the focus.
        // Together with the ampersand check, which rules out Alt shortcuts in the starting
        // captions, this leaves no hidden key for a button.
        QVERIFY(!button->autoDefault());
        QVERIFY(!button->text().contains(u'&'));
    }
}

void FormLayoutTest::tabOrder()
{
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    // The first control stands again at the end, so the forward loop also checks the wrap from
    // cmdHelp to cmdRun. The order isn't left to right: cmdStep, second in the row, comes after
    // cmdNGroups.
    const QList<QWidget*> order = {form_->cmdRun, form_->cmdPause, form_->timelineBox,
        form_->cmdNGroups, form_->cmdStep, form_->cmdQuit, form_->cmdHelp, form_->cmdRun};
    form_->cmdRun->setFocus();
    for (qsizetype i = 1; i < order.size(); ++i) {
        // The key goes to whichever widget has the focus now, so each step starts where the last
        // one ended, and a wrong stop fails at its own index.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), order[i]);
    }
    // Backwards the same way round.
    for (qsizetype i = order.size() - 2; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), order[i]);
    }
}

void FormLayoutTest::focusStartsOnRun()
{
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    // The test sets no focus itself: what it reads is the form's own choice on becoming active.
    QCOMPARE(QApplication::focusWidget(), form_->cmdRun);
}

void FormLayoutTest::enterClicksOnlyTheFocusedButton()
{
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    const QList<QPushButton*> buttons = form_->findChildren<QPushButton*>();
    // Key_Return is the main key and Key_Enter the one on the number pad; Qt reports them as
    // different keys.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Pause: its handler changes nothing before a run, so the window
        // stays as it is; the signal shows the click.
        for (QPushButton* focused : {form_->cmdPause, form_->cmdNGroups}) {
            focused->setFocus();
            // New spies on each pass start at 0, so the expected counts are just 1 and 0. They
            // stand in the order of buttons, which lets one index serve both lists. QSignalSpy
            // can't be copied, hence the pointers.
            std::vector<std::unique_ptr<QSignalSpy>> spies;
            for (QPushButton* button : buttons)
                spies.push_back(std::make_unique<QSignalSpy>(button, &QPushButton::clicked));
            QTest::keyClick(focused, key);
            for (qsizetype i = 0; i < buttons.size(); ++i)
                QCOMPARE(spies[i]->count(), buttons[i] == focused ? 1 : 0);
        }
    }
    // Enter on the chart clicks nothing.
    form_->timelineBox->setFocus();
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QPushButton* button : buttons)
        spies.push_back(std::make_unique<QSignalSpy>(button, &QPushButton::clicked));
    QTest::keyClick(form_->timelineBox, Qt::Key_Return);
    for (const auto& spy : spies)
        QCOMPARE(spy->count(), 0);
}

void FormLayoutTest::escapeDoesNothing()
{
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    const QList<QPushButton*> buttons = form_->findChildren<QPushButton*>();
    // One set of spies covers all three key presses, since none of them may click anything.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QPushButton* button : buttons)
        spies.push_back(std::make_unique<QSignalSpy>(button, &QPushButton::clicked));
    // The casts give the list a single element type; the loop can't deduce one from button and
    // chart pointers mixed.
    for (QWidget* focused : {static_cast<QWidget*>(form_->cmdRun),
             static_cast<QWidget*>(form_->cmdQuit), static_cast<QWidget*>(form_->timelineBox)}) {
        focused->setFocus();
        QTest::keyClick(focused, Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), focused);
    }
    for (const auto& spy : spies)
        QCOMPARE(spy->count(), 0);
    // Escape closes a dialog by default, so both ways out are checked: the window hidden, and the
    // end-of-program action called.
    QVERIFY(form_->isVisible());
    QCOMPARE(ends_, 0);
}

void FormLayoutTest::resizingMovesNothing()
{
    QList<std::pair<QWidget*, QRect>> before;
    // Only direct children are recorded, because their geometry is relative to the form; deeper
    // widgets would be measured against their own parents.
    for (QWidget* child : form_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        before.append({child, child->geometry()});
    // Larger than the design, then smaller than the chart itself, then back to the design size. At
    // 300 by 200 the controls are cut off but must keep their places.
    for (const QSize size : {QSize(900, 700), QSize(300, 200), QSize(619, 365)}) {
        form_->resize(size);
        // Lets the event loop deliver what the resize has queued, so a late move would be seen.
        QTest::qWait(1);
        QCOMPARE(form_->size(), size);
        for (const auto& [child, rect] : before)
            QCOMPARE(child->geometry(), rect);
    }
}

void FormLayoutTest::grabShowsChartBorderAndPanel_data()
{
    QTest::addColumn<QPoint>("at");
    // The marker is -1 because 0 is itself a palette role, WindowText.
    QTest::addColumn<int>("role"); // a palette role, or -1 for the chart's background
    const int chart = -1;

    QTest::newRow("chart top left") << QPoint(2, 2) << chart;
    QTest::newRow("chart middle") << QPoint(300, 130) << chart;
    QTest::newRow("chart bottom right") << QPoint(617, 262) << chart;
    // The sunken border: shadow outside, dark shadow inside at the top and
    // left; highlight outside, light inside at the bottom.
    QTest::newRow("border top outer") << QPoint(100, 0) << int(QPalette::Dark);
    QTest::newRow("border top inner") << QPoint(100, 1) << int(QPalette::Shadow);
    QTest::newRow("border left outer") << QPoint(0, 100) << int(QPalette::Dark);
    QTest::newRow("border left inner") << QPoint(1, 100) << int(QPalette::Shadow);
    QTest::newRow("border bottom outer") << QPoint(100, 264) << int(QPalette::Light);
    QTest::newRow("border bottom inner") << QPoint(100, 263) << int(QPalette::Midlight);
    // The right side has no row for its outer colour: that column would be x 619, and the window's
    // last one is 618.
    QTest::newRow("border right inner") << QPoint(618, 100) << int(QPalette::Midlight);
    // Row 268 lies between the chart's last border row, 264, and the top of the buttons at 272.
    QTest::newRow("background below chart") << QPoint(300, 268) << int(QPalette::Button);
    QTest::newRow("background right of buttons") << QPoint(618, 300) << int(QPalette::Button);

    // The panel's lines, also where value labels reach over them. Each line
    // stops one pixel short of its end point.
    const int light = QPalette::Light;
    const int dark = QPalette::Dark;
    const int shadow = QPalette::Shadow;
    const int face = QPalette::Button;
    QTest::newRow("Line4 top edge") << QPoint(300, 320) << light;
    QTest::newRow("Line4 start") << QPoint(0, 320) << light;
    // One column further, at 617, Line9's corner begins, which has its own row below with another
    // colour.
    QTest::newRow("Line4 last pixel") << QPoint(616, 320) << light;
    QTest::newRow("Line5 left edge") << QPoint(0, 340) << light;
    QTest::newRow("Line5 last pixel") << QPoint(0, 360) << light;
    QTest::newRow("Line5 end left out") << QPoint(0, 362) << face;
    QTest::newRow("Line10 bottom inner") << QPoint(300, 360) << dark;
    QTest::newRow("Line10 start") << QPoint(1, 360) << dark;
    QTest::newRow("Line11 bottom outer") << QPoint(300, 361) << shadow;
    QTest::newRow("Line11 over Line5") << QPoint(0, 361) << shadow;
    QTest::newRow("Line8 right inner") << QPoint(616, 321) << dark;
    // This point lies inside percentLabel (x 597 to 621, y 331 to 355), which fills its own
    // background, so the line has to show in spite of the label. The points beside the two ratios,
    // at x 200 and 400, test the same.
    QTest::newRow("Line8 beside the percent sign") << QPoint(616, 340) << dark;
    // Where lines meet, the expected colour fixes which one ends up on top. Row 361 is shadow at x
    // 0 and 300, but dark here, so changing the order of painting can fail this row.
    QTest::newRow("Line8 over Line11") << QPoint(616, 361) << dark;
    QTest::newRow("Line9 right outer") << QPoint(617, 340) << shadow;
    QTest::newRow("Line9 top corner") << QPoint(617, 320) << shadow;
    QTest::newRow("Line9 last pixel") << QPoint(617, 361) << shadow;
    QTest::newRow("Line9 end left out") << QPoint(617, 362) << face;
    QTest::newRow("Line1 divider dark") << QPoint(200, 325) << dark;
    QTest::newRow("Line1 beside the merged ratio") << QPoint(200, 340) << dark;
    QTest::newRow("Line6 divider light") << QPoint(201, 340) << light;
    // Column 201 is light down the divider, but at row 360 it must show the dark of Line10.
    QTest::newRow("Line6 stops above Line10") << QPoint(201, 360) << dark;
    QTest::newRow("Line3 beside the ex nihilo ratio") << QPoint(400, 340) << dark;
    QTest::newRow("Line7 divider light") << QPoint(401, 340) << light;
    QTest::newRow("Line7 last pixel") << QPoint(401, 359) << light;
    QTest::newRow("inside the panel") << QPoint(210, 350) << face;
    QTest::newRow("below the panel") << QPoint(300, 363) << face;
    QTest::newRow("right of the panel") << QPoint(618, 340) << face;
}

void FormLayoutTest::grabShowsChartBorderAndPanel()
{
    QFETCH(QPoint, at);
    QFETCH(int, role);

    const QImage image = form_->grab().toImage();
    // Also proves that the image has one pixel per window coordinate; at another scale factor the
    // points in the table would hit the wrong places.
    QCOMPARE(image.size(), QSize(619, 365));
    // Borders, lines and face are looked up in the form's palette and so follow the theme; only
    // the chart's background is a fixed colour. The mask removes the opaque alpha that qRgb adds.
    const QRgb expected = role < 0 ? qRgb(1, 48, 48) & 0xFFFFFFu
                                   : Rgb(form_->palette().color(QPalette::ColorRole(role)));
    QCOMPARE(Pixel(image, at.x(), at.y()), expected);
}

QTEST_MAIN(FormLayoutTest)
#include "FormLayoutTest.moc"
