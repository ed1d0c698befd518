// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPushButton>

// A push button whose caption wraps onto further lines when it does not fit
// on one, centred as a multi-line button centres it. text() gives back the
// caption exactly as set; '&' is shown as it is and makes no access key.
// Enter and Return click the button while it has the focus; it is never a
// default button.
class CaptionButton final : public QPushButton
{
    Q_OBJECT

public:
    static constexpr int CaptionFlags = Qt::AlignCenter | Qt::TextWordWrap;

    explicit CaptionButton(const QString& text, QWidget* parent = nullptr);

    // The box the caption is laid out in with CaptionFlags.
    QRect CaptionRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
