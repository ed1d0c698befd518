// SPDX-License-Identifier: GPL-3.0-or-later
#include "CaptionButton.h"

#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

// A push button that lets the style paint everything but the caption, then draws the caption
// itself with CaptionFlags so that it can wrap. CaptionRect and paintEvent ask the style for the
// same contents box, so measuring and painting agree while the button is up. Return and Enter are
// handled in keyPressEvent because the button is never a default one.
CaptionButton::CaptionButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setAutoDefault(false);
    setDefault(false);
}

QRect CaptionButton::CaptionRect() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
}

void CaptionButton::paintEvent(QPaintEvent* /*event*/)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;

    // The style draws the bevel and the focus frame; the caption is drawn here
    // so that it can wrap.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    QRect box = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // A pressed or checked button moves its caption by the style's shift, as the style would have
    // done.
    if (isDown() || isChecked())
        box.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
            style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    painter.drawItemText(box, CaptionFlags, palette(), isEnabled(), caption, QPalette::ButtonText);
}

void CaptionButton::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Holding the key down clicks once; the repeats are still accepted below, so they do not
        // travel on to the parent.
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}
