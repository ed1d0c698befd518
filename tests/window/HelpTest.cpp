// SPDX-License-Identifier: GPL-3.0-or-later
// Help access: the help file's path, the calls the window makes to the help
// engine and when, and the program's own help viewer.

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QTextBrowser>
#include <QtTest>
#include <memory>

#include "ContextIDs.h"
#include "HelpEngine.h"
#include "HelpViewer.h"
#include "WindowServices.h"
#include "ZELcalculationform.h"

namespace {

// One recorded call. The fields stand in the order of WinHelp's parameters, because
// RecordingEngine fills them by position from a brace list.
struct HelpCall
{
    std::int32_t owner;
    QString helpFile;
    std::uint32_t command;
    std::uintptr_t data;
};

// Takes the place of a real help engine in the window tests: it opens nothing and keeps each call
// in order of arrival, so a test can check what was asked for and when.
class RecordingEngine final : public HelpEngine
{
public:
    bool WinHelp(std::int32_t owner, const QString& helpFile, std::uint32_t command,
        std::uintptr_t data) override
    {
        // Recorded before onCall runs, so a callback already finds this call at the end of the
        // list.
        calls.push_back({owner, helpFile, command, data});
        // Calling an empty std::function throws, and most tests set no callback.
        if (onCall)
            onCall();
        return true;
    }
    std::vector<HelpCall> calls;
    std::function<void()> onCall;
};

// Gives an empty string when the file cannot be opened, so a caller has to check for that before
// searching the text.
QString ReadShippedHelp()
{
    QFile file(QStringLiteral(ZELCALC_HELP_FILE));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Qt Test runs the private slots in order on one object, so the engine's records and the end count
// outlive a single test. initTestCase runs once before them all, cleanup after each test and each
// data row; a slot ending in _data supplies the rows for the slot it is named after.
class HelpTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void pathFromFolder_data();
    void pathFromFolder();
    void initHelpUsesTheExecutablesFolder();
    void windowLoadAndUnloadCallHelpInOrder_data();
    void windowLoadAndUnloadCallHelpInOrder();
    void quitComesBeforeTheEnd();
    void releasingTheWindowEndsWithoutAQuitOfItsOwn();

    void viewerOpensTheTopic();
    void viewerFollowsTopicLinks();
    void viewerSaysWhenTheFileIsMissing();
    void viewerClosesOnQuit();
    void shippedHelpExplainsTheCalculator();
    void shippedHelpLiesBesideTheExecutable();

private:
    MonotonicClock clock_;
    SeededRandom random_ {3};
    RecordingEngine engine_;
    // How often the end-program action has run since the last cleanup.
    int ends_ = 0;
    std::function<void()> onEnd_;
};

} // namespace

void HelpTest::initTestCase()
{
    // Ending the program only counts here, so the test process lives on after a window unloads.
    // The count goes up before onEnd_ runs.
    WindowServices::SetEndProgramAction([this] {
        ++ends_;
        if (onEnd_)
            onEnd_();
    });
    ContextIDs::SetHelpEngine(&engine_);
}

void HelpTest::cleanup()
{
    // Without this reset, calls and ends from one data row would be counted in the next. The
    // callbacks must go too: quitComesBeforeTheEnd sets lambdas that refer to its local variables,
    // which are gone by now.
    engine_.calls.clear();
    engine_.onCall = nullptr;
    onEnd_ = nullptr;
    ends_ = 0;
}

