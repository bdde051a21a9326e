/*
 * Reads one pixel of the root window over a connection opened and closed within the call; on
 * failure rgb stays as it was.
 */
#include "tests/display/gl/x_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

bool xScreenPixel(int x, int y, int rgb[3])
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    bool ok = image != nullptr;
    if (ok) {
        // The shifts take the pixel as 0xRRGGBB.
        const unsigned long p = XGetPixel(image, 0, 0);
        rgb[0] = int(p >> 16 & 255);
        rgb[1] = int(p >> 8 & 255);
        rgb[2] = int(p & 255);
        XDestroyImage(image);
    }
    XCloseDisplay(d);
    return ok;
}
