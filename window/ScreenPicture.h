// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// Shows a top-level widget with its picture on the screen from the moment it
// appears. On X11 a window shows nothing of its own when it is mapped: the
// server leaves whatever lay there, or black, until the program has been
// told the window is exposed and has drawn it, and a program busy elsewhere
// (a run loop waiting, a window beneath repainting) draws it late or not
// until the window is moved. So the widget is laid out and rendered before
// it is mapped, and the X server is given that picture as the window's
// background, which the server itself puts on the screen as it maps the
// window and wherever the window is uncovered. Elsewhere it only shows it.
void ShowWithPicture(QWidget& window);
