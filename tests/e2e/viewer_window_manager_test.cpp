// The viewer's window with no window manager and under a real one (openbox): the question box,
// full screen, resize and close, as a user meets them on a bare X server and on a desktop.
#include <algorithm>
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

#include "viewer_session.h"
#include "x11_driver.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds boundedWait = 20s;

const glm::vec3 startPosition{-1.5f, 190.0f, 220.0f};
const glm::vec3 startRotation{-45.0f, -1.5f, 0.0f};

std::string nameOfParameter(const ::testing::TestParamInfo<WindowManager> &info) {
    return nameOf(info.param);
}

// True when window a is stacked above window b, both judged by their top-level windows.
bool stackedAbove(Display *display, Window a, Window b) {
    const std::vector<Window> stack = childrenOf(display, DefaultRootWindow(display));
    const auto indexA = std::find(stack.begin(), stack.end(), topLevelOf(display, a));
    const auto indexB = std::find(stack.begin(), stack.end(), topLevelOf(display, b));
    return indexA != stack.end() && indexB != stack.end() && indexA > indexB;
}

// What a user does to close a window: the window manager's close button, which makes it send
// WM_DELETE_WINDOW; with no window manager the test sends that itself.
void closeAsAUserWould(Display *display, Window window, WindowManager windowManager) {
    if (windowManager == WindowManager::none) {
        requestClose(display, window);
        return;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2; // a pager or a user's tool asks
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

bool coversTheScreen(ViewerSession &session) {
    const WindowGeometry geometry = windowGeometry(session.x->display, session.window);
    return geometry.x == 0 && geometry.y == 0 && geometry.width == session.server.width &&
           geometry.height == session.server.height;
}

// The full-screen window shows the scene from the screen's corner to the opposite one: an undrawn
// or misplaced window leaves black.
void expectTheSceneCoversTheScreen(ViewerSession &session, const std::string &pictureName) {
    ASSERT_TRUE(waitUntil([&] { return coversTheScreen(session); }, boundedWait))
        << "the window never covered the screen from (0, 0)";
    Display *display = session.x->display;
    const Window root = DefaultRootWindow(display);
    const int w = session.server.width;
    const int h = session.server.height;
    auto noBlackCorner = [&](const Picture &shot) {
        return shot.width == w &&
               shot.fractionNear(undrawnPixel, {w - 100, h - 100, w, h}, 4) < 0.01 &&
               shot.fractionNear(undrawnPixel, {0, 0, 100, 100}, 4) < 0.01;
    };
    Picture shot;
    waitUntil(
        [&] {
            session.viewer->readPrinted();
            shot = captureWindow(display, root);
            return noBlackCorner(shot);
        },
        boundedWait);
    // Outside the session's folder, which goes with the test.
    const std::string picture = ::testing::TempDir() + pictureName;
    savePicture(shot, picture);
    EXPECT_TRUE(noBlackCorner(shot)) << "black corner on the screen, see " << picture;
    EXPECT_LT(shot.fractionNear(skyClearPixel, {0, 0, w, h}, 8), 0.05)
        << "clear colour on the screen, see " << picture;
}

class ViewerWindowManagerTest : public ::testing::TestWithParam<WindowManager> {
protected:
    Display *display() const { return session.x->display; }

    ViewerSession session{GetParam()};
};

TEST_P(ViewerWindowManagerTest, QuestionBoxIsAModalDialogThatStaysAboveTheCentredTerrainWindow) {
    ASSERT_EQ(session.start(), "");
    const Window terrain = waitForWindowByTitle(display(), "Terrain", boundedWait);
    ASSERT_NE(terrain, None);

    Window transientFor = None;
    EXPECT_NE(XGetTransientForHint(display(), session.dialog, &transientFor), 0);
    EXPECT_EQ(transientFor, terrain);
    const std::vector<Atom> state = atomsOf(display(), session.dialog, "_NET_WM_STATE");
    EXPECT_NE(
        std::find(state.begin(), state.end(), XInternAtom(display(), "_NET_WM_STATE_MODAL", False)),
        state.end());

    // The client area, not a frame around it, is centred.
    const int centredX = (session.server.width - 800) / 2;
    const int centredY = (session.server.height - 600) / 2;
    EXPECT_TRUE(waitUntil(
        [&] {
            const WindowGeometry g = windowGeometry(display(), terrain);
            return g.x == centredX && g.y == centredY && g.width == 800 && g.height == 600;
        },
        boundedWait))
        << "client area at (" << windowGeometry(display(), terrain).x << ", "
        << windowGeometry(display(), terrain).y << ")";

    // A click on the Terrain window beside the box must not bury the box or take its keys.
    clickAt(display(), terrain, 40, 40);
    XSync(display(), False);
    EXPECT_FALSE(waitUntil([&] { return !stackedAbove(display(), session.dialog, terrain); }, 1s))
        << "the Terrain window came above the box";
    ASSERT_EQ(session.answer(XK_n), "");
    const WindowGeometry geometry = windowGeometry(display(), session.window);
    EXPECT_EQ(geometry.width, 800);
    EXPECT_EQ(geometry.x, centredX);
    EXPECT_EQ(geometry.y, centredY);
    EXPECT_EQ(session.quit(), 0);
}

TEST_P(ViewerWindowManagerTest, AnsweringYesCoversTheScreenFromTheOriginInTheStartPose) {
    ASSERT_EQ(session.start(), "");
    ASSERT_EQ(session.answer(XK_y), "");
    ASSERT_NO_FATAL_FAILURE(
        expectTheSceneCoversTheScreen(session, "full-screen-" + nameOf(GetParam()) + ".png"));
    const Pose settled = session.awaitPose();
    EXPECT_EQ(settled.position, startPosition);
    EXPECT_EQ(settled.rotation, startRotation);
    EXPECT_EQ(session.quit(), 0);
}

TEST_P(ViewerWindowManagerTest, ResizeResetsThePoseAndFillsTheNewSize) {
    ASSERT_EQ(session.startAndAnswerNo(), "");
    session.holdKeyForTicks(XK_w, 10);
    XResizeWindow(display(), session.window, 900, 650);
    XSync(display(), False);
    const auto pose =
        session.waitForPose([](const Pose &p) { return p.position == startPosition; });
    ASSERT_TRUE(pose) << "the pose was not reset";
    // Outside the old 800 x 600 viewport the frame would leave only the clear colour, and an
    // undrawn window is black.
    auto drawnBeyondTheOldViewport = [&](const Picture &shot) {
        return shot.width == 900 &&
               shot.fractionNear(skyClearPixel, {800, 0, 900, 650}, 4) < 0.01 &&
               shot.fractionNear(undrawnPixel, {800, 0, 900, 650}, 4) < 0.01;
    };
    const Picture shot = session.waitForPicture(drawnBeyondTheOldViewport);
    ASSERT_EQ(shot.width, 900);
    ASSERT_EQ(shot.height, 650);
    EXPECT_TRUE(drawnBeyondTheOldViewport(shot));
    EXPECT_LT(shot.fractionNear(skyClearPixel, {0, 600, 900, 650}, 4), 0.01);
    EXPECT_EQ(session.quit(), 0);
}

TEST_P(ViewerWindowManagerTest, ClosingTheWindowExitsWithStatusZero) {
    ASSERT_EQ(session.startAndAnswerNo(), "");
    closeAsAUserWould(display(), session.window, GetParam());
    EXPECT_EQ(session.viewer->waitForExit(Seconds(10)), 0);
}

INSTANTIATE_TEST_SUITE_P(Desktops, ViewerWindowManagerTest,
                         ::testing::Values(WindowManager::none, WindowManager::openbox),
                         nameOfParameter);

// Ways the question box can go without an answer; each means full screen, and the viewer runs on.
enum class BoxEnd { closed, destroyed, connectionKilled };

std::string nameOf(BoxEnd end) {
    const char *names[] = {"Closed", "Destroyed", "ConnectionKilled"};
    return names[int(end)];
}

void endBox(Display *display, Window box, BoxEnd end, WindowManager windowManager) {
    switch (end) {
    case BoxEnd::closed:
        return closeAsAUserWould(display, box, windowManager);
    case BoxEnd::destroyed: // as xdotool windowkill's XDestroyWindow
        XDestroyWindow(display, box);
        break;
    case BoxEnd::connectionKilled: // as xkill
        XKillClient(display, box);
        break;
    }
    XFlush(display);
}

using BoxEndCase = std::tuple<WindowManager, BoxEnd>;

class ViewerBoxEndTest : public ::testing::TestWithParam<BoxEndCase> {
protected:
    ViewerSession session{std::get<0>(GetParam())};
};

TEST_P(ViewerBoxEndTest, GoesFullScreenAndRunsOn) {
    const auto [windowManager, end] = GetParam();
    ASSERT_EQ(session.start(), "");
    endBox(session.x->display, session.dialog, end, windowManager);
    session.window = waitForWindowByTitle(session.x->display, "Terrain", boundedWait);
    ASSERT_NE(session.window, None);
    ASSERT_TRUE(session.viewer->waitForLineStartingWith("CamPos : ", startupTimeout))
        << "the viewer printed no pose";
    ASSERT_NO_FATAL_FAILURE(expectTheSceneCoversTheScreen(
        session, "box-gone-" + nameOf(windowManager) + nameOf(end) + ".png"));
    EXPECT_EQ(session.quit(), 0);
}

std::string nameOfBoxEndCase(const ::testing::TestParamInfo<BoxEndCase> &info) {
    return nameOf(std::get<0>(info.param)) + nameOf(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Desktops, ViewerBoxEndTest,
                         ::testing::Combine(::testing::Values(WindowManager::none,
                                                              WindowManager::openbox),
                                            ::testing::Values(BoxEnd::closed, BoxEnd::destroyed,
                                                              BoxEnd::connectionKilled)),
                         nameOfBoxEndCase);

} // namespace
