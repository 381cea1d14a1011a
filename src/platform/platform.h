// The seam between the viewer and the operating system: the viewer's window and its placement, a
// modal yes/no question, a wildcard directory listing, file opening, the process's standard
// streams, the pointer, a monotonic counter and the heap's tuning. Everything above this header
// is portable.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A top-level window of the window system (an X window id); noWindow stands for none.
using NativeWindow = unsigned long;
constexpr NativeWindow noWindow = 0;

// The window that the GL context current on this thread draws to, or noWindow.
NativeWindow currentGlWindow();

// Puts the window's client area, not a window manager's frame around it, at (x, y) on the screen.
void placeClientArea(NativeWindow window, int x, int y);

// Call right before glutFullScreen: makes the full-screen window start at the screen's (0, 0)
// also where no window manager takes full-screen requests. Under a window manager, first waits
// (3 s at most) until it has given the window the keyboard back from the question box.
void prepareFullScreen(NativeWindow window);

enum class Answer { yes, no, failed };

// Shows a modal question box with the buttons Yes and No on the default X display and waits for
// the user. The box is a modal dialog of owner, so a window manager keeps it above that window;
// with noWindow it belongs to no window. Gives failed when there is no display or the box cannot
// be shown; closing the box without choosing, another client destroying it or the box's display
// connection breaking count as failed too, since only an explicit No is a No. The box takes the
// keyboard focus itself and is found by scripts through its title, the caption.
Answer askYesNo(const std::string &text, const std::string &caption, NativeWindow owner);

// Names of the entries of a directory that match a wildcard, e.g. "Resources/Textures/*.png".
// The part after the last '/' is the pattern. "." and ".." are listed when they match; a
// directory that cannot be opened gives no names. The order is the directory's own. Matching
// is case-sensitive, and "*" matches names that begin with a dot.
std::vector<std::string> listDirectory(const std::string &pattern);

// Opens a file for reading without ever waiting for another process, as opening or reading a
// FIFO or a device would. Gives a stream only for a regular file; otherwise nothing, with errno
// EISDIR for a directory, ENODEV for any other kind of file, or what open() failed with.
std::FILE *openRegularFile(const std::string &path);

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed. Otherwise the next file
// or display connection takes that number, and console output lands in it.
void keepStandardStreamsOpen();

struct PointerPosition {
    int x; // pixels from the window's top left corner, y growing downward
    int y;
};

// Where the pointer is now relative to the window of the current GL context, asked of the X
// server after every pointer warp GLUT has made. Nothing without a context or when the pointer
// is on another screen.
std::optional<PointerPosition> queryPointer();

// A monotonic high-resolution counter and its fixed rate, in counts per second.
std::int64_t readCounter();
std::int64_t counterFrequency();

// Keeps memory that a frame frees for the next frame. Mesa's software renderer frees large blocks
// after every frame, and glibc would hand them back to the kernel and fault them in again each
// time, which cost three quarters of the frame time.
void keepFreedMemoryForReuse();

} // namespace platform
