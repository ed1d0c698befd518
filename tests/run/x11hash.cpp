// Prints a hash of what an X11 window shows, so that a script can tell
// whether the picture has changed.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Fetches the window's whole picture from the X server and folds its pixels, row by row, into one
// 64-bit number; exit status 2 means wrong usage, 1 a display or window that could not be read.
int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: x11hash WINDOW-ID\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "x11hash: cannot open the display\n");
        return 1;
    }
    // Base 0 takes the ID in hex or decimal: 0x1a and 26 name the same window.
    const Window window = std::strtoul(argv[1], nullptr, 0);
    XWindowAttributes attributes {};
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        std::fprintf(stderr, "x11hash: no such window\n");
        return 1;
    }
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
        static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        std::fprintf(stderr, "x11hash: cannot read the window\n");
        return 1;
    }
    std::uint64_t hash = 1469598103934665603ULL; // FNV-1a
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            // Each pixel value goes in whole, not byte by byte, so standard FNV-1a tools give
            // other results. The multiplication, wrapping at 64 bits, makes the order of the
            // pixels count.
            hash ^= XGetPixel(image, x, y);
            hash *= 1099511628211ULL;
        }
    }
    std::printf("%016llx\n", static_cast<unsigned long long>(hash));
    XDestroyImage(image);
    XCloseDisplay(display);
    return 0;
}
