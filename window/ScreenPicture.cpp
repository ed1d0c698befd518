// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScreenPicture.h"

#include <QGuiApplication>
#include <QImage>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <xcb/xcb.h>

namespace {

// The picture the widget renders of itself once laid out as it is shown,
// in device pixels: shown once off the screen, so that it takes its size
// and place, then hidden again. Its native window, which that show left
// where it was created, is then put where the widget now stands.
QImage RenderedPicture(QWidget& window)
{
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    QImage picture = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    window.hide();
    window.setAttribute(Qt::WA_DontShowOnScreen, false);
    window.winId();
    if (QWindow* handle = window.windowHandle())
        handle->setGeometry(window.geometry());
    return picture;
}

// Gives the window the screen's own colormap where it has the screen's
// visual. Qt gives its windows a colormap of their own; a screenshot tool
// that reads the screen window by window (xwd -root) reads windows sharing a
// colormap through the lowest of them, and so the box over the calculator
// through the calculator's window, where the box hides it: black. With the
// screen's colormap the box is read as the screen itself shows it.
void UseDefaultColormap(xcb_connection_t* connection, xcb_window_t window, xcb_window_t root)
{
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr);
    if (attributes == nullptr)
        return;
    const xcb_visualid_t visual = attributes->visual;
    std::free(attributes);
    for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection)); screens.rem != 0;
         xcb_screen_next(&screens)) {
        if (screens.data->root != root || screens.data->root_visual != visual)
            continue;
        const std::uint32_t colormap[] = {screens.data->default_colormap};
        xcb_change_window_attributes(connection, window, XCB_CW_COLORMAP, colormap);
    }
}

// Makes `picture` the background of the X window: a pixmap of the window's
// depth, written in strips that stay well within a request's size.
void SetBackground(xcb_connection_t* connection, xcb_window_t window, const QImage& picture)
{
    xcb_get_geometry_reply_t* geometry
        = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    if (geometry == nullptr)
        return;
    const std::uint8_t depth = geometry->depth;
    const xcb_window_t root = geometry->root;
    std::free(geometry);
    if (depth != 24 && depth != 32)
        return;
    const auto width = static_cast<std::uint16_t>(picture.width());
    const auto height = static_cast<std::uint16_t>(picture.height());
    const xcb_pixmap_t pixmap = xcb_generate_id(connection);
    xcb_create_pixmap(connection, depth, pixmap, root, width, height);
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, pixmap, 0, nullptr);
    const int rowsPerStrip = std::max(1, 65536 / std::max(1, 4 * picture.width()));
    for (int top = 0; top < height; top += rowsPerStrip) {
        const int rows = std::min(rowsPerStrip, height - top);
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, width,
            static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(top), 0, depth,
            static_cast<std::uint32_t>(rows * picture.bytesPerLine()), picture.constScanLine(top));
    }
    const std::uint32_t background[] = {pixmap};
    xcb_change_window_attributes(connection, window, XCB_CW_BACK_PIXMAP, background);
    UseDefaultColormap(connection, window, root);
    // The window keeps the pixmap for as long as it needs it.
    xcb_free_gc(connection, gc);
    xcb_free_pixmap(connection, pixmap);
    xcb_flush(connection);
}

} // namespace

void ShowWithPicture(QWidget& window)
{
    // Only the xcb platform's windows are X windows of its connection (the
    // offscreen platform may offer the interface without one).
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection != nullptr && QGuiApplication::platformName() == QLatin1String("xcb")) {
        const QImage picture = RenderedPicture(window);
        if (picture.bytesPerLine() == 4 * picture.width())
            SetBackground(connection, static_cast<xcb_window_t>(window.winId()), picture);
    }
    window.show();
}
