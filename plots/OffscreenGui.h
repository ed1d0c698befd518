// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

class QGuiApplication;

// The GUI application that drawing text on a picture needs for its fonts, on
// the off-screen platform whatever display the environment names (so that
// pictures never need one), for as long as the object lives. Qt's messages
// are its own business, but a fatal one: `onFatal` is told it, and the
// program then ends with status 1.
class OffscreenGui
{
public:
    explicit OffscreenGui(void (*onFatal)(const char* message));
    ~OffscreenGui();
    OffscreenGui(const OffscreenGui&) = delete;
    OffscreenGui& operator=(const OffscreenGui&) = delete;

private:
    std::unique_ptr<QGuiApplication> app_;
};
