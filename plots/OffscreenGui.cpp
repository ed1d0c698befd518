// SPDX-License-Identifier: GPL-3.0-or-later
#include "OffscreenGui.h"

#include <QGuiApplication>
#include <cstdlib>

namespace {

// Starts a QGuiApplication that needs no display, and drops Qt's messages except a fatal one,
// which goes to the stored function before the process ends.
void (*fatalHandler)(const char*) = nullptr;

void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtFatalMsg)
        return;
    if (fatalHandler != nullptr)
        fatalHandler(message.toLocal8Bit().constData());
    std::_Exit(1);
}

} // namespace

OffscreenGui::OffscreenGui(void (*onFatal)(const char* message))
{
    // Static, as QGuiApplication keeps referring to argc and argv while it lives.
    static int argc = 1;
    static char name[] = "zelcalc-sim";
    static char* argv[] = {name, nullptr};
    fatalHandler = onFatal;
    // The platform is chosen while the application is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietQtMessages);
    app_ = std::make_unique<QGuiApplication>(argc, argv);
}

OffscreenGui::~OffscreenGui() = default;
