// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QSize>
#include <QString>

#include "HelpEngine.h"

class QTextBrowser;
class QUrl;

// The program's own help engine: shows one numbered topic of the help file at
// a time in a window of its own. The file is HTML; each topic starts with a
// comment "<!-- topic N -->" and runs to the next such comment or to the end
// of the body. Links of the form "#topic-N" open topic N. The window first
// opens beside the owner window named in the request, where the screen has
// room for it.
class HelpViewer final : public HelpEngine
{
public:
    HelpViewer();
    ~HelpViewer() override;
    HelpViewer(const HelpViewer&) = delete;
    HelpViewer& operator=(const HelpViewer&) = delete;

    bool WinHelp(std::int32_t owner, const QString& helpFile, std::uint32_t command,
        std::uintptr_t data) override;

    // The viewer's window while it is open, else null.
    QTextBrowser* Window() const;
    // The topic on show, 0 when none or when the file could not be read.
    int ShownTopic() const { return shownTopic_; }

    // The HTML that shows `topic` of a help document: the document's head
    // and the topic's part of the body. Empty when the topic is not there.
    static QString TopicHtml(const QString& document, int topic);

    static constexpr QSize PreferredSize {560, 600};

private:
    bool ShowTopic(int topic);
    void FollowLink(const QUrl& link);
    void ShowNotice(const QString& title, const QString& text);
    void PlaceBesideOwner();

    QPointer<QTextBrowser> window_;
    QString helpFile_;
    int shownTopic_ = 0;
    std::int32_t owner_ = 0;
};