// The rule behind the rows: a separator is added unless the folder already ends in one, looking
// past trailing spaces, yet those spaces stay in the path. So "/opt/zel/" plus two spaces gets the
// file name straight after the spaces, while "/opt/zel" plus two spaces gets a slash after them
// first.
void HelpTest::pathFromFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("path");
    QTest::newRow("root") << "/"
                          << "/Zelcalc.HLP";
    QTest::newRow("folder") << "/opt/zel"
                            << "/opt/zel/Zelcalc.HLP";
    QTest::newRow("folder ending in separator") << "/opt/zel/"
                                                << "/opt/zel/Zelcalc.HLP";
    QTest::newRow("trailing spaces, no separator") << "/opt/zel  "
                                                   << "/opt/zel  /Zelcalc.HLP";
    QTest::newRow("separator then spaces") << "/opt/zel/  "
                                           << "/opt/zel/  Zelcalc.HLP";
    QTest::newRow("separator then one space") << "/opt/zel/ "
                                              << "/opt/zel/ Zelcalc.HLP";
    QTest::newRow("leading spaces") << "  /opt/zel"
                                    << "  /opt/zel/Zelcalc.HLP";
    QTest::newRow("root with spaces") << " / "
                                      << " / Zelcalc.HLP";
    QTest::newRow("spaces inside") << "/opt/my calc"
                                   << "/opt/my calc/Zelcalc.HLP";
    // Only spaces are looked past: the tab counts as the last character, so a second slash follows
    // it.
    QTest::newRow("tab is not trimmed") << "/opt/zel/\t"
                                        << "/opt/zel/\t/Zelcalc.HLP";
    QTest::newRow("empty") << ""
                           << "/Zelcalc.HLP";
}

void HelpTest::pathFromFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, path);
    QCOMPARE(ContextIDs::HelpFilePathFor(folder), path);
}

