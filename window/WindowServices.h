// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>

class QLabel;
class QPushButton;
class QWidget;

// What the calculator needs of the window system, in one place.
namespace WindowServices {

// Button captions: reading one back gives exactly the text last set.
void SetCaption(QPushButton& button, const QString& text);
QString Caption(const QPushButton& button);

// Replaces a label's text; it is on screen by the next dispatch of events.
void SetLabelText(QLabel& label, const QString& text);

// Dispatches every pending window event and returns; may be re-entered from a
// handler that it runs.
void PumpEvents();

// A modal box with an OK button only, no icon and the application's title.
void ShowMessage(QWidget* owner, const QString& text);

// Ends the process at once, from any depth of nested handlers. Tests may put
// an action of their own in its place; that action returns, and the caller
// must then unwind without running any more of the interrupted work.
void EndProgram();
void SetEndProgramAction(std::function<void()> action);

} // namespace WindowServices
