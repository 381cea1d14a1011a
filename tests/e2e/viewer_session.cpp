/*
 * Drives one viewer run for a test: the constructor copies the shipped resources, start brings up
 * the X server connection, an optional window manager and the viewer, and answer replies to the
 * full-screen question and waits for the main window and its first printed pose. Later calls read
 * poses from the viewer's console as pairs of CamPos and CamRot lines, send keys, and capture the
 * window until a picture meets a condition. Failures during start-up come back as messages, empty
 * on success, while a missing pose throws.
 */
#include "viewer_session.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "app/full_screen_question.h"
#include "source_tree.h"
#include "x11_driver.h"

namespace {

// Bounds each wait for the window manager, the question dialog, the input focus and the main
// window.
constexpr std::chrono::milliseconds windowTimeout{20000};

} // namespace

ViewerSession::ViewerSession(WindowManager windowManager) : windowManager(windowManager) {
    copyShippedResources();
}

std::string ViewerSession::start() {
    if (server.display.empty()) {
        return "Xvfb did not start";
    }
    x = std::make_unique<X11Connection>(server.display);
    if (x->display == nullptr) {
        return "cannot connect to Xvfb on " + server.display + ", " + server.state();
    }
    // The window manager must be framing windows before the viewer starts, or the viewer's window
    // may never be mapped.
    if (windowManager != WindowManager::none) {
        manager = std::make_unique<WindowManagerProcess>(windowManager, server.display);
        if (!manager->waitUntilReady(x->display, windowTimeout)) {
            return nameOf(windowManager) +
                   (manager->running() ? " did not take the screen" : " did not start");
        }
    }
    viewer = std::make_unique<ViewerProcess>(viewerExecutable(), folder.path, server.display);
    dialog = waitForWindowByTitle(x->display, fullScreenCaption, windowTimeout);
    if (dialog != None) {
        return "";
    }
    // A zero timeout only checks whether the viewer has already exited, to tell a crash apart from
    // a slow dialog.
    const std::optional<int> status = viewer->waitForExit(Seconds(0));
    return "the full-screen question did not appear" +
           (status ? ", the viewer exited with status " + std::to_string(*status) : "");
}

std::string ViewerSession::answer(KeySym key) {
    if (!waitForInputFocus(x->display, dialog, windowTimeout)) {
        return "the full-screen question never took the input focus";
    }
    pressKey(x->display, key);
    window = waitForWindowByTitle(x->display, "Terrain", windowTimeout);
    if (window == None) {
        return "no window titled Terrain";
    }
    // Without a window manager nobody gives the new window the keyboard; a user would click it.
    XSetInputFocus(x->display, window, RevertToParent, CurrentTime);
    XSync(x->display, False);
    // The first pose line shows that the main loop is running.
    if (!viewer->waitForLineStartingWith("CamPos : ", startupTimeout)) {
        return "the viewer printed no pose";
    }
    return "";
}

std::string ViewerSession::startAndAnswerNo() {
    const std::string failure = start();
    return failure.empty() ? answer(XK_n) : failure;
}

std::optional<Pose> parsePose(const std::string &positionLine, const std::string &rotationLine) {
    Pose pose{};
    glm::vec3 &p = pose.position;
    glm::vec3 &r = pose.rotation;
    // Both lines must yield all three numbers, otherwise no pose is returned.
    if (std::sscanf(positionLine.c_str(), "CamPos : %f,%f,%f", &p.x, &p.y, &p.z) != 3 ||
        std::sscanf(rotationLine.c_str(), "CamRot : %f,%f,%f", &r.x, &r.y, &r.z) != 3) {
        return std::nullopt;
    }
    return pose;
}

std::optional<Pose> ViewerSession::nextPose(Seconds timeout) {
    const auto position = viewer->waitForLineStartingWith("CamPos : ", timeout);
    // Reads the very next line as the rotation, so it relies on CamRot being printed right after
    // CamPos.
    const auto rotation = viewer->nextLine(timeout);
    if (!position || !rotation) {
        return std::nullopt;
    }
    return parsePose(*position, *rotation);
}

Pose ViewerSession::awaitPose(Seconds timeout) {
    const std::optional<Pose> pose = nextPose(timeout);
    if (!pose) {
        throw std::runtime_error("the viewer printed no pose within " +
                                 std::to_string(static_cast<int>(timeout.count())) + " s");
    }
    return *pose;
}

std::optional<Pose> ViewerSession::waitForPose(const std::function<bool(const Pose &)> &condition,
                                               Seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto pose = nextPose(timeout);
        if (pose && condition(*pose)) {
            return pose;
        }
    }
    return std::nullopt;
}

void ViewerSession::holdKeyForTicks(KeySym key, int ticks) {
    setKey(x->display, key, true);
    for (int tick = 0; tick < ticks; ++tick) {
        // Each printed pose counts as one tick of the viewer.
        awaitPose();
    }
    setKey(x->display, key, false);
}

Picture ViewerSession::waitForPicture(const std::function<bool(const Picture &)> &condition,
                                      Seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Captures once before testing, so a condition that already holds costs no wait; on timeout
    // the last capture is returned and the caller must check it.
    Picture shot = captureWindow(x->display, window);
    while (!condition(shot) && std::chrono::steady_clock::now() < deadline) {
        // Draining the console while polling keeps the viewer from blocking on a full pipe.
        viewer->readPrinted();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        shot = captureWindow(x->display, window);
    }
    return shot;
}

Picture ViewerSession::waitForSteadyPicture(Seconds timeout) {
    Picture previous = captureWindow(x->display, window);
    // Waiting for one printed pose lets at least one more tick pass after the first capture.
    awaitPose();
    bool steady = false;
    const Picture shot = waitForPicture(
        [&](const Picture &next) {
            // A tolerance of 0 means two consecutive captures must match in every pixel.
            steady = differingPixels(previous, next, 0) == 0;
            previous = next;
            return steady;
        },
        timeout);
    if (!steady) {
        throw std::runtime_error("the picture did not hold still for two captures within " +
                                 std::to_string(static_cast<int>(timeout.count())) + " s");
    }
    return shot;
}

int ViewerSession::quit() {
    pressKey(x->display, XK_Escape);
    // -1 stands for a viewer still running after 10 s.
    return viewer->waitForExit(Seconds(10)).value_or(-1);
}

std::string nameOf(WindowManager windowManager) {
    return windowManager == WindowManager::none ? "NoWindowManager" : "Openbox";
}

// Google Test calls PrintTo to name WindowManager parameter values in test output.
void PrintTo(WindowManager windowManager, std::ostream *out) {
    *out << nameOf(windowManager);
}

void copyShippedResources() {
    // Copies into a Resources folder relative to the current working directory, including
    // subfolders.
    std::filesystem::copy(sourceDirectory() + "/Resources", "Resources",
                          std::filesystem::copy_options::recursive);
}
