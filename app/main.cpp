// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAction>
#include <QApplication>
#include <QIcon>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "CommandLine.h"
#include "ContextIDs.h"
#include "ConvergenceView.h"
#include "HelpViewer.h"
#include "ZELcalculationform.h"

namespace {

// A shell word for `text`: as it is when the shell leaves it so, else quoted.
std::string ShellWord(const std::string& text)
{
    const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) != 0
            || std::string_view("/._+-=:,@").find(static_cast<char>(c)) != std::string_view::npos;
    });
    if (plain)
        return text;
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Names the program as it was started: a path (the build's, relative or not)
// works again from the same folder, a bare name is found again on the PATH.
std::string NoDisplayMessage(const char* program)
{
    const std::string command
        = ShellWord(program != nullptr && *program != '\0' ? program : "zelcalc");
    return "zelcalc: there is no display to open the calculator's window on.\n"
           "Start it on a graphical desktop, from a terminal there:\n"
           "    "
        + command
        + "\n"
          "A virtual display such as xvfb-run's shows nothing to a person: the window\n"
          "would open where nobody can see it.\n";
}

std::string noDisplayMessage;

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
        std::fputs(noDisplayMessage.c_str(), stderr);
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
    noDisplayMessage = NoDisplayMessage(argv[0]);
    if (!HasDisplay()) {
        std::fputs(noDisplayMessage.c_str(), stderr);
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
