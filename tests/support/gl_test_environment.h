// One hidden GLUT window with a current GL context for a whole test binary. Mesa's software
// renderer keeps the back buffer after a swap, so tests read frames back from GL_BACK.
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "picture.h"

constexpr int testWindowWidth = 800;
constexpr int testWindowHeight = 600;

class GlTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    // Gives the window and its context back, so that leak checks see only the tests' own leaks.
    void TearDown() override;

    int window = 0;
};

// Fails a GL test that leaves a GL error behind, naming it: a test that provokes one on purpose
// takes it with takeGlErrors() and asserts on it.
class GlErrorCheck : public ::testing::EmptyTestEventListener {
public:
    explicit GlErrorCheck(const GlTestEnvironment &environment) : environment(environment) {}
    void OnTestEnd(const ::testing::TestInfo &test) override;

private:
    const GlTestEnvironment &environment;
};

// The names of the GL errors recorded since the last call ("GL_INVALID_ENUM", ...), which
// clears them.
std::vector<std::string> takeGlErrors();

// The pixel at (x, y) of the back buffer, origin at the bottom left as GL counts.
Rgba readPixel(int x, int y);

// Lets GLUT process pending window events (map, reshape) without entering the main loop.
void pumpWindowEvents();
