// The viewer's entry: one window, the full-screen question, the scene, then GLUT's loop.
#include "platform/gl.h"

#include "app/frame_rendering.h"
#include "app/full_screen_question.h"
#include "app/gl_requirement.h"
#include "app/scene_state.h"
#include "app/window_placement.h"
#include "controls/input_handlers.h"
#include "platform/platform.h"

int main(int argc, char **argv) {
    platform::keepFreedMemoryForReuse();
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(windowWidth, windowHeight);
    const int screenHeight = glutGet(GLUT_SCREEN_HEIGHT);
    const int screenWidth = glutGet(GLUT_SCREEN_WIDTH);
    const int x = centredOrigin(screenWidth, windowWidth);
    const int y = centredOrigin(screenHeight, windowHeight);
    glutInitWindowPosition(x, y);
    glutCreateWindow("Terrain");
    if (!initialiseGl()) {
        return 1;
    }
    const platform::NativeWindow window = platform::currentGlWindow();
    platform::placeClientArea(window, x, y);
    // Only an explicit No keeps the window; a box that could not be shown means full screen.
    if (platform::askYesNo(fullScreenQuestion, fullScreenCaption, window) != platform::Answer::no) {
        platform::prepareFullScreen(window);
        glutFullScreen();
    }
    initScene();

    glutDisplayFunc(onDisplay);
    glutReshapeFunc(onReshape);
    glutIdleFunc(onIdle);
    glutKeyboardFunc(onKeyDown);
    glutKeyboardUpFunc(onKeyUp);
    glutSpecialFunc(onSpecialKeyDown);
    glutSpecialUpFunc(onSpecialKeyUp);
    glutPassiveMotionFunc(onPassiveMotion);
    glutMainLoop();
    return 0;
}
