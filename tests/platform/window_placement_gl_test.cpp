// The step before full screen against a real X server: under a window manager it waits until
// the manager has handed the keyboard back to the window from the question box, as weston does
// only a while after the box has gone; without one it does not wait.
#include "platform/gl.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "gl_test_environment.h"
#include "platform/platform.h"
#include "x11_driver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto handBackDelay = std::chrono::milliseconds(400);

// The test window shown, the keyboard elsewhere, and on request a stand-in for a window manager:
// the root names a supporting window, and the focus comes to the test window after a delay.
class WindowPlacementGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(x.display, nullptr);
        glutShowWindow();
        window = platform::currentGlWindow();
        ASSERT_TRUE(waitUntil([&] { return viewable(); }, std::chrono::seconds(5)));
        XSetInputFocus(x.display, PointerRoot, RevertToPointerRoot, CurrentTime);
        XSync(x.display, False);
    }

    void TearDown() override {
        if (handBack.joinable()) {
            handBack.join();
        }
        XDeleteProperty(x.display, DefaultRootWindow(x.display), supportingWindowManager());
        XSetInputFocus(x.display, PointerRoot, RevertToPointerRoot, CurrentTime);
        XSync(x.display, False);
        glutHideWindow();
        pumpWindowEvents();
    }

    bool viewable() {
        pumpWindowEvents();
        XWindowAttributes attributes{};
        return XGetWindowAttributes(x.display, window, &attributes) != 0 &&
               attributes.map_state == IsViewable;
    }

    Atom supportingWindowManager() {
        return XInternAtom(x.display, "_NET_SUPPORTING_WM_CHECK", False);
    }

    void actAsWindowManager() {
        const long self = static_cast<long>(DefaultRootWindow(x.display));
        XChangeProperty(x.display, DefaultRootWindow(x.display), supportingWindowManager(),
                        XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&self), 1);
        XSync(x.display, False);
    }

    // On a connection of its own, as a window manager's is.
    void handKeyboardBackAfterDelay() {
        handBack = std::thread([target = window] {
            X11Connection manager("");
            std::this_thread::sleep_for(handBackDelay);
            XSetInputFocus(manager.display, target, RevertToPointerRoot, CurrentTime);
            XSync(manager.display, False);
        });
    }

    X11Connection x{""};
    platform::NativeWindow window = platform::noWindow;
    std::thread handBack;
};

} // namespace

TEST_F(WindowPlacementGLTest, UnderAWindowManagerWaitsForTheKeyboardToComeBack) {
    actAsWindowManager();
    handKeyboardBackAfterDelay();
    const Clock::time_point start = Clock::now();
    platform::prepareFullScreen(window);
    const auto waited = Clock::now() - start;
    EXPECT_EQ(inputFocus(x.display), window)
        << "full screen was asked for before the keyboard came back";
    EXPECT_GE(waited, handBackDelay);
    EXPECT_LT(waited, std::chrono::seconds(3));
}

TEST_F(WindowPlacementGLTest, WithoutAWindowManagerGoesOnAtOnce) {
    const Clock::time_point start = Clock::now();
    platform::prepareFullScreen(window);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(200));
}
