// The key and mouse rules need no window: they only touch the scene state.
#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>

#include "app/scene_state.h"
#include "controls/camera.h"
#include "controls/input_handlers.h"
#include "scene_state_reset.h"

namespace {

// Every test here shares the global scene state (camera, key flags, wireframe, pointer and window
// globals), so each one starts from resetSceneState() rather than from whatever the previous test
// left behind.
class InputHandlersTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetSceneState();
        // As after the first frame: the camera's axes taken, the fixed step set.
        camera->getViewMatrix();
        // The tap cases below build their expectations from camera->xAxis and zAxis, so the axes
        // must be taken from the start pose before any key is pressed.
        camera->updateAxes();
        // At a 1/60 step one tick moves a third of a unit, which is why the expectations divide an
        // axis by 3, e.g. b.position - b.zAxis / 3 for w.
        deltaTime = 1.0f / 60.0f;
    }
};

// Flags are indexed by the character exactly as delivered, so 'W' and 'w' are separate entries and
// a key-up of one never clears the other.
TEST_F(InputHandlersTest, KeysSetAndClearTheirOwnFlag) {
    onKeyDown('w', 0, 0);
    EXPECT_EQ(keyStates['w'], 1);
    onKeyUp('W', 0, 0);
    EXPECT_EQ(keyStates['w'], 1) << "a key-up of W must not release w";
    onKeyUp('w', 0, 0);
    EXPECT_EQ(keyStates['w'], 0);
}

// The upper-case keys set their own flags, but none of the six moves the camera, resets it or
// toggles wireframe.
TEST_F(InputHandlersTest, UpperCaseLettersDoNothing) {
    for (unsigned char key : {'W', 'S', 'A', 'D', 'R', 'T'}) {
        onKeyDown(key, 0, 0);
    }
    updateMovement();
    EXPECT_EQ(camera->position, Camera::startPosition);
    EXPECT_FALSE(wireframe);
}

// The toggle follows key-downs, not flag changes: a second key-down with no key-up between flips
// wireframe back, and the key-up only clears the flag.
TEST_F(InputHandlersTest, EveryKeyDownOfTTogglesWireframe) {
    onKeyDown('t', 0, 0);
    EXPECT_TRUE(wireframe);
    onKeyDown('t', 0, 0); // auto-repeat delivers key-downs without key-ups
    EXPECT_FALSE(wireframe);
    onKeyUp('t', 0, 0);
    EXPECT_EQ(keyStates['t'], 0);
}

// EXPECT_EXIT runs the Escape press in a child process; the w held beforehand shows that a held
// key does not change the exit status.
TEST_F(InputHandlersTest, EscapeExitsWithStatusZero) {
    onKeyDown('w', 0, 0);
    EXPECT_EXIT(onKeyDown(27, 0, 0), ::testing::ExitedWithCode(0), "");
}

// F1 lies inside the table and is tracked like any key; -1, keyTableSize and 100000 fall outside
// [0, keyTableSize) and must leave every entry at 0.
TEST_F(InputHandlersTest, SpecialKeysOutsideTheTableAreIgnored) {
    onSpecialKeyDown(GLUT_KEY_F1, 0, 0);
    EXPECT_EQ(specialKeyStates[GLUT_KEY_F1], 1);
    onSpecialKeyUp(GLUT_KEY_F1, 0, 0);
    EXPECT_EQ(specialKeyStates[GLUT_KEY_F1], 0);
    for (int key : {-1, keyTableSize, 100000}) {
        onSpecialKeyDown(key, 0, 0);
        onSpecialKeyUp(key, 0, 0);
    }
    EXPECT_TRUE(std::all_of(specialKeyStates, specialKeyStates + keyTableSize,
                            [](unsigned char flag) { return flag == 0; }));
}

// A flag holding 2 is not a held key: only the value 1 counts, so the camera stays at the start.
TEST_F(InputHandlersTest, OnlyAFlagOfExactlyOneCountsAsHeld) {
    keyStates['w'] = 2;
    updateMovement();
    EXPECT_EQ(camera->position, Camera::startPosition);
}

