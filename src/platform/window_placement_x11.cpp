// Placement of the viewer's window on X11, on freeglut's own display connection (the one of the
// current GL context), so these requests reach the server in order with freeglut's.
#include <GL/glx.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "platform/platform.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform {

NativeWindow currentGlWindow() {
    return glXGetCurrentDrawable();
}

namespace {

// How far a window manager's frame reaches left of and above the client area, in pixels.
struct FrameExtents {
    long left = 0;
    long top = 0;
};

// The 32-bit items of a window property, which Xlib hands over as longs; empty when it is unset.
std::vector<long> propertyItems(Display *display, Window window, const char *name, Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    const int status =
        XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, type,
                           &actualType, &format, &count, &remaining, &data);
    std::vector<long> items;
    if (status == Success && data != nullptr && format == 32) {
        const long *first = reinterpret_cast<const long *>(data);
        items.assign(first, first + count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return items;
}

// Window managers that do not say how thick their frames are (weston's, for one) are left alone.
bool windowManagerTellsFrameExtents(Display *display) {
    const std::vector<long> supported =
        propertyItems(display, DefaultRootWindow(display), "_NET_SUPPORTED", XA_ATOM);
    const long extents = static_cast<long>(XInternAtom(display, "_NET_FRAME_EXTENTS", False));
    return std::find(supported.begin(), supported.end(), extents) != supported.end();
}

// Polls until condition() holds (true) or the timeout has passed (false). A window manager is a
// process of its own, and what it has done shows only in the server's state.
template <typename Condition>
bool pollUntil(Condition condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A window manager frames a window a moment after it is mapped and then tells the frame's size.
std::optional<FrameExtents> waitForFrameExtents(Display *display, Window window) {
    std::vector<long> extents;
    const bool told = pollUntil(
        [&] {
            extents = propertyItems(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
            return extents.size() == 4;
        },
        std::chrono::seconds(2));
    if (!told) {
        return std::nullopt;
    }
    return FrameExtents{extents[0], extents[2]}; // the property lists left, right, top, bottom
}

bool windowManagerRuns(Display *display) {
    return !propertyItems(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK",
                          XA_WINDOW)
                .empty();
}

// Once the question box has gone, a window manager hands the keyboard back to the window it
// belonged to. Weston does so only after the box's closing, and never when the window has gone
// full screen meanwhile: the keys would then reach nothing until a click.
void waitForKeyboardFocus(Display *display, Window window) {
    pollUntil(
        [&] {
            Window focus = None;
            int revertTo = 0;
            XGetInputFocus(display, &focus, &revertTo);
            return focus == window;
        },
        std::chrono::seconds(3));
}

} // namespace

void placeClientArea(NativeWindow window, int x, int y) {
    Display *display = glXGetCurrentDisplay();
    if (display == nullptr || window == noWindow || !windowManagerTellsFrameExtents(display)) {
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
    if (windowManagerRuns(display)) {
        waitForKeyboardFocus(display, window);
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
