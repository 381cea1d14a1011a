/*
 * Gives tests a user's view of an X server. A connection is retried until the server answers, and
 * windows are found by walking the window tree for a title. Keys, clicks and pointer moves are
 * faked through XTest, client close requests are sent, and window contents are read back into a
 * Picture. X11Connection installs a process-wide error handler that reports errors instead of
 * exiting. IgnoredXErrors silences errors only for the length of a tree search, because windows
 * can vanish mid-walk. Each input helper flushes, so events leave at once.
 */
#include "x11_driver.h"

#include <cstdio>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

constexpr std::chrono::milliseconds connectionTimeout{5000};

// Prints the error and returns, so Xlib carries on instead of ending the process as its default
// handler does.
int reportXError(Display *display, XErrorEvent *error) {
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "X error in test session: %s (request %d)\n", text, error->request_code);
    return 0;
}

int ignoreXError(Display *, XErrorEvent *) {
    return 0;
}

// Windows of other processes come and go while we look at them; a BadWindow then must not end
// the test process through Xlib's default handler.
struct IgnoredXErrors {
    // Stores whichever handler was in force, usually reportXError, so the destructor can put it
    // back.
    explicit IgnoredXErrors(Display *display)
        : display(display), previous(XSetErrorHandler(ignoreXError)) {}
    ~IgnoredXErrors() {
        // XSync waits until the server has answered every request of the search, so errors from
        // vanished windows arrive while they are still ignored and not after the handler is
        // restored.
        XSync(display, False);
        XSetErrorHandler(previous);
    }
    IgnoredXErrors(const IgnoredXErrors &) = delete;
    IgnoredXErrors &operator=(const IgnoredXErrors &) = delete;

    Display *display;
    XErrorHandler previous;
};

// XQueryTree's answer: the parent and the children of window, or false when it is gone.
bool queryTree(Display *display, Window window, Window &parent, std::vector<Window> &children) {
    Window root = None;
    Window *list = nullptr;
    unsigned count = 0;
    // A zero status means the window could not be queried, typically because it is already gone.
    if (XQueryTree(display, window, &root, &parent, &list, &count) == 0) {
        return false;
    }
    children.assign(list, list + count);
    if (list != nullptr) {
        XFree(list);
    }
    return true;
}

// A depth-first search: a child whose own title matches is returned before its subtree is
// searched, and reparenting frames are passed through by recursion.
Window searchBelow(Display *display, Window parent, const std::string &title) {
    for (const Window child : childrenOf(display, parent)) {
        const Window found =
            windowTitle(display, child) == title ? child : searchBelow(display, child, title);
        if (found != None) {
            return found;
        }
    }
    return None;
}

void fakeKey(Display *display, KeySym keysym, bool pressed) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), pressed ? True : False,
                      CurrentTime);
}

} // namespace

Display *openDisplay(const std::string &name, std::chrono::milliseconds timeout) {
    Display *display = nullptr;
    // The lambda keeps the connection from the try that succeeded; a wait that times out leaves
    // nullptr.
    waitUntil(
        [&] { return (display = XOpenDisplay(name.empty() ? nullptr : name.c_str())) != nullptr; },
        timeout);
    return display;
}

X11Connection::X11Connection(const std::string &displayName) {
    // The handler is process-wide and stays installed after this connection closes.
    XSetErrorHandler(reportXError);
    display = openDisplay(displayName, connectionTimeout);
}

X11Connection::~X11Connection() {
    if (display != nullptr) {
        XCloseDisplay(display);
    }
}

