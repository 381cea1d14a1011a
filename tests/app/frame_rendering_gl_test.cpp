// The frame and the reshape handler against a real GL context.
#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/frame_rendering.h"
#include "app/scene_state.h"
#include "controls/camera.h"
#include "controls/input_handlers.h"
#include "gl_program_fixture.h"
#include "gl_test_environment.h"
#include "gl_texture_fixture.h"
#include "platform/platform.h"
#include "scene/sky_cube_faces.h"
#include "scene/skybox.h"
#include "scene/terrain.h"
#include "scene_state_reset.h"
#include "temp_directory.h"
#include "texturing/texture_manager.h"

namespace {

// Receives the matrices the frame uploads and discards every fragment, so only the clear colour
// shows.
constexpr const char *uniformProbeVertex = R"(#version 330
layout(location = 0) in vec3 position;
uniform mat4 modelMatrix;
uniform mat4 viewMatrix;
uniform mat4 projectionMatrix;
void main() { gl_Position = projectionMatrix * viewMatrix * modelMatrix * vec4(position, 1.0); }
)";
constexpr const char *uniformProbeFragment = R"(#version 330
void main() { discard; }
)";

glm::mat4 uniformMatrix(GLuint program, const char *name) {
    glm::mat4 matrix(0.0f);
    glGetUniformfv(program, glGetUniformLocation(program, name), &matrix[0][0]);
    return matrix;
}

class FrameRenderingGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        sceneTerrain = terrain;
        terrain = new Terrain("Terrain.png", "HeightMap.raw", 1, 1);
        terrain->build();
        skybox->build();
        glClearColor(skyClearColour[0], skyClearColour[1], skyClearColour[2], skyClearColour[3]);
        resetSceneState();
        windowWidth = testWindowWidth;
        windowHeight = testWindowHeight;
        basicProgram = buildTestProgram(uniformProbeVertex, uniformProbeFragment);
    }
    void TearDown() override {
        glDeleteProgram(basicProgram);
        delete terrain;
        terrain = sceneTerrain;
    }
    Terrain *sceneTerrain = nullptr;
    TempDirectory folder;
};

TEST_F(FrameRenderingGLTest, ClearsToTheSkyColourAndSetsTheFixedStep) {
    onDisplay();
    EXPECT_EQ(readPixel(400, 300), skyClearPixel);
    EXPECT_EQ(readPixel(0, 0), skyClearPixel);
    EXPECT_EQ(deltaTime, 1.0f / 60.0f);
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0) << "no program stays current after a frame";
}

TEST_F(FrameRenderingGLTest, UploadsTheProjectionWith45TakenInRadians) {
    onDisplay();
    const glm::mat4 projection = uniformMatrix(basicProgram, "projectionMatrix");
    const float near = 0.1f;
    const float far = 10000.0f;
    const float halfAngleTangent = std::tan(22.5f);
    const float aspect = 800.0f / 600.0f;
    glm::mat4 expected(0.0f);
    expected[0][0] = 1.0f / (aspect * halfAngleTangent);
    expected[1][1] = 1.0f / halfAngleTangent;
    expected[2][2] = -(far + near) / (far - near);
    expected[2][3] = -1.0f;
    expected[3][2] = -2.0f * far * near / (far - near);
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            EXPECT_NEAR(projection[column][row], expected[column][row], 1e-5f)
                << "column " << column << " row " << row;
        }
    }
}

TEST_F(FrameRenderingGLTest, TheTerrainGetsTheFullViewAfterTheSkyGotItsRotation) {
    camera->position = glm::vec3(5.0f, 6.0f, 7.0f);
    onDisplay();
    // The last upload of the frame wins: the full view, translation included.
    const glm::mat4 view = uniformMatrix(basicProgram, "viewMatrix");
    EXPECT_EQ(view, camera->viewMatrix);
    const glm::mat4 skyView = withoutTranslation(view);
    EXPECT_EQ(skyView[3], glm::vec4(0, 0, 0, 1));
    EXPECT_EQ(glm::mat3(skyView), glm::mat3(view));
}

TEST_F(FrameRenderingGLTest, WireframeNeverOutlivesTheFrame) {
    wireframe = true;
    onDisplay();
    GLint modes[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_FILL);
}

TEST_F(FrameRenderingGLTest, ReshapeOfHeightZeroGivesAOnePixelViewport) {
    camera->position = glm::vec3(0.0f);
    onReshape(640, 0);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 1);
    EXPECT_EQ(windowWidth, 640);
    EXPECT_EQ(windowHeight, 1);
    EXPECT_EQ(camera->position, Camera::startPosition) << "every reshape resets the pose";
    // Row 0 of the hidden test window lies above the screen here, so the server stops the warp
    // short of it: travel counts from where the pointer really is.
    const std::optional<platform::PointerPosition> seen = platform::queryPointer();
    ASSERT_TRUE(seen);
    EXPECT_EQ(pointerX, 320) << "the pointer's travel counts from the new centre";
    EXPECT_EQ(pointerX, seen->x);
    EXPECT_EQ(pointerY, seen->y);
    EXPECT_TRUE(std::isfinite(frameProjection(windowWidth, windowHeight)[0][0]));
    onReshape(testWindowWidth, testWindowHeight);
}