// w steps -zAxis/3 and s steps +zAxis/3 in the same tick, so the net move is zero within 1e-4,
// while movingBackward records the last direction applied.
TEST_F(InputHandlersTest, ForwardAndBackwardInOneTickCancel) {
    onKeyDown('w', 0, 0);
    onKeyDown('s', 0, 0);
    updateMovement();
    EXPECT_NEAR(glm::length(camera->position - Camera::startPosition), 0.0f, 1e-4f);
    EXPECT_TRUE(camera->movingBackward) << "s is applied after w";
}

// From the origin, r first puts the camera at the start and w then steps a third of a unit from
// there. If the order were reversed, the camera would end exactly at the start, at a distance of
// 0.
TEST_F(InputHandlersTest, ResetComesBeforeTheMoveOfTheSameTick) {
    camera->position = glm::vec3(0.0f);
    onKeyDown('r', 0, 0);
    onKeyDown('w', 0, 0);
    updateMovement();
    EXPECT_NEAR(glm::length(camera->position - Camera::startPosition), 1.0f / 3.0f, 1e-4f);
}

// With deltaTime still 0 the step length is 0, so a held d leaves the position unchanged.
TEST_F(InputHandlersTest, NoStepBeforeTheFirstFrame) {
    deltaTime = 0.0f;
    onKeyDown('d', 0, 0);
    updateMovement();
    EXPECT_EQ(camera->position, Camera::startPosition);
}

struct TapCase {
    const char *name;
    unsigned char key;
    // Computes the expected position from a copy of the camera taken before the tap, so each case
    // can use that pose's axes.
    glm::vec3 (*expectedAfterOneTick)(const Camera &before);
};

// Test names come from the name generator; this keeps the listing free of byte dumps.
void PrintTo(const TapCase &c, std::ostream *out) {
    *out << c.name;
}

class KeyTapTest : public InputHandlersTest, public ::testing::WithParamInterface<TapCase> {};

// Press and release both arrive while a frame is drawn: the next tick acts once, the one after
// does nothing.
TEST_P(KeyTapTest, ATapBetweenTwoTicksActsForExactlyOneTick) {
    const TapCase &c = GetParam();
    // Moving away from the start pose makes the r case observable: a reset lands somewhere other
    // than the position the test began from.
    camera->position = glm::vec3(3.0f, 40.0f, 5.0f);
    const Camera before = *camera;
    onKeyDown(c.key, 0, 0);
    onKeyUp(c.key, 0, 0);
    updateMovement();
    const glm::vec3 expected = c.expectedAfterOneTick(before);
    EXPECT_NEAR(glm::length(camera->position - expected), 0.0f, 1e-4f);
    // The position is put back so that the second tick can be checked against an unchanged pose:
    // any move now would mean the tap lasted two ticks.
    camera->position = before.position;
    updateMovement();
    EXPECT_EQ(camera->position, before.position) << "the tap acted on a second tick";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTapTest,
    ::testing::Values(
        TapCase{"r", 'r', [](const Camera &) { return Camera::startPosition; }},
        TapCase{"w", 'w', [](const Camera &b) { return b.position - b.zAxis / 3.0f; }},
        TapCase{"s", 's', [](const Camera &b) { return b.position + b.zAxis / 3.0f; }},
        TapCase{"a", 'a', [](const Camera &b) { return b.position - b.xAxis / 3.0f; }},
        TapCase{"d", 'd', [](const Camera &b) { return b.position + b.xAxis / 3.0f; }},
        TapCase{"upperCaseW", 'W', [](const Camera &b) { return b.position; }}),
    [](const auto &info) { return std::string(info.param.name); });

// The repeated key-down keeps the flag at 1, so two ticks give exactly two steps of a third of a
// unit along xAxis, 2/3 in all. After the key-up a third tick adds nothing.
TEST_F(InputHandlersTest, AHeldKeyStillActsOncePerTickUntilReleased) {
    onKeyDown('d', 0, 0);
    onKeyDown('d', 0, 0); // auto-repeat
    updateMovement();
    updateMovement();
    const glm::vec3 twoSteps = Camera::startPosition + camera->xAxis * (2.0f / 3.0f);
    EXPECT_NEAR(glm::length(camera->position - twoSteps), 0.0f, 1e-4f);
    onKeyUp('d', 0, 0);
    updateMovement();
    EXPECT_NEAR(glm::length(camera->position - twoSteps), 0.0f, 1e-4f);
}