void HelpTest::initHelpUsesTheExecutablesFolder()
{
    // A handle wider than 32 bits keeps its low half only: 0x9ABCDEF0, whose top bit is set, so
    // the signed owner is -1698898192.
    ContextIDs::InitHelp(0x1234'5678'9ABC'DEF0u);
    QCOMPARE(ContextIDs::OwnerWindow(), static_cast<std::int32_t>(0x9ABCDEF0u));
    QCOMPARE(ContextIDs::HelpFile(),
        QCoreApplication::applicationDirPath() + QStringLiteral("/Zelcalc.HLP"));
}

// Both ways out of the window are crossed with help that was and was not opened, since the quit
// call is expected either way.
void HelpTest::windowLoadAndUnloadCallHelpInOrder_data()
{
    QTest::addColumn<int>("shows");
    QTest::addColumn<bool>("byQuitButton");
    QTest::newRow("never shown, closed") << 0 << false;
    QTest::newRow("never shown, quit") << 0 << true;
    QTest::newRow("shown once, closed") << 1 << false;
    QTest::newRow("shown three times, quit") << 3 << true;
}

void HelpTest::windowLoadAndUnloadCallHelpInOrder()
{
    QFETCH(int, shows);
    QFETCH(bool, byQuitButton);

    auto form = std::make_unique<ZELcalculationform>(clock_, random_);
    form->Form_Load();
    // Narrowed in two steps, first to the low 32 bits and then to signed, to match the owner that
    // Form_Load stored.
    const auto owner = static_cast<std::int32_t>(static_cast<std::uint32_t>(form->winId()));
    QCOMPARE(ContextIDs::OwnerWindow(), owner);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(engine_.calls.empty()); // loading opens nothing

    for (int i = 0; i < shows; ++i)
        ContextIDs::ShowHelpContext(10);
    if (byQuitButton)
        QTest::mouseClick(form->cmdQuit, Qt::LeftButton);
    else
        QVERIFY(form->close());

    // One call for each show and a single quit after them: three shows make four calls, and no
    // shows still make one.
    QCOMPARE(engine_.calls.size(), static_cast<std::size_t>(shows + 1));
    for (int i = 0; i < shows; ++i) {
        QCOMPARE(engine_.calls[i].command, HELP_CONTEXT);
        QCOMPARE(engine_.calls[i].data, std::uintptr_t {10});
    }
    // The size check above guarantees at least one entry, so back() is valid here.
    const HelpCall& quit = engine_.calls.back();
    QCOMPARE(quit.command, HELP_QUIT);
    for (const HelpCall& call : engine_.calls) {
        QCOMPARE(call.owner, owner);
        QCOMPARE(call.helpFile, ContextIDs::HelpFile());
    }
    QVERIFY(form->Terminated);
    QCOMPARE(ends_, 1);
    QVERIFY(!form->isVisible());

    // Releasing the window after the unload ends nothing more.
    form.reset();
    QCOMPARE(ends_, 1);
    QCOMPARE(engine_.calls.size(), static_cast<std::size_t>(shows + 1));
}

// Both callbacks append to one list, so its order shows which came first. The end entry also notes
// whether Terminated was already set when the end action ran.
void HelpTest::quitComesBeforeTheEnd()
{
    ZELcalculationform form(clock_, random_);
    form.Form_Load();
    std::vector<QString> order;
    engine_.onCall = [&order] { order.emplace_back(QStringLiteral("help")); };
    onEnd_ = [&order, &form] {
        order.emplace_back(
            form.Terminated ? QStringLiteral("end, terminated") : QStringLiteral("end"));
    };
    QCloseEvent close;
    // sendEvent returns only after the form has handled the event, so both callbacks have run by
    // the next line and the window need not be shown.
    QCoreApplication::sendEvent(&form, &close);
    QVERIFY(close.isAccepted());
    QCOMPARE(
        order, (std::vector<QString> {QStringLiteral("help"), QStringLiteral("end, terminated")}));
    // A second close finds the program ended and calls nothing again.
    QCloseEvent again;
    QCoreApplication::sendEvent(&form, &again);
    QCOMPARE(order.size(), std::size_t {2});
}

// No close event is sent: the form just goes out of scope. Its destructor alone must end the
// program once, without calling help.
void HelpTest::releasingTheWindowEndsWithoutAQuitOfItsOwn()
{
    {
        ZELcalculationform form(clock_, random_);
        form.Form_Load();
    }
    QCOMPARE(ends_, 1);
    QVERIFY(engine_.calls.empty());
}

void HelpTest::viewerOpensTheTopic()
{
    HelpViewer viewer;
    QVERIFY(viewer.WinHelp(1, QStringLiteral(ZELCALC_HELP_FILE), HELP_CONTEXT, 10));
    QTextBrowser* window = viewer.Window();
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    QVERIFY(window->isWindow());
    QCOMPARE(viewer.ShownTopic(), 10);
    QCOMPARE(window->windowTitle(), QStringLiteral("Calculator For Ulmora Help"));
    const QString shown = window->toPlainText();
    QVERIFY(shown.startsWith(QStringLiteral("Calculator For Ulmora")));
    QVERIFY(shown.contains(QStringLiteral("The buttons")));
    // The trailing newline makes this match the other topic's heading on a line of its own; a
    // mention within a sentence of this topic would not count.
    QVERIFY(!shown.contains(QStringLiteral("Words used in this help\n")));

    // Another request brings the same window to the new topic.
    QVERIFY(viewer.WinHelp(1, QStringLiteral(ZELCALC_HELP_FILE), HELP_CONTEXT, 20));
    QCOMPARE(viewer.Window(), window);
    QCOMPARE(viewer.ShownTopic(), 20);
    QVERIFY(window->toPlainText().startsWith(QStringLiteral("Words used in this help")));

    // A topic the file does not have.
    QVERIFY(!viewer.WinHelp(1, QStringLiteral(ZELCALC_HELP_FILE), HELP_CONTEXT, 99));
    // A failed request resets the shown topic to 0 but leaves the window open, with the message in
    // place of the topic.
    QCOMPARE(viewer.ShownTopic(), 0);
    QVERIFY(window->toPlainText().contains(QStringLiteral("has no topic 99")));
}

void HelpTest::viewerFollowsTopicLinks()
{
    HelpViewer viewer;
    viewer.WinHelp(1, QStringLiteral(ZELCALC_HELP_FILE), HELP_CONTEXT, 10);
    // Emitting the browser's signal by hand does what a click on the link would, without having to
    // find the link on screen.
    emit viewer.Window()->anchorClicked(QUrl(QStringLiteral("#topic-20")));
    QCOMPARE(viewer.ShownTopic(), 20);
    emit viewer.Window()->anchorClicked(QUrl(QStringLiteral("#topic-10")));
    QCOMPARE(viewer.ShownTopic(), 10);
    // The fragment names a real topic, but the address is not a bare fragment. Topic 10 is showing
    // beforehand, so following the link would be noticed as 20.
    emit viewer.Window()->anchorClicked(QUrl(QStringLiteral("https://example.org/#topic-20")));
    QCOMPARE(viewer.ShownTopic(), 10);
}

void HelpTest::viewerSaysWhenTheFileIsMissing()
{
    HelpViewer viewer;
    const QString missing
        = QCoreApplication::applicationDirPath() + QStringLiteral("/no-such/Zelcalc.HLP");
    // The request reports failure and still opens a window, so the user gets to read which path
    // was tried.
    QVERIFY(!viewer.WinHelp(1, missing, HELP_CONTEXT, 10));
    QTextBrowser* window = viewer.Window();
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    QCOMPARE(viewer.ShownTopic(), 0);
    const QString shown = window->toPlainText();
    QVERIFY(shown.contains(QStringLiteral("could not be opened")));
    QVERIFY(shown.contains(missing));
    // Quit succeeds with the same missing path, so closing does not depend on the file being
    // readable.
    QVERIFY(viewer.WinHelp(1, missing, HELP_QUIT, 0));
    QVERIFY(viewer.Window() == nullptr);
}

void HelpTest::viewerClosesOnQuit()
{
    HelpViewer viewer;
    QVERIFY(viewer.WinHelp(1, QStringLiteral(ZELCALC_HELP_FILE), HELP_QUIT, 0)); // none open
    viewer.WinHelp(1, QStringLiteral(ZELCALC_HELP_FILE), HELP_CONTEXT, 10);
    // QPointer turns null when its object is destroyed, so the check after the quit proves that
    // the window is deleted before WinHelp returns, not merely hidden.
    QPointer<QTextBrowser> window = viewer.Window();
    QVERIFY(window != nullptr);
    QVERIFY(viewer.WinHelp(1, QStringLiteral(ZELCALC_HELP_FILE), HELP_QUIT, 0));
    QVERIFY(window == nullptr);
    QVERIFY(viewer.Window() == nullptr);
    QVERIFY(!viewer.WinHelp(1, QStringLiteral(ZELCALC_HELP_FILE), 7, 0)); // unknown command

    // A user who closed the viewer gets a fresh one at the next request.
    viewer.WinHelp(1, QStringLiteral(ZELCALC_HELP_FILE), HELP_CONTEXT, 10);
    viewer.Window()->close();
    // Retried while events are processed, because the window may be deleted only after close() has
    // returned.
    QTRY_VERIFY(viewer.Window() == nullptr);
    viewer.WinHelp(1, QStringLiteral(ZELCALC_HELP_FILE), HELP_CONTEXT, 10);
    QVERIFY(viewer.Window() != nullptr);
    QCOMPARE(viewer.ShownTopic(), 10);
}

void HelpTest::shippedHelpExplainsTheCalculator()
{
    const QString document = ReadShippedHelp();
    QVERIFY(!document.isEmpty());
    QTextDocument topic;
    // Going through a QTextDocument drops the tags and resolves entities, so the terms are looked
    // for in the text as a reader sees it.
    topic.setHtml(HelpViewer::TopicHtml(document, 10));
    const QString text = topic.toPlainText();
    // The comparison is case-sensitive and stops at the first missing term, which the failure
    // message names.
    for (const char* needed : {"Start Continuous Run", "Restart Continuous Run",
             "Start Stepped Run", "Next Event", "Pause", "Resume", "Resume Continuous Run",
             "Noetic Groups", "Quit", "?", "chart", "ex nihilo", "unitary", "merged",
             "noetic group", "merged : unitary passages", "ex nihilo : other passages",
             "noetic reduction per gen.", "3:1", "1:1", "50%", "- - -", "running continuously",
             "running stepped", "paused", "0.000", "00.00", "a ratio that works out to exactly 0",
             "slot", "Save Chart Image", "Copy Statistics", "--seed"})
        QVERIFY2(text.contains(QLatin1String(needed)), needed);
}

void HelpTest::shippedHelpLiesBesideTheExecutable()
{
    // The macro has to be a string literal, as it is joined to the file name at compile time.
    QFile beside(QStringLiteral(ZELCALC_APP_DIR "/Zelcalc.HLP"));
    QVERIFY(beside.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(beside.readAll()), ReadShippedHelp());
}

// Supplies main() with the application object that the widgets in these tests need.
QTEST_MAIN(HelpTest)
#include "HelpTest.moc"