TEST_F(FrameRenderingGLTest, ReshapeChangesTheNextFramesAspect) {
    onReshape(400, 400);
    onDisplay();
    const glm::mat4 projection = uniformMatrix(basicProgram, "projectionMatrix");
    EXPECT_NEAR(projection[0][0], projection[1][1], 1e-6f);
    onReshape(testWindowWidth, testWindowHeight);
}

const Rgb wallColour{255, 0, 0};
const Rgb farColour{0, 255, 0};
const Rgb skyFaceColour{255, 255, 255};

// A 16 x 16 terrain, flat at 0 but for a wall 15 high along rows 4 and 5, textured red up to
// v = 0.5 and green beyond. The eye, 10 units up and 16 before the wall, looks along +z over
// it: the green ground behind the wall is drawn after the wall (rows come in order of z), so
// only depth can keep it hidden.
class FrameDepthGLTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string heights(size * size, '\0');
        std::fill_n(heights.begin() + 4 * size, 2 * size, char(150));
        writeFile("Resources/Textures/HeightMap.raw", heights);
        sceneTerrain = terrain;
        terrain = new Terrain("Terrain.png", "HeightMap.raw", size, size);
        terrain->build();
        skybox->build();
        resetSceneState();
        windowWidth = testWindowWidth;
        windowHeight = testWindowHeight;
        basicProgram = buildShippedBasicProgram();
        // One texel wide: red at v = 0, green beyond v = 0.5.
        fileTestTexture("Terrain.png", 1, 2, {wallColour, farColour});
        for (const SkyCubeFace &face : skyCubeFaces) {
            fileTestTexture(face.textureName, 1, 1, {skyFaceColour});
        }
        camera->position = eye;
        camera->rotation = glm::vec3(0.0f, 180.0f, 0.0f);
    }
    void TearDown() override {
        for (auto &[name, texture] : TextureManager::getInstance()->textures) {
            glDeleteTextures(1, &texture);
        }
        TextureManager::getInstance()->textures.clear();
        glDeleteProgram(basicProgram);
        delete terrain;
        terrain = sceneTerrain;
    }

    // Window pixel of a world point, origin at the bottom left.
    glm::ivec2 pixelOf(const glm::vec3 &world) const {
        Camera eyeCamera = *camera;
        const glm::vec3 window = glm::project(
            world, eyeCamera.getViewMatrix(), frameProjection(windowWidth, windowHeight),
            glm::vec4(0.0f, 0.0f, float(windowWidth), float(windowHeight)));
        return {int(window.x), int(window.y)};
    }

    static std::vector<float> depthBuffer() {
        std::vector<float> depths(std::size_t(testWindowWidth) * testWindowHeight);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, testWindowWidth, testWindowHeight, GL_DEPTH_COMPONENT, GL_FLOAT,
                     depths.data());
        return depths;
    }

    static constexpr int size = 16;
    const glm::vec3 eye{0.0f, 10.0f, -20.0f}; // the wall spans world z -5 to -2
    const glm::vec3 skyAboveWall{0.0f, 18.0f, 0.0f};
    TempDirectory folder;
    Terrain *sceneTerrain = nullptr;
};

TEST_F(FrameDepthGLTest, GroundBehindTheWallStaysHidden) {
    onDisplay();
    // World z = 4 is grid row 12, green; the wall stands between it and the eye.
    const glm::ivec2 behindWall = pixelOf({0.0f, 0.0f, 4.0f});
    const glm::ivec2 aboveWall = pixelOf(skyAboveWall);
    ASSERT_GT(behindWall.y, 0);
    ASSERT_LT(aboveWall.y, testWindowHeight);
    ASSERT_GT(aboveWall.y, behindWall.y);
    for (int dx = -30; dx <= 30; ++dx) {
        const Rgba seen = readPixel(behindWall.x + dx, behindWall.y);
        EXPECT_TRUE(nearColour(seen, {255, 0, 0, 255}, 3))
            << "ground behind the wall shows at x " << behindWall.x + dx;
    }
    EXPECT_TRUE(nearColour(readPixel(aboveWall.x, aboveWall.y), {255, 255, 255, 255}, 3))
        << "the sky shows above the wall";
}

// Lines hide only where they cross, so wireframe is checked through the depth it writes.
TEST_F(FrameDepthGLTest, OnlyTheTerrainWritesDepthAndTheTestIsOffAfterTheFrame) {
    const glm::ivec2 sky = pixelOf(skyAboveWall);
    ASSERT_TRUE(sky.x >= 0 && sky.x < testWindowWidth && sky.y >= 0 && sky.y < testWindowHeight);
    struct Mode {
        bool wireframe;
        long leastDepthWritten; // pixels: lines cover a small part of what the surfaces cover
    };
    for (const Mode mode : {Mode{false, testWindowWidth * testWindowHeight / 4}, Mode{true, 500}}) {
        wireframe = mode.wireframe;
        onDisplay();
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
        const std::vector<float> depths = depthBuffer();
        EXPECT_EQ(depths[std::size_t(sky.y) * testWindowWidth + std::size_t(sky.x)], 1.0f)
            << "the sky wrote depth, wireframe " << wireframe;
        const long written = long(
            std::count_if(depths.begin(), depths.end(), [](float depth) { return depth < 1.0f; }));
        EXPECT_GT(written, mode.leastDepthWritten) << "wireframe " << wireframe;
    }
}

} // namespace
