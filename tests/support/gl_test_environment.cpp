/*
 * Creates the hidden GLUT window and current GL context that every GL test in the binary uses,
 * turns pending GL error flags into names, and reads pixels back. SetUp has to succeed before any
 * test makes a GL call. After each test, GlErrorCheck drains the flags with takeGlErrors, but only
 * if a window exists. TearDown destroys the window.
 */
#include "gl_test_environment.h"

#include "platform/gl.h"

#include <cstdlib>
#include <cstring>

namespace {

const char *glErrorName(GLenum error) {
    switch (error) {
    case GL_INVALID_ENUM:
        return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
        return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
        return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
        return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY:
        return "GL_OUT_OF_MEMORY";
    case GL_STACK_UNDERFLOW:
        return "GL_STACK_UNDERFLOW";
    case GL_STACK_OVERFLOW:
        return "GL_STACK_OVERFLOW";
    default:
        // Unknown codes get nullptr, and takeGlErrors then names them by number.
        return nullptr;
    }
}

} // namespace

void GlTestEnvironment::SetUp() {
    if (std::getenv("DISPLAY") == nullptr) {
        // GTEST_FAIL returns from SetUp and leaves window at 0, so TearDown and GlErrorCheck make
        // no GL calls.
        GTEST_FAIL() << "GL tests need an X display: run them under xvfb-run";
    }
    // glutInit may rewrite argc and argv, so they are writable locals, with argv ending in
    // nullptr.
    int argc = 1;
    char name[] = "gl-test";
    char *argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(testWindowWidth, testWindowHeight);
    window = glutCreateWindow("gl-test");
    // glewInit needs a current context, and glutCreateWindow has just made one current.
    ASSERT_EQ(glewInit(), static_cast<GLenum>(GLEW_OK));
    // GLUT refuses to process events for a window without a display callback.
    glutDisplayFunc([] {});
    glutHideWindow();
    pumpWindowEvents();
    glViewport(0, 0, testWindowWidth, testWindowHeight);
    glReadBuffer(GL_BACK);
}

void GlTestEnvironment::TearDown() {
    // A window of 0 means SetUp stopped before the window was made.
    if (window != 0) {
        glutDestroyWindow(window);
        glutExit();
    }
}

void GlErrorCheck::OnTestEnd(const ::testing::TestInfo &) {
    if (environment.window == 0) {
        return; // no context to ask
    }
    const std::vector<std::string> errors = takeGlErrors();
    if (!errors.empty()) {
        std::string names;
        for (const std::string &name : errors) {
            names += (names.empty() ? "" : ", ") + name;
        }
        ADD_FAILURE() << "the test left GL errors behind: " << names;
    }
}

std::vector<std::string> takeGlErrors() {
    std::vector<std::string> names;
    // Each call clears one flag; a context has at most one per kind of error.
    for (int flag = 0; flag < 8; ++flag) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR) {
            break;
        }
        const char *name = glErrorName(error);
        names.push_back(name != nullptr ? name : "GL error " + std::to_string(error));
    }
    return names;
}

Rgba readPixel(int x, int y) {
    Rgba pixel{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

void pumpWindowEvents() {
    // A fixed five passes, each handling the events pending at that moment, rather than waiting
    // for a particular event.
    for (int i = 0; i < 5; ++i) {
        glutMainLoopEvent();
    }
}
