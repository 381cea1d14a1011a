#include "controls/input_handlers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/scene_state.h"
#include "controls/camera.h"
#include "platform/platform.h"

namespace {

constexpr unsigned char escapeKey = 27;

// A key pressed and released between two ticks acts as if held for the next tick.
bool actsThisTick(unsigned char key) {
    return keyStates[key] == 1 || keyPressedSinceTick[key] == 1;
}

// Special-key codes come from the window system; one outside the table is dropped rather than
// written past it.
void setSpecialKey(int key, unsigned char state) {
    if (key >= 0 && key < keyTableSize) {
        specialKeyStates[key] = state;
    }
}

// The pointer is, or is about to be, at the centre: the next travel counts from there.
void countTravelFromCentre() {
    pointerX = windowWidth / 2;
    pointerY = windowHeight / 2;
}

} // namespace

// Xwayland carries a warp out only while it holds the pointer for a hidden cursor; after a warp
// it ignored, counting from the centre would turn the view at the next move by the distance to
// wherever the pointer was. The server's answer tells where the warp really left it.
void centrePointer() {
    const platform::PointerPosition centre{windowWidth / 2, windowHeight / 2};
    glutWarpPointer(centre.x, centre.y);
    const platform::PointerPosition now = platform::queryPointer().value_or(centre);
    pointerX = now.x;
    pointerY = now.y;
}

void onKeyDown(unsigned char key, int, int) {
    keyStates[key] = 1;
    keyPressedSinceTick[key] = 1;
    if (key == escapeKey) {
        std::exit(0);
    }
    if (key == 't') {
        wireframe = !wireframe;
    }
}

void onKeyUp(unsigned char key, int, int) {
    keyStates[key] = 0;
}

void onSpecialKeyDown(int key, int, int) {
    setSpecialKey(key, 1);
}

void onSpecialKeyUp(int key, int, int) {
    setSpecialKey(key, 0);
}

bool applyMouseLook(int x, int y) {
    mouseDeltaX = x - pointerX;
    mouseDeltaY = y - pointerY;
    if (mouseDeltaX == 0 && mouseDeltaY == 0) {
        return false;
    }
    // The limit is tested before the change and only towards the side the pointer moves, so
    // the pitch may overshoot by one event and then only come back.
    glm::vec3 &rotation = camera->rotation;
    if ((rotation.x < pitchLimit && mouseDeltaY < 0) ||
        (rotation.x > -pitchLimit && mouseDeltaY > 0)) {
        rotation.x -= float(mouseDeltaY) * mouseSensitivity;
    }
    rotation.y -= float(mouseDeltaX) * mouseSensitivity;
    countTravelFromCentre();
    return true;
}

// Events queued in a burst carry positions from before the last warp back to the centre, and the
// warp's own event looks like a move back: the server's answer of where the pointer is now
// counts every warp sent so far, so the travel since the last look is exact.
void onPassiveMotion(int x, int y) {
    glutSetCursor(GLUT_CURSOR_NONE);
    const platform::PointerPosition now =
        platform::queryPointer().value_or(platform::PointerPosition{x, y});
    if (applyMouseLook(now.x, now.y)) {
        centrePointer();
    }
    glutPostRedisplay();
}

void onReshape(int width, int height) {
    if (height == 0) {
        height = 1;
    }
    glViewport(0, 0, width, height);
    windowWidth = width;
    windowHeight = height;
    centrePointer();
    camera->reset();
}

void updateMovement() {
    if (actsThisTick('r')) {
        camera->reset();
    }
    if (actsThisTick('w')) {
        camera->moveForward(deltaTime);
    }
    if (actsThisTick('s')) {
        camera->moveBackward(deltaTime);
    }
    if (actsThisTick('a')) {
        camera->moveLeft(deltaTime);
    }
    if (actsThisTick('d')) {
        camera->moveRight(deltaTime);
    }
    std::fill(keyPressedSinceTick, keyPressedSinceTick + keyTableSize, 0);
}

void onIdle() {
    camera->updateAxes();
    const glm::vec3 &position = camera->position;
    const glm::vec3 &rotation = camera->rotation;
    std::printf("CamPos : %f,%f,%f\n", position.x, position.y, position.z);
    std::printf("CamRot : %f,%f,%f\n", rotation.x, rotation.y, rotation.z);
    updateMovement();
    glutPostRedisplay();
}
