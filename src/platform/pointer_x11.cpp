// The pointer as the X server sees it, through GLUT's own display connection: requests on one
// connection are handled in order, so an answer already counts every warp GLUT has sent.
#include "platform/gl.h"

#include <GL/glx.h>

#include "platform/platform.h"

#include <X11/Xlib.h>

std::optional<platform::PointerPosition> platform::queryPointer() {
    Display *display = glXGetCurrentDisplay();
    const GLXDrawable window = glXGetCurrentDrawable();
    if (display == nullptr || window == None) {
        return std::nullopt;
    }
    Window root = None;
    Window child = None;
    int rootX = 0;
    int rootY = 0;
    PointerPosition position{};
    unsigned int buttons = 0;
    // False when the pointer is on another screen: its position there means nothing here.
    if (XQueryPointer(display, window, &root, &child, &rootX, &rootY, &position.x, &position.y,
                      &buttons) == False) {
        return std::nullopt;
    }
    return position;
}
