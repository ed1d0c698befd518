// SPDX-License-Identifier: GPL-3.0-or-later
// Prints what an X11 window shows, one line per row of pixels, each pixel as
// six hex digits RRGGBB: the whole window, or the rectangle given in window
// coordinates. Scripts compare, hash or scan the lines.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    if (argc != 2 && argc != 6) {
        std::fprintf(stderr, "usage: x11pixels WINDOW-ID [X Y WIDTH HEIGHT]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "x11pixels: cannot open the display\n");
        return 1;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    XWindowAttributes attributes {};
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        std::fprintf(stderr, "x11pixels: no such window\n");
        return 1;
    }
    int x = 0, y = 0, width = attributes.width, height = attributes.height;
    if (argc == 6) {
        x = std::atoi(argv[2]);
        y = std::atoi(argv[3]);
        width = std::atoi(argv[4]);
        height = std::atoi(argv[5]);
    }
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > attributes.width
        || y + height > attributes.height) {
        std::fprintf(stderr, "x11pixels: the rectangle is not inside the window\n");
        return 2;
    }
    XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width),
        static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        std::fprintf(stderr, "x11pixels: cannot read the window\n");
        return 1;
    }
    for (int row = 0; row < image->height; ++row) {
        for (int column = 0; column < image->width; ++column)
            std::printf(
                column == 0 ? "%06lx" : " %06lx", XGetPixel(image, column, row) & 0xFFFFFFUL);
        std::putchar('\n');
    }
    XDestroyImage(image);
    XCloseDisplay(display);
    return 0;
}
