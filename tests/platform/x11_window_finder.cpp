/*
 * Implements the X11 helpers for the tests: title and atom-list property reads, a recursive search
 * for a title from the root, polling waits, and XTest key, click and close-request events.
 * findWindowByTitle installs an error handler that swallows X errors while it searches. A window
 * that is destroyed partway then makes XQueryTree or a property read fail instead of ending the
 * process. The previous handler is put back only after XSync has delivered the errors of requests
 * made under it. The waits all go through waitUntil, which repeats its lambda until the lambda
 * holds or the timeout passes.
 */
#include "x11_window_finder.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace x11test {

namespace {

int ignoreXError(Display *, XErrorEvent *) {
    // Xlib ignores the handler's return value, so returning 0 only drops the error.
    return 0;
}

// Windows of other processes come and go while we look at them; a BadWindow then must not end
// the test process through Xlib's default handler.
struct IgnoredXErrors {
    explicit IgnoredXErrors(Display *display)
        : display(display), previous(XSetErrorHandler(ignoreXError)) {}
    ~IgnoredXErrors() {
        // The sync comes before the handler is restored, so errors from requests still queued
        // reach ignoreXError and not the default handler.
        XSync(display, False);
        XSetErrorHandler(previous);
    }
    IgnoredXErrors(const IgnoredXErrors &) = delete;
    IgnoredXErrors &operator=(const IgnoredXErrors &) = delete;

    Display *display;
    XErrorHandler previous;
};

// Depth first: each child's own title is compared before its subtree is searched, and children are
// taken in the order XQueryTree returns them (bottom of the stacking order first).
Window searchBelow(Display *display, Window parent, const std::string &title) {
    Window root = None;
    Window grandparent = None;
    Window *children = nullptr;
    unsigned count = 0;
    // A failed query, for example on a window that has just vanished, ends this branch with None.
    if (XQueryTree(display, parent, &root, &grandparent, &children, &count) == 0) {
        return None;
    }
    Window found = None;
    // The condition found == None stops the loop at the first match, so deeper or later matches
    // are never visited.
    for (unsigned i = 0; i < count && found == None; ++i) {
        found = windowTitle(display, children[i]) == title
                    ? children[i]
                    : searchBelow(display, children[i], title);
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

} // namespace

Display *openDisplay(std::chrono::milliseconds timeout) {
    Display *display = nullptr;
    // The assignment inside the lambda keeps the last attempt's result, so a timeout returns
    // nullptr. waitUntil tests the condition before it checks the deadline, so at least one
    // attempt is made even with a zero timeout.
    waitUntil([&] { return (display = XOpenDisplay(nullptr)) != nullptr; }, timeout);
    return display;
}

std::string netWmName(Display *display, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    // The length is counted in 32-bit units, so at most 4096 bytes of title are read. A property
    // of another type yields no items, so the title stays empty and windowTitle falls back to
    // WM_NAME.
    const int status = XGetWindowProperty(
        display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
        XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &remaining, &data);
    std::string title;
    if (status == Success && data != nullptr && format == 8) {
        // With format 8, count is a number of bytes, and the title is taken by length without
        // needing a terminator.
        title.assign(reinterpret_cast<const char *>(data), count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return title;
}

std::string wmName(Display *display, Window window) {
    char *name = nullptr;
    std::string title;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

std::string windowTitle(Display *display, Window window) {
    const std::string title = netWmName(display, window);
    // An empty _NET_WM_NAME is treated like a missing one.
    return title.empty() ? wmName(display, window) : title;
}

std::vector<Atom> atomsOf(Display *display, Window window, const char *property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    // At most 64 atoms are read; any further ones are left out.
    const int status =
        XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 64, False,
                           XA_ATOM, &type, &format, &count, &remaining, &data);
    std::vector<Atom> atoms;
    if (status == Success && data != nullptr && format == 32) {
        // Xlib hands back format-32 data as an array of long, which matches the size of Atom.
        const Atom *items = reinterpret_cast<const Atom *>(data);
        atoms.assign(items, items + count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return atoms;
}

Window findWindowByTitle(Display *display, const std::string &title) {
    // The guard lasts only for this search; its destructor syncs and restores the handler.
    IgnoredXErrors ignored(display);
    return searchBelow(display, DefaultRootWindow(display), title);
}

Window waitForWindowByTitle(Display *display, const std::string &title,
                            std::chrono::milliseconds timeout) {
    Window found = None;
    waitUntil([&] { return (found = findWindowByTitle(display, title)) != None; }, timeout);
    return found;
}

bool waitForInputFocus(Display *display, Window window, std::chrono::milliseconds timeout) {
    return waitUntil(
        [&] {
            Window focus = None;
            int revert = 0;
            XGetInputFocus(display, &focus, &revert);
            // XGetInputFocus can also report PointerRoot or None, and neither equals a real
            // window.
            return focus == window;
        },
        timeout);
}

void pressKey(Display *display, KeySym keysym) {
    const KeyCode code = XKeysymToKeycode(display, keysym);
    // CurrentTime makes the server apply the press and release without delay.
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
}

void clickAt(Display *display, Window window, int x, int y) {
    int rootX = 0;
    int rootY = 0;
    Window child = None;
    // XTestFakeMotionEvent takes screen coordinates, so the point is first translated from window
    // to root coordinates.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY,
                          &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
    XTestFakeButtonEvent(display, Button1, True, CurrentTime);
    XTestFakeButtonEvent(display, Button1, False, CurrentTime);
    XFlush(display);
}

void requestClose(Display *display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // data.l[0] carries the protocol atom and data.l[1] the timestamp.
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask and propagate set to False, the event goes to the client that
    // created the window.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

} // namespace x11test
