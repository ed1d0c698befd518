// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowServices.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "Accessibility.h"
#include "ScreenPicture.h"

namespace WindowServices {
namespace {

std::function<void()>& EndProgramAction()
{
    static std::function<void()> action;
    return action;
}

} // namespace

void SetCaption(QPushButton& button, const QString& text)
{
    button.setText(text);
}

QString Caption(const QPushButton& button)
{
    return button.text();
}

void SetLabelText(QLabel& label, const QString& text)
{
    const bool changed = label.text() != text;
    label.setText(text);
    if (changed)
        Accessibility::ValueChanged(label);
}

void PumpEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void ShowMessage(QWidget* owner, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text,
        QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    // The box's text on the screen from the moment it appears, even while the
    // window beneath it has repaints pending from the run.
    ShowWithPicture(box);
    box.exec();
}

void EndProgram()
{
    if (EndProgramAction()) {
        EndProgramAction()();
        return;
    }
    // Leave at once, from whatever depth of nested handlers: no destructors,
    // no return into the interrupted loops.
    std::fflush(nullptr);
    std::_Exit(0);
}

void SetEndProgramAction(std::function<void()> action)
{
    EndProgramAction() = std::move(action);
}

} // namespace WindowServices
