// SPDX-License-Identifier: GPL-3.0-or-later
#include "HelpViewer.h"

#include <QFile>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>

#include "HelpPlacement.h"

namespace {

// Answers help requests by cutting one topic out of an HTML file and showing it in a text browser.
// WinHelp stores the file and owner, then ShowTopic opens a window if there is none, reads the
// file and passes it through TopicHtml. A clicked link comes back through FollowLink to ShowTopic,
// which uses the file stored by the last request. The window pointer turns null when the window is
// destroyed, which is how the methods tell whether one is open.
const QRegularExpression topicStart(QStringLiteral("<!--\\s*topic\\s+(\\d+)\\s*-->"));

QString Escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

} // namespace

HelpViewer::HelpViewer() = default;

HelpViewer::~HelpViewer()
{
    // The window has no parent to delete it. If the user's closing already destroyed it, the
    // pointer is null and the delete does nothing.
    delete window_.data();
}

QTextBrowser* HelpViewer::Window() const
{
    return window_.data();
}

QString HelpViewer::TopicHtml(const QString& document, int topic)
{
    qsizetype begin = -1;
    qsizetype end = -1;
    auto matches = topicStart.globalMatch(document);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // Whatever its number, the next marker ends the topic, so of two topics with the same
        // number the first is shown.
        if (begin >= 0) {
            end = match.capturedStart();
            break;
        }
        if (match.captured(1).toInt() == topic)
            begin = match.capturedEnd();
    }
    if (begin < 0)
        return {};
    if (end < 0)
        end = document.indexOf(QStringLiteral("</body>"), begin, Qt::CaseInsensitive);
    if (end < 0)
        end = document.size();

    // The head is kept because ShowTopic takes the window title from it.
    const qsizetype headEnd = document.indexOf(QStringLiteral("</head>"), 0, Qt::CaseInsensitive);
    const QString head = headEnd >= 0 ? document.left(headEnd) + QStringLiteral("</head>")
                                      : QStringLiteral("<html>");
    return head + QStringLiteral("<body>") + document.mid(begin, end - begin)
        + QStringLiteral("</body></html>");
}

bool HelpViewer::WinHelp(
    std::int32_t owner, const QString& helpFile, std::uint32_t command, std::uintptr_t data)
{
    switch (command) {
    case HELP_CONTEXT:
        helpFile_ = helpFile;
        owner_ = owner;
        return ShowTopic(static_cast<int>(static_cast<std::uint32_t>(data)));
    case HELP_QUIT:
        // Deleting also nulls window_, so a later HELP_CONTEXT builds and places a new window.
        delete window_.data();
        shownTopic_ = 0;
        return true;
    default:
        return false;
    }
}

bool HelpViewer::ShowTopic(int topic)
{
    if (window_ == nullptr) {
        window_ = new QTextBrowser;
        // Closing destroys the window instead of hiding it, so the next request goes through this
        // block again.
        window_->setAttribute(Qt::WA_DeleteOnClose);
        // Stops the browser from loading link targets itself; clicks still arrive through
        // anchorClicked.
        window_->setOpenLinks(false);
        window_->resize(PreferredSize);
        // The lambda holds a bare `this`; the destructor deletes the window, so the connection
        // cannot outlive the viewer.
        QObject::connect(
            window_, &QTextBrowser::anchorClicked, [this](const QUrl& link) { FollowLink(link); });
        PlaceBesideOwner();
    }

    // The file is read on every request, so a file put in place later is found.
    QFile file(helpFile_);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowNotice(QStringLiteral("Help"),
            QStringLiteral("<p>The help file could not be opened:</p><p><b>%1</b></p>"
                           "<p>%2</p><p>The calculator works on without it.</p>")
                .arg(Escaped(helpFile_), Escaped(file.errorString())));
        return false;
    }
    const QString document = QString::fromUtf8(file.readAll());
    const QString html = TopicHtml(document, topic);
    // A topic that exists but has no text still yields the surrounding tags, so empty means only
    // that it was not found.
    if (html.isEmpty()) {
        ShowNotice(QStringLiteral("Help"),
            QStringLiteral("<p>The help file <b>%1</b> has no topic %2.</p>")
                .arg(Escaped(helpFile_))
                .arg(topic));
        return false;
    }
    window_->setHtml(html);
    const QString title = window_->documentTitle();
    window_->setWindowTitle(title.isEmpty() ? QStringLiteral("Help") : title);
    shownTopic_ = topic;
    window_->show();
    window_->raise();
    window_->activateWindow();
    return true;
}

// A window opened for the first time goes beside the owner; after that it
// stays where the user has put it.
void HelpViewer::PlaceBesideOwner()
{
    // Null when the number is no widget of this program; the new window then keeps its default
    // place.
    const QWidget* owner = QWidget::find(static_cast<WId>(static_cast<std::uint32_t>(owner_)));
    if (owner == nullptr || owner->screen() == nullptr)
        return;
    const QRect frame = HelpPlacement::Beside(
        owner->frameGeometry(), owner->screen()->availableGeometry(), PreferredSize);
    window_->resize(frame.size());
    window_->move(frame.topLeft());
}

void HelpViewer::ShowNotice(const QString& title, const QString& text)
{
    window_->setHtml(text);
    window_->setWindowTitle(title);
    shownTopic_ = 0;
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void HelpViewer::FollowLink(const QUrl& link)
{
    static const QRegularExpression topicLink(QStringLiteral("^topic-(\\d+)$"));
    const QRegularExpressionMatch match = topicLink.match(link.fragment());
    // Only links within the document count: "#topic-12" opens topic 12, while
    // "other.html#topic-12" does nothing.
    if (link.path().isEmpty() && match.hasMatch())
        ShowTopic(match.captured(1).toInt());
}
