// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>

#include "CommandLine.h"
#include "ContextIDs.h"
#include "ConvergenceView.h"
#include "HelpViewer.h"
#include "ZELcalculationform.h"

namespace {

const char* const NoDisplayMessage
    = "zelcalc: there is no display to open the calculator's window on.\n"
      "Run it where a graphical desktop is available, or under a virtual display:\n"
      "    xvfb-run -a zelcalc\n";

bool HasDisplay()
{
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

QtMessageHandler defaultHandler = nullptr;

// A display that is named but cannot be reached makes the window system give
// up with a fatal message; say plainly what is wrong instead.
void StartUpMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fputs(NoDisplayMessage, stderr);
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
    defaultHandler(type, context, message);
}

QIcon AppIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/zelcalc-%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace

int main(int argc, char* argv[])
{
    const ParsedCommandLine commandLine = ParseCommandLine(argc, argv);
    if (commandLine.exitNow) {
        std::fputs(commandLine.standardOutput.c_str(), stdout);
        std::fputs(commandLine.standardError.c_str(), stderr);
        return commandLine.exitStatus;
    }
    if (!HasDisplay()) {
        std::fputs(NoDisplayMessage, stderr);
        return EXIT_FAILURE;
    }
    defaultHandler = qInstallMessageHandler(StartUpMessages);
    // The window system sees only the program's name: every argument has
    // been taken by the calculator's own command line.
    int windowSystemArgc = 1;
    QApplication app(windowSystemArgc, argv);
    qInstallMessageHandler(defaultHandler);
    QApplication::setApplicationName(QStringLiteral("zelcalc"));
    QApplication::setDesktopFileName(QStringLiteral("zelcalc"));
    QApplication::setWindowIcon(AppIcon());

    HelpViewer helpViewer;
    ContextIDs::SetHelpEngine(&helpViewer);

    MonotonicClock clock;
    ClockSeededRandom random;
    ZELcalculationform form(clock, random);
    form.SetRunOrigin({commandLine.options.seed, commandLine.options.generation});
    // The view follows the run from the start, drawn only once it is shown.
    ConvergenceView convergence;
    form.SetRunWatcher(&convergence.Watcher());
    QObject::connect(
        form.showConvergenceAction, &QAction::triggered, &convergence, [&convergence, &form] {
            convergence.ShowBeside(form);
            convergence.activateWindow();
        });
    form.Form_Load();
    form.show();
    if (commandLine.options.convergence)
        convergence.ShowBeside(form);
    return QApplication::exec();
}
