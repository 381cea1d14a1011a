// Mouse look against a real X server: where a warp to the centre really leaves the pointer.
#include <gtest/gtest.h>

#include "app/scene_state.h"
#include "controls/camera.h"
#include "controls/input_handlers.h"
#include "gl_test_environment.h"
#include "scene_state_reset.h"
#include "x11_driver.h"

#include <X11/Xlib.h>

namespace {

// Another client's pointer grab that confines the pointer to a small window far from the test
// window's centre. The server then stops every warp at that window, as Xwayland leaves out a warp
// it does not carry out.
class PointerConfinedElsewhere {
public:
    PointerConfinedElsewhere() : x("") {
        if (x.display == nullptr) {
            return;
        }
        window = XCreateSimpleWindow(x.display, DefaultRootWindow(x.display), 1000, 800, 20, 20, 0,
                                     0, 0);
        XMapWindow(x.display, window);
        grabbed = waitUntil(
            [&] {
                return XGrabPointer(x.display, window, False, 0, GrabModeAsync, GrabModeAsync,
                                    window, None, CurrentTime) == GrabSuccess;
            },
            std::chrono::seconds(5));
        XSync(x.display, False);
    }
    ~PointerConfinedElsewhere() {
        if (x.display != nullptr) {
            XUngrabPointer(x.display, CurrentTime);
            XDestroyWindow(x.display, window);
            XSync(x.display, False);
        }
    }

    X11Connection x;
    Window window = None;
    bool grabbed = false;
};

} // namespace

TEST(InputHandlersGLTest, TravelCountsFromWhereAWarpReallyLeftThePointer) {
    resetSceneState();
    {
        PointerConfinedElsewhere confined;
        ASSERT_TRUE(confined.grabbed) << "no pointer grab on the test's display";
        onReshape(testWindowWidth, testWindowHeight);
    }
    const glm::vec3 before = camera->rotation;
    // The event's own position is stale; the handler asks the server, where nothing moved.
    onPassiveMotion(testWindowWidth / 2, testWindowHeight / 2);
    // Pitch and yaw: a turn would be the distance from the centre to where the warp left it.
    EXPECT_EQ(camera->rotation.x, before.x);
    EXPECT_EQ(camera->rotation.y, before.y);
    onReshape(testWindowWidth, testWindowHeight);
}
