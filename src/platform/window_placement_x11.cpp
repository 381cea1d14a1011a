// Placement of the viewer's window on X11, on freeglut's own display connection (the one of the
// current GL context), so these requests reach the server in order with freeglut's.
#include <GL/glx.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/platform.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform {

NativeWindow currentGlWindow() {
    return glXGetCurrentDrawable();
}

namespace {

struct FrameExtents {
    long left = 0; // pixels
    long right = 0;
    long top = 0;
    long bottom = 0;
};

bool hasProperty(Display *display, Window window, const char *name, Atom type, long length,
                 long *values) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    const int status =
        XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, length, False,
                           type, &actualType, &format, &count, &remaining, &data);
    const bool found = status == Success && data != nullptr && format == 32 &&
                       count == static_cast<unsigned long>(length);
    if (found) {
        // Xlib hands 32-bit items over as longs.
        const long *items = reinterpret_cast<const long *>(data);
        std::copy(items, items + length, values);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return found;
}

bool windowManagerRunning(Display *display) {
    long checkWindow = 0;
    return hasProperty(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW,
                       1, &checkWindow);
}

// A window manager frames a window a moment after it is mapped and then tells the frame's size.
std::optional<FrameExtents> waitForFrameExtents(Display *display, Window window) {
    constexpr auto timeout = std::chrono::seconds(2);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    long values[4] = {};
    while (!hasProperty(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4, values)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return FrameExtents{values[0], values[1], values[2], values[3]};
}

} // namespace

void placeClientArea(NativeWindow window, int x, int y) {
    Display *display = glXGetCurrentDisplay();
    if (display == nullptr || window == noWindow || !windowManagerRunning(display)) {
        return;
    }
    const std::optional<FrameExtents> frame = waitForFrameExtents(display, window);
    if (!frame) {
        return;
    }
    // The window was created at (x, y), which a window manager takes for the frame's corner.
    XMoveWindow(display, window, x - static_cast<int>(frame->left),
                y - static_cast<int>(frame->top));
    XFlush(display);
}

void prepareFullScreen(NativeWindow window) {
    Display *display = glXGetCurrentDisplay();
    Window root = None;
    Window parent = None;
    Window *children = nullptr;
    unsigned int count = 0;
    if (display == nullptr || window == noWindow ||
        XQueryTree(display, window, &root, &parent, &children, &count) == 0) {
        return;
    }
    if (children != nullptr) {
        XFree(children);
    }
    // Where no window manager takes full-screen requests, freeglut moves the window by minus its
    // position in its parent, which it takes for a frame's border. A window nobody has framed
    // sits in the root, where that position is its place on the screen: start it from (0, 0).
    if (parent == root) {
        XMoveWindow(display, window, 0, 0);
        XFlush(display);
    }
}

} // namespace platform
