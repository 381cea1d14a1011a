// The viewer's whole run-time state, shared by every callback. The objects are made before
// main() runs, in the order of the definitions, and live until the process ends.
#pragma once

#include "platform/gl.h"

class Camera;
class FrameTimer;
class Terrain;
class Skybox;

constexpr int keyTableSize = 256;
constexpr int startWindowWidth = 800;  // pixels, until the first reshape
constexpr int startWindowHeight = 600; // pixels
// Sky blue, red green blue alpha: the colour every frame clears to.
inline constexpr float skyClearColour[4] = {0.0f, 0.7f, 1.0f, 1.0f};

extern int windowWidth;  // pixels
extern int windowHeight; // pixels, never 0 after a reshape
extern int pointerX;     // where the pointer was last seen or warped to, window pixels
extern int pointerY;
extern bool wireframe;
extern float deltaTime; // step of every camera move: 0 before the first frame, then 1/60
extern GLuint basicProgram;
extern unsigned char *keyStates; // 1 while the character key is held
// 1 once the character key has been pressed since the last tick: a tap between two ticks still
// acts for one tick.
extern unsigned char *keyPressedSinceTick;
extern unsigned char *specialKeyStates; // 1 while the special key is held
extern FrameTimer *frameTimer;
extern Camera *camera;
extern Terrain *terrain;
extern Skybox *skybox;
extern int mouseDeltaX; // pixels the pointer travelled for the last turn of the camera
extern int mouseDeltaY;

// Uploads the scene and loads every program and texture; needs the GL context.
void initScene();
