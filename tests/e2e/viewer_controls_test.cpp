// Every control of the real viewer, driven by XTest and read back from its console and window.
#include <cmath>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

#include "viewer_session.h"
#include "x11_driver.h"

#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

namespace {

constexpr float stepLength = 1.0f / 3.0f; // world units per tick: 20 units/step x 1/60
// The largest distance, in world units, at which two poses count as the same.
constexpr float poseTolerance = 1e-3f;

// The start pose the viewer prints; tests compare positions against it and expect rotations equal
// to it.
const glm::vec3 startPosition{-1.5f, 190.0f, 220.0f};
const glm::vec3 startRotation{-45.0f, -1.5f, 0.0f};

// At the start pose the view is pitched 45 degrees down and turned 1.5 degrees right.
const float pitchCos = std::cos(glm::radians(45.0f));
// forward = (cos45·sin1.5, -cos45, -cos45·cos1.5) and right = (cos1.5, 0, sin1.5); both have unit
// length, so they are compared directly with a normalised step.
const float yawSin = std::sin(glm::radians(1.5f));
const float yawCos = std::cos(glm::radians(1.5f));
const glm::vec3 startForward{pitchCos * yawSin, -pitchCos, -pitchCos *yawCos};
const glm::vec3 startRight{yawCos, 0.0f, yawSin};

bool near(const glm::vec3 &a, const glm::vec3 &b, float tolerance = poseTolerance) {
    return glm::length(a - b) <= tolerance;
}

std::string describe(const glm::vec3 &v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) +
           ")";
}

class ViewerControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test starts with the box answered and a first pose printed at the start position.
        ASSERT_EQ(session.startAndAnswerNo(), "");
        const auto pose = session.nextPose();
        ASSERT_TRUE(pose);
        ASSERT_TRUE(near(pose->position, startPosition));
    }

    // Poses printed while the key is held for some ticks and then until it has settled.
    std::vector<Pose> posesAroundKey(KeySym key, int heldTicks, int ticksAfter) {
        // The first pose is the baseline before the press, so a call returns heldTicks +
        // ticksAfter + 1 poses.
        std::vector<Pose> poses{session.awaitPose()};
        setKey(session.x->display, key, true);
        for (int tick = 0; tick < heldTicks; ++tick) {
            poses.push_back(session.awaitPose());
        }
        setKey(session.x->display, key, false);
        for (int tick = 0; tick < ticksAfter; ++tick) {
            poses.push_back(session.awaitPose());
        }
        return poses;
    }

    glm::vec3 rotationAfterPointerAt(int x, int y) {
        const glm::vec3 before = session.awaitPose().rotation;
        movePointer(session.x->display, session.window, x, y);
        // Waits up to 3 s for a pose whose rotation differs from the last one seen; if none comes,
        // the previous rotation is returned after the failed expectation.
        const auto turned =
            session.waitForPose([&](const Pose &p) { return p.rotation != before; }, Seconds(3));
        EXPECT_TRUE(turned) << "the pointer at (" << x << ", " << y << ") did not turn the camera";
        return turned ? turned->rotation : before;
    }

    ViewerSession session;
};

struct MoveCase {
    const char *name;
    KeySym key;
    glm::vec3 direction;
};

class ViewerMovementTest : public ViewerControlsTest,
                           public ::testing::WithParamInterface<MoveCase> {};

TEST_P(ViewerMovementTest, HeldKeyMovesAThirdOfAUnitPerTickAndReleaseStopsIt) {
    const MoveCase &c = GetParam();
    // 15 held and 30 after give 46 poses; ticks in which the key was not yet or no longer seen
    // show a zero step and are skipped.
    const std::vector<Pose> poses = posesAroundKey(c.key, 15, 30);
    int movingTicks = 0;
    for (std::size_t i = 1; i < poses.size(); ++i) {
        const glm::vec3 step = poses[i].position - poses[i - 1].position;
        if (glm::length(step) == 0.0f) {
            continue;
        }
        ++movingTicks;
        EXPECT_NEAR(glm::length(step), stepLength, poseTolerance) << "tick " << i;
        EXPECT_TRUE(near(glm::normalize(step), c.direction))
            << "tick " << i << " moved along " << describe(glm::normalize(step));
    }
    // At least 5 of the 15 held ticks must move; each move must be one step along the case's
    // direction.
    EXPECT_GE(movingTicks, 5);
    // The last 10 of the 46 poses must all be at the final position, showing the movement stopped
    // after release.
    for (std::size_t i = poses.size() - 10; i < poses.size(); ++i) {
        EXPECT_EQ(poses[i].position, poses.back().position) << "still moving after release";
    }
    EXPECT_EQ(poses.back().rotation, startRotation);
}

