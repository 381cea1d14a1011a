// Drives an X display the way a user would, for tests of windows the test does not own (the
// question box, the real viewer): the connection, finding windows by title, bounded waits,
// synthetic input through XTest, geometry, and pictures of windows. Keys are sent unshifted; the
// display must have the XTest extension.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "picture.h"

#include <X11/Xlib.h>

// Polls condition() every 20 ms until it is true (gives true) or timeout has passed (false).
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// XOpenDisplay, tried again until timeout: a server that has just announced its display may
// still be setting up its socket, and one without -noreset (xvfb-run's default) starts over
// whenever its last client leaves and refuses connections meanwhile. An empty name means
// $DISPLAY. nullptr when no connection came about.
Display *openDisplay(const std::string &name, std::chrono::milliseconds timeout);

// The test's own connection to an X server, closed with it. A request on a window that has
// just gone away then fails the check that made it instead of ending the test binary, as Xlib's
// default error handler would.
class X11Connection {
public:
    explicit X11Connection(const std::string &displayName);
    ~X11Connection();
    X11Connection(const X11Connection &) = delete;
    X11Connection &operator=(const X11Connection &) = delete;

    Display *display = nullptr; // nullptr when the server did not answer
};

// A window's title as EWMH window managers read it (_NET_WM_NAME, UTF-8), as older ones read it
// (WM_NAME), and the first of the two that is set. Empty when there is none.
std::string netWmName(Display *display, Window window);
std::string wmName(Display *display, Window window);
std::string windowTitle(Display *display, Window window);

// The atoms of a property of type ATOM, such as _NET_WM_STATE; empty when it is not set.
std::vector<Atom> atomsOf(Display *display, Window window, const char *property);

// A window's children, bottom of the stack first; empty when it has none or is gone.
std::vector<Window> childrenOf(Display *display, Window window);
// The child of the root that holds window: its frame under a reparenting window manager, the
// window itself without one. None when the window is gone.
Window topLevelOf(Display *display, Window window);

// The first window anywhere below the root whose title is exactly title, or None. Windows that
// vanish during the search are passed over. A reparenting window manager's frames are searched
// through, so the result is the client window itself.
Window findWindowByTitle(Display *display, const std::string &title);
Window waitForWindowByTitle(Display *display, const std::string &title,
                            std::chrono::milliseconds timeout);

// The window that holds the keyboard focus now (None, PointerRoot or a window).
Window inputFocus(Display *display);
// True once window holds the keyboard focus, false if it does not within timeout.
bool waitForInputFocus(Display *display, Window window, std::chrono::milliseconds timeout);

// Synthetic input through XTest, flushed. pressKey sends press and release in one go, so that
// both can reach a program between two of its ticks; setKey holds or releases a key.
void pressKey(Display *display, KeySym keysym);
void setKey(Display *display, KeySym keysym, bool pressed);
// A left click, and a pointer move, to (x, y) in window's own coordinates.
void clickAt(Display *display, Window window, int x, int y);
void movePointer(Display *display, Window window, int x, int y);

// What a window manager sends when the user closes the window: WM_PROTOCOLS/WM_DELETE_WINDOW.
void requestClose(Display *display, Window window);

struct WindowGeometry {
    int x; // root coordinates of the top-left corner
    int y;
    int width;
    int height;
};

WindowGeometry windowGeometry(Display *display, Window window);

// What the window shows now; an empty picture when it cannot be read.
Picture captureWindow(Display *display, Window window);
