// Resident memory of the real viewer before, during and after a resize of its window to a huge
// size and back, on an Xvfb of its own. Usage: resize_memory [side]   (16384 by default)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "benchmark_help.h"
#include "process_status.h"
#include "viewer_session.h"

namespace {

constexpr int settleTicks = 10;
constexpr Seconds hugeFrameTimeout{120.0}; // a software-rendered frame of 16384 x 16384

// The driver's per-frame buffers come and go, so the least reading over a few ticks.
long settledResidentKiB(ViewerSession &session, pid_t pid) {
    long least = -1;
    for (int tick = 0; tick < settleTicks && session.nextPose(); ++tick) {
        const long now = statusKiB(pid, "VmRSS").value_or(-1);
        least = least < 0 ? now : std::min(least, now);
    }
    return least;
}

// Each reshape resets the pose and warps the pointer; a few ticks later frames of the new size
// have been drawn.
bool resizeAndDraw(ViewerSession &session, int width, int height) {
    XResizeWindow(session.x->display, session.window, unsigned(width), unsigned(height));
    XSync(session.x->display, False);
    for (int tick = 0; tick < 3; ++tick) {
        if (!session.nextPose(hugeFrameTimeout)) {
            return false;
        }
    }
    const WindowGeometry geometry = windowGeometry(session.x->display, session.window);
    return geometry.width == width && geometry.height == height;
}

int fail(const std::string &message) {
    std::fprintf(stderr, "resize_memory: %s\n", message.c_str());
    return 1;
}

constexpr const char *help =
    "usage: resize_memory [side]\n"
    "Starts the real terrain on an Xvfb of its own and reads its resident memory (VmRSS)\n"
    "at 800 x 600, in a window of side x side (16384 by default) and back at 800 x 600,\n"
    "the least reading over a few ticks where the frame's buffers come and go.\n";

} // namespace

int main(int argc, char **argv) {
    if (answerHelp(argc, argv, help)) {
        return 0;
    }
    const int side = argc > 1 ? std::atoi(argv[1]) : 16384;
    if (side <= 0) {
        return fail("the side must be a positive number of pixels");
    }
    ViewerSession session;
    const std::string started = session.startAndAnswerNo();
    if (!started.empty()) {
        return fail("start-up: " + started);
    }
    const pid_t pid = childRunning(viewerExecutable()).value_or(0);
    if (pid == 0) {
        return fail("cannot find the viewer's process");
    }
    const long before = settledResidentKiB(session, pid);
    if (!resizeAndDraw(session, side, side)) {
        return fail("no frames at " + std::to_string(side) + " x " + std::to_string(side));
    }
    const long huge = statusKiB(pid, "VmRSS").value_or(-1);
    if (!resizeAndDraw(session, 800, 600)) {
        return fail("no frames back at 800 x 600");
    }
    const long after = settledResidentKiB(session, pid);
    std::printf("resize_memory: VmRSS %ld KiB at 800 x 600, %ld KiB at %d x %d, %ld KiB back at "
                "800 x 600: %ld KiB more than before\n",
                before, huge, side, side, after, after - before);
    return session.quit() == 0 ? 0 : fail("the viewer did not quit cleanly");
}