INSTANTIATE_TEST_SUITE_P(Keys, ViewerMovementTest,
                         ::testing::Values(MoveCase{"w", XK_w, startForward},
                                           MoveCase{"s", XK_s, -startForward},
                                           MoveCase{"a", XK_a, -startRight},
                                           MoveCase{"d", XK_d, startRight}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ViewerControlsTest, ShiftedLettersDoNothing) {
    // With Shift held, XTest's w arrives as W, which moves nothing.
    setKey(session.x->display, XK_Shift_L, true);
    const std::vector<Pose> poses = posesAroundKey(XK_w, 15, 5);
    setKey(session.x->display, XK_Shift_L, false);
    for (const Pose &pose : poses) {
        EXPECT_EQ(pose.position, startPosition);
    }
}

TEST_F(ViewerControlsTest, ResetReturnsToTheStartPose) {
    posesAroundKey(XK_d, 10, 0);
    // 60 px right and 40 px up of the centre, so both yaw and pitch leave the start rotation
    // before the reset is tested.
    movePointer(session.x->display, session.window, 460, 260);
    ASSERT_TRUE(session.waitForPose([](const Pose &p) { return p.rotation != startRotation; }));
    const std::vector<Pose> poses = posesAroundKey(XK_r, 3, 3);
    EXPECT_TRUE(near(poses.back().position, startPosition));
    EXPECT_EQ(poses.back().rotation, startRotation);
}

// Press and release sent in one go reach the viewer between two ticks.
TEST_F(ViewerControlsTest, KeysTappedBetweenTicksStillAct) {
    const auto distanceMoved = [](const Pose &p) {
        return glm::length(p.position - startPosition);
    };
    for (int taps = 1; taps <= 3; ++taps) {
        pressKey(session.x->display, XK_d);
        const auto moved = session.waitForPose(
            [&](const Pose &p) { return distanceMoved(p) > (taps - 0.5f) * stepLength; },
            Seconds(3));
        ASSERT_TRUE(moved) << "tap " << taps << " of d did nothing";
        // The next pose must sit exactly n steps out: one tap, one step.
        EXPECT_NEAR(distanceMoved(session.awaitPose()), taps * stepLength, poseTolerance)
            << "tap " << taps << " moved more than one step";
    }
    pressKey(session.x->display, XK_r);
    EXPECT_TRUE(
        session.waitForPose([](const Pose &p) { return p.position == startPosition; }, Seconds(3)))
        << "a tap of r did not reset";
}

TEST_F(ViewerControlsTest, MouseLookTurnsAQuarterDegreePerPixelWithinThePitchRule) {
    // 40 px right of the centre at 400 turns the yaw by -10, from -1.5 to -11.5.
    glm::vec3 rotation = rotationAfterPointerAt(440, 300);
    EXPECT_FLOAT_EQ(rotation.y, -1.5f - 10.0f) << "40 pixels right";
    EXPECT_FLOAT_EQ(rotation.x, -45.0f);

    // A downward move at pitch -45 is refused, so it turns nothing; rotationAfterPointerAt would
    // wait in vain for a change, and one pose is awaited instead.
    movePointer(session.x->display, session.window, 400, 340);
    session.awaitPose();
    rotation = rotationAfterPointerAt(400, 260);
    EXPECT_FLOAT_EQ(rotation.x, -45.0f + 10.0f) << "down at -45 is refused, 40 up is taken";
    EXPECT_FLOAT_EQ(rotation.y, -11.5f);
}

struct BurstCase {
    const char *name;
    std::vector<int> xs; // pointer positions along the centre row, sent in one go
    float yawChange;     // degrees: a quarter of the travel from the centre to the last position
};

// Test names come from the name generator; this keeps the listing free of byte dumps.
void PrintTo(const BurstCase &c, std::ostream *out) {
    *out << c.name;
}

class ViewerMouseBurstTest : public ViewerControlsTest,
                             public ::testing::WithParamInterface<BurstCase> {};

// Moves sent in one go reach the viewer as a queue of events, most of them from before the
// viewer's warp back to the centre.
TEST_P(ViewerMouseBurstTest, TurnsByTheTravelHoweverTheEventsArrive) {
    const BurstCase &c = GetParam();
    const glm::vec3 before = session.awaitPose().rotation;
    const WindowGeometry origin = windowGeometry(session.x->display, session.window);
    for (int x : c.xs) {
        XTestFakeMotionEvent(session.x->display, DefaultScreen(session.x->display), origin.x + x,
                             origin.y + 300, CurrentTime);
    }
    XFlush(session.x->display);
    // The wait covers the first turn only; the rest of the queue may still be worked off over the
    // next ticks.
    ASSERT_TRUE(session.waitForPose([&](const Pose &p) { return p.rotation != before; }));
    // The queue is worked off within a few ticks; the yaw must then stay.
    std::vector<Pose> poses;
    for (int tick = 0; tick < 10; ++tick) {
        poses.push_back(session.awaitPose());
    }
    EXPECT_FLOAT_EQ(poses.back().rotation.y, before.y + c.yawChange);
    EXPECT_EQ(poses.back().rotation.x, before.x);
    // The last pose must equal the one four ticks earlier, showing the turning has stopped.
    EXPECT_EQ(poses.back().rotation, poses[poses.size() - 5].rotation) << "still turning";
}

// The yaw follows only the last position: 500 is 100 px from the centre, giving -25, and 420 is 20
// px, giving -5, whatever positions outside the window came between.
INSTANTIATE_TEST_SUITE_P(
    Bursts, ViewerMouseBurstTest,
    ::testing::Values(
        BurstCase{"tenStepsRight", {410, 420, 430, 440, 450, 460, 470, 480, 490, 500}, -25.0f},
        BurstCase{"outOfTheWindowAndBack", {500, 600, 700, 900, 1000, 700, 420}, -5.0f}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ViewerControlsTest, ThePointerIsHiddenOverTheWindow) {
    movePointer(session.x->display, session.window, 420, 300);
    ASSERT_TRUE(session.waitForPose([](const Pose &p) { return p.rotation != startRotation; }));
    XFixesCursorImage *cursor = XFixesGetCursorImage(session.x->display);
    ASSERT_NE(cursor, nullptr);
    bool anyVisiblePixel = false;
    // XFixes gives one ARGB value per pixel, with alpha in bits 24–31; any nonzero alpha is a
    // visible cursor pixel.
    for (int i = 0; i < cursor->width * cursor->height; ++i) {
        anyVisiblePixel |= (cursor->pixels[i] >> 24) != 0;
    }
    EXPECT_FALSE(anyVisiblePixel);
    XFree(cursor);
}

TEST_F(ViewerControlsTest, WireframeTogglesThePictureAndBack) {
    const Picture filled = captureWindow(session.x->display, session.window);
    const PixelRect sky{0, 0, filled.width, 100};
    // At the start pose the terrain's cells are a pixel or two wide, so the sky shows through
    // only between dense lines.
    const int changedByLines = filled.width * filled.height / 50;
    const auto differing = [&](const Picture &shot) {
        return differingPixels(filled, shot, sameMachineTolerance);
    };
    pressKey(session.x->display, XK_t);
    const Picture lines = session.waitForPicture(
        [&](const Picture &shot) { return differing(shot) > changedByLines; });
    EXPECT_GT(differing(lines), changedByLines);
    // The top 100 rows show only sky, which must look the same in both modes.
    EXPECT_EQ(differingPixels(filled, lines, sameMachineTolerance, sky), 0)
        << "above the terrain the sky stays filled";
    pressKey(session.x->display, XK_t);
    const Picture filledAgain =
        session.waitForPicture([&](const Picture &shot) { return differing(shot) == 0; });
    EXPECT_EQ(differing(filledAgain), 0);
}

TEST_F(ViewerControlsTest, EscapeExitsWithStatusZeroWhateverIsHeld) {
    // Both keys stay pressed while Escape is sent, and the exit status must still be 0.
    setKey(session.x->display, XK_w, true);
    setKey(session.x->display, XK_d, true);
    session.awaitPose();
    EXPECT_EQ(session.quit(), 0);
}

} // namespace