// width sets windowWidth, and its integer half is the centre the pointer is warped to; pitchBefore
// and pitchAfter are rotation.x, and yawChange is the expected change of rotation.y.
struct MouseCase {
    const char *name;
    int width;
    float pitchBefore;
    int x;
    int y;
    float pitchAfter;
    float yawChange;
};

class MouseLookTest : public InputHandlersTest, public ::testing::WithParamInterface<MouseCase> {};

// One event at a time: the pointer comes from the centre, where the last warp put it.
TEST_P(MouseLookTest, TurnsByAQuarterDegreePerPixelWithinThePitchRule) {
    const MouseCase &c = GetParam();
    windowWidth = c.width;
    // Puts the pointer where the last warp left it, so the travel is (c.x - width/2, c.y -
    // pointerY).
    pointerX = c.width / 2;
    camera->rotation.x = c.pitchBefore;
    const float yawBefore = camera->rotation.y;
    // applyMouseLook must report travel exactly when the event is away from the pointer's current
    // position.
    const bool moved = c.x != pointerX || c.y != pointerY;
    EXPECT_EQ(applyMouseLook(c.x, c.y), moved);
    EXPECT_FLOAT_EQ(camera->rotation.x, c.pitchAfter);
    EXPECT_FLOAT_EQ(camera->rotation.y, yawBefore + c.yawChange);
    EXPECT_EQ(pointerX, c.width / 2) << "the next travel counts from the centre";
    EXPECT_EQ(pointerY, 300);
}

// A quarter degree per pixel: 40 px right gives -10 yaw, and 40 px up gives +10 pitch. A downward
// turn at -45 is refused. An upward turn starting below 45 is taken whole, so 44.5 plus 5 gives
// 49.5, and from there only a downward turn is taken. For a width of 801 the centre is 801/2 =
// 400, so x = 401 is 1 px of travel, giving -0.25.
INSTANTIATE_TEST_SUITE_P(
    Cases, MouseLookTest,
    ::testing::Values(MouseCase{"rightLowersYaw", 800, -45.0f, 440, 300, -45.0f, -10.0f},
                      MouseCase{"downAtLowerLimitKeepsPitch", 800, -45.0f, 400, 340, -45.0f, 0.0f},
                      MouseCase{"upAtLowerLimitRaisesPitch", 800, -45.0f, 400, 260, -35.0f, 0.0f},
                      MouseCase{"upNearUpperLimitOvershoots", 800, 44.5f, 400, 280, 49.5f, 0.0f},
                      MouseCase{"upBeyondUpperLimitStays", 800, 49.5f, 400, 280, 49.5f, 0.0f},
                      MouseCase{"downBeyondUpperLimitLowers", 800, 49.5f, 400, 320, 44.5f, 0.0f},
                      MouseCase{"atCentreChangesNothing", 800, 10.0f, 400, 300, 10.0f, 0.0f},
                      MouseCase{"oddWidthCentreTruncates", 801, 0.0f, 401, 300, 0.0f, -0.25f}),
    [](const auto &info) { return std::string(info.param.name); });

// After a turn the pointer is warped back, and the warp's own event comes at the centre: it is
// no travel. The pointer seen elsewhere turns the camera by its travel from the centre.
TEST_F(InputHandlersTest, TheWarpsOwnEventIsNoTravelAndTheNextMoveCountsFromTheCentre) {
    // 100 px right of the centre at 400 turns the yaw by -25; the handler then moves the pointer
    // back to the centre.
    EXPECT_TRUE(applyMouseLook(500, 300));
    const glm::vec3 turned = camera->rotation;
    // The warp's own event arrives at the centre: no travel, a false return and an unchanged
    // rotation.
    EXPECT_FALSE(applyMouseLook(400, 300));
    EXPECT_EQ(camera->rotation, turned);
    EXPECT_TRUE(applyMouseLook(401, 300));
    EXPECT_FLOAT_EQ(camera->rotation.y, turned.y - 0.25f);
    // The deltas of the last event are counted from the centre: x 401 gives 1, y 300 gives 0.
    EXPECT_EQ(mouseDeltaX, 1);
    EXPECT_EQ(mouseDeltaY, 0);
}

} // namespace
