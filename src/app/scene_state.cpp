#include "app/scene_state.h"

#include <cstdio>

#include "app/frame_timer.h"
#include "controls/camera.h"
#include "controls/input_handlers.h"
#include "platform/platform.h"
#include "scene/heightmap_format.h"
#include "scene/skybox.h"
#include "scene/terrain.h"
#include "shaders/shader_manager.h"
#include "texturing/texture_manager.h"

namespace {

// Runs before any other initialiser of the program: a closed stdout would otherwise hand its
// number to the heightmap file or the X connection, and the pose lines would go into it.
__attribute__((constructor(101))) void keepStandardStreamsTaken() {
    platform::keepStandardStreamsOpen();
}

// Other programs read the pose lines as they come, so the console is line-buffered even into a
// pipe. This runs before the terrain below can print its first message.
const bool consoleLineBuffered = std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ) == 0;

} // namespace

int windowWidth = startWindowWidth;
int windowHeight = startWindowHeight;
// The window centre, where initScene puts the pointer.
int pointerX = startWindowWidth / 2;
int pointerY = startWindowHeight / 2;
bool wireframe = false;
float deltaTime = 0.0f;
GLuint basicProgram = 0;
int mouseDeltaX = 0;
int mouseDeltaY = 0;

// Made in this order before main(); the terrain reads its heightmap here, before any window.
unsigned char *keyStates = new unsigned char[keyTableSize]();
unsigned char *keyPressedSinceTick = new unsigned char[keyTableSize]();
unsigned char *specialKeyStates = new unsigned char[keyTableSize]();
FrameTimer *frameTimer = new FrameTimer();
Camera *camera = new Camera();
Terrain *terrain = new Terrain(terrainTextureName, heightmapFileName, heightmapSize, heightmapSize);
Skybox *skybox = new Skybox();

void initScene() {
    glClearColor(skyClearColour[0], skyClearColour[1], skyClearColour[2], skyClearColour[3]);
    // Xwayland moves the pointer for a warp only while the pointer is hidden.
    glutSetCursor(GLUT_CURSOR_NONE);
    centrePointer();
    terrain->build();
    skybox->build();
    ShaderManager::getInstance()->loadShaders();
    TextureManager::getInstance()->loadTextures();
    basicProgram = ShaderManager::getInstance()->getProgram("Basic");
}
