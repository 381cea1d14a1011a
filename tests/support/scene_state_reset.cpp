/*
 * Puts the viewer's globals back to their start values, so that every test begins from the same
 * program state.
 */
#include "scene_state_reset.h"

#include <algorithm>

#include "app/frame_timer.h"
#include "app/scene_state.h"
#include "controls/camera.h"

void resetSceneState() {
    for (unsigned char *table : {keyStates, keyPressedSinceTick, specialKeyStates}) {
        std::fill(table, table + keyTableSize, 0);
    }
    *camera = Camera();
    *frameTimer = FrameTimer();
    windowWidth = startWindowWidth;
    windowHeight = startWindowHeight;
    // The pointer is centred from the window size just reset, so these lines must come after it.
    pointerX = windowWidth / 2;
    pointerY = windowHeight / 2;
    wireframe = false;
    deltaTime = 0.0f;
    basicProgram = 0;
    mouseDeltaX = 0;
    mouseDeltaY = 0;
}
