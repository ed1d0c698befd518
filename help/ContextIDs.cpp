// SPDX-License-Identifier: GPL-3.0-or-later
#include "ContextIDs.h"

#include <QCoreApplication>

#include "HelpEngine.h"

namespace ContextIDs {
namespace {

std::int32_t ownerWindow = 0;
QString helpFilePath; // the application's help-file path, empty until InitHelp
HelpEngine* engine = nullptr;

// Only spaces are trimmed, as the separator test asks; tabs and the like are
// part of the name.
QString TrimSpaces(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == u' ')
        ++first;
    while (last > first && text[last - 1] == u' ')
        --last;
    return text.mid(first, last - first);
}

void CallEngine(std::uint32_t command, std::uintptr_t data)
{
    if (engine != nullptr)
        engine->WinHelp(ownerWindow, helpFilePath, command, data);
}

} // namespace

QString HelpFilePathFor(const QString& folder)
{
    if (TrimSpaces(folder).endsWith(u'/'))
        return folder + QLatin1String(HelpFileName);
    return folder + u'/' + QLatin1String(HelpFileName);
}

void InitHelp(std::uintptr_t window)
{
    ownerWindow = static_cast<std::int32_t>(static_cast<std::uint32_t>(window));
    helpFilePath = HelpFilePathFor(QCoreApplication::applicationDirPath());
}

void ShowHelpContext(std::int32_t topic)
{
    CallEngine(HELP_CONTEXT, static_cast<std::uintptr_t>(static_cast<std::uint32_t>(topic)));
}

void QuitHelp()
{
    // The engine ignores the data value of this command; it gets the address
    // of an empty text, as the classic call passes it.
    static const char noData[4] = {'\0', '\0', '\0', '\0'};
    CallEngine(HELP_QUIT, reinterpret_cast<std::uintptr_t>(noData));
}

std::int32_t OwnerWindow()
{
    return ownerWindow;
}

QString HelpFile()
{
    return helpFilePath;
}

HelpEngine* SetHelpEngine(HelpEngine* newEngine)
{
    HelpEngine* previous = engine;
    engine = newEngine;
    return previous;
}

} // namespace ContextIDs