std::string netWmName(Display *display, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    // The length is in 32-bit units, so at most 4096 bytes of UTF8_STRING are read, and longer
    // titles are cut.
    const int status = XGetWindowProperty(
        display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
        XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &remaining, &data);
    std::string title;
    // The format is checked as 8, so that only byte data is read as text.
    if (status == Success && data != nullptr && format == 8) {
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
    // XFetchName gives nonzero only when WM_NAME is set, and the name it returns must be freed
    // with XFree.
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

std::string windowTitle(Display *display, Window window) {
    const std::string title = netWmName(display, window);
    return title.empty() ? wmName(display, window) : title;
}

std::vector<Atom> atomsOf(Display *display, Window window, const char *property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    // At most 64 atoms are read, which is enough for state lists such as _NET_WM_STATE.
    const int status =
        XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 64, False,
                           XA_ATOM, &type, &format, &count, &remaining, &data);
    std::vector<Atom> atoms;
    if (status == Success && data != nullptr && format == 32) {
        // Xlib returns format-32 items as longs, the size of Atom, so the buffer can be read as
        // Atoms directly.
        const Atom *items = reinterpret_cast<const Atom *>(data);
        atoms.assign(items, items + count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return atoms;
}

std::vector<Window> childrenOf(Display *display, Window window) {
    Window parent = None;
    std::vector<Window> children;
    queryTree(display, window, parent, children);
    return children;
}

// Climbs one parent at a time until the parent is the root: client to frame to root gives the
// frame, and client to root gives the client.
Window topLevelOf(Display *display, Window window) {
    const Window root = DefaultRootWindow(display);
    while (true) {
        Window parent = None;
        std::vector<Window> children;
        if (!queryTree(display, window, parent, children)) {
            return None;
        }
        if (parent == root) {
            return window;
        }
        window = parent;
    }
}

Window findWindowByTitle(Display *display, const std::string &title) {
    // Errors are ignored for the whole walk, since any window in the tree may disappear between
    // two queries.
    IgnoredXErrors ignored(display);
    return searchBelow(display, DefaultRootWindow(display), title);
}

Window waitForWindowByTitle(Display *display, const std::string &title,
                            std::chrono::milliseconds timeout) {
    Window found = None;
    // Each poll, every 20 ms, runs a full tree search from the root.
    waitUntil([&] { return (found = findWindowByTitle(display, title)) != None; }, timeout);
    return found;
}

Window inputFocus(Display *display) {
    Window focus = None;
    int revertTo = 0;
    XGetInputFocus(display, &focus, &revertTo);
    return focus;
}

bool waitForInputFocus(Display *display, Window window, std::chrono::milliseconds timeout) {
    return waitUntil([&] { return inputFocus(display) == window; }, timeout);
}

void pressKey(Display *display, KeySym keysym) {
    fakeKey(display, keysym, true);
    fakeKey(display, keysym, false);
    // The flush sends the requests at once instead of leaving them in Xlib's buffer.
    XFlush(display);
}

void setKey(Display *display, KeySym keysym, bool pressed) {
    fakeKey(display, keysym, pressed);
    XFlush(display);
}

void clickAt(Display *display, Window window, int x, int y) {
    // The pointer is moved first, so that the press and release land at (x, y).
    movePointer(display, window, x, y);
    XTestFakeButtonEvent(display, Button1, True, CurrentTime);
    XTestFakeButtonEvent(display, Button1, False, CurrentTime);
    XFlush(display);
}

void movePointer(Display *display, Window window, int x, int y) {
    // XTest motion is in screen coordinates, so the window's root position is added to x and y.
    const WindowGeometry origin = windowGeometry(display, window);
    XTestFakeMotionEvent(display, DefaultScreen(display), origin.x + x, origin.y + y, CurrentTime);
    XFlush(display);
}

void requestClose(Display *display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // data.l[0] names the protocol asked for, and data.l[1] carries its timestamp.
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask, the event goes only to the client that created the window.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

WindowGeometry windowGeometry(Display *display, Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    int rootX = 0;
    int rootY = 0;
    Window child = None;
    // XTranslateCoordinates gives the origin relative to the root; attributes.x is relative to the
    // parent, which is the frame under a reparenting window manager.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &rootX, &rootY,
                          &child);
    return {rootX, rootY, attributes.width, attributes.height};
}

Picture captureWindow(Display *display, Window window) {
    const WindowGeometry geometry = windowGeometry(display, window);
    Picture picture;
    XImage *image = XGetImage(display, window, 0, 0, unsigned(geometry.width),
                              unsigned(geometry.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return picture;
    }
    picture.width = geometry.width;
    picture.height = geometry.height;
    picture.rgb.reserve(std::size_t(picture.width) * picture.height * 3);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // The shifts take the channels as 8 bits each at bits 16, 8 and 0 of the pixel, as in
            // the common 24-bit TrueColor layout.
            picture.rgb.push_back(std::uint8_t((pixel & image->red_mask) >> 16));
            picture.rgb.push_back(std::uint8_t((pixel & image->green_mask) >> 8));
            picture.rgb.push_back(std::uint8_t(pixel & image->blue_mask));
        }
    }
    XDestroyImage(image);
    return picture;
}
