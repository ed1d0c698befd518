// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QLabel;
class QWidget;

// What a screen reader is told of the window's controls, through Qt's
// accessibility interfaces.
namespace Accessibility {

// Marks a label whose text is a value (the status, the event count, a
// ratio): its accessible name says what it is, its accessible value is its
// text and a change of the text is announced as a change of value.
void MakeValueLabel(QLabel& label, const QString& name, const QString& description = {});

// Announces a value label's new text; nothing for other labels.
void ValueChanged(QLabel& label);

// Names a control and says what it does.
void Describe(QWidget& control, const QString& name, const QString& description);

} // namespace Accessibility
