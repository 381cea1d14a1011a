// The terrain's buffers and its draw, against a real GL.
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <string>

#include "console_capture.h"
#include "scene/terrain.h"
#include "scene_gl_fixture.h"
#include "temp_directory.h"

namespace {

// Neighbouring samples differ by 5 along x and by 11 along z, so a swapped or shifted lookup shows
// up. For example, (17, 200) gives 85 + 2200 = 2285, and masking to the low byte leaves 237.
std::uint8_t patternSample(int x, int z) {
    return std::uint8_t((x * 5 + z * 11) & 0xFF);
}

// Writes the heightmap (pattern, or every sample at flatSample) and loads a terrain from it.
std::unique_ptr<Terrain> loadTerrain(int width, int depth, int flatSample = -1) {
    // Rows of z are written one after another, so byte z * width + x holds sample (x, z). A
    // flatSample from 0 to 255 replaces the pattern in every byte.
    std::string bytes;
    for (int z = 0; z < depth; ++z) {
        for (int x = 0; x < width; ++x) {
            bytes.push_back(char(flatSample < 0 ? patternSample(x, z) : flatSample));
        }
    }
    // The file goes under Resources/Textures while the terrain is given only the bare name, so the
    // terrain must look in that folder. The mesh test's "Missing" case shows that a file elsewhere
    // is not found.
    writeFile("Resources/Textures/HeightMap.raw", bytes);
    return std::make_unique<Terrain>("Terrain.png", "HeightMap.raw", width, depth);
}

// Starts at -1, which no buffer name can equal, so a query that writes nothing cannot pass for a
// bound buffer.
GLint boundBuffer(GLenum binding) {
    GLint buffer = -1;
    glGetIntegerv(binding, &buffer);
    return buffer;
}

// Binds the buffer to the target as a side effect, so any check of the current bindings has to
// come before this call.
GLint bufferSize(GLenum target, GLuint buffer) {
    glBindBuffer(target, buffer);
    GLint size = -1;
    glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
    return size;
}

// Reads element n from byte offset n * sizeof(Element); for a vec3 at n = 3 * 257 + 256 = 1027,
// that is offset 12324. It also rebinds the target, as bufferSize does.
template <typename Element> Element bufferElement(GLenum target, GLuint buffer, std::size_t n) {
    glBindBuffer(target, buffer);
    Element element{};
    glGetBufferSubData(target, GLintptr(n * sizeof(Element)), sizeof(Element), &element);
    return element;
}

class TerrainBuildGLTest : public ::testing::Test {
protected:
    TempDirectory directory;
};

// build is expected to finish with the texture-coordinate array and the index buffer still bound.
// The picture test checks the same bindings after a draw.
TEST_F(TerrainBuildGLTest, LeavesTexCoordAndIndexBuffersBound) {
    std::unique_ptr<Terrain> terrain = loadTerrain(256, 256);
    terrain->build();

    EXPECT_NE(terrain->positionBuffer, 0u);
    EXPECT_NE(terrain->texCoordBuffer, 0u);
    EXPECT_NE(terrain->indexBuffer, 0u);
    EXPECT_NE(terrain->positionBuffer, terrain->texCoordBuffer);
    EXPECT_EQ(boundBuffer(GL_ARRAY_BUFFER_BINDING), GLint(terrain->texCoordBuffer));
    EXPECT_EQ(boundBuffer(GL_ELEMENT_ARRAY_BUFFER_BINDING), GLint(terrain->indexBuffer));
}

TEST_F(TerrainBuildGLTest, UploadsTightlyPackedArrays) {
    std::unique_ptr<Terrain> terrain = loadTerrain(256, 256);
    terrain->build();

    // 256 cells a side give 257 x 257 vertices. Positions take 12 bytes each (three floats),
    // texture coordinates 8 (two floats), and each cell has 6 four-byte indices, with no padding
    // anywhere.
    EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, terrain->positionBuffer), 257 * 257 * 12);
    EXPECT_EQ(bufferSize(GL_ARRAY_BUFFER, terrain->texCoordBuffer), 257 * 257 * 8);
    EXPECT_EQ(bufferSize(GL_ELEMENT_ARRAY_BUFFER, terrain->indexBuffer), 6 * 256 * 256 * 4);

    // Vertex (256, 3) wraps to sample column 0 of row 3; (128, 64) is a quarter up the texture.
    EXPECT_EQ(bufferElement<glm::vec3>(GL_ARRAY_BUFFER, terrain->positionBuffer, 3 * 257 + 256),
              glm::vec3(256.0f, float(patternSample(0, 3)) / 10.0f, 3.0f));
    // Element 200 * 257 + 17 = 51417 is vertex (17, 200); its sample is 237, so its height is
    // 23.7.
    EXPECT_EQ(bufferElement<glm::vec3>(GL_ARRAY_BUFFER, terrain->positionBuffer, 200 * 257 + 17),
              glm::vec3(17.0f, float(patternSample(17, 200)) / 10.0f, 200.0f));
    // 128 / 256 = 0.5 across and 64 / 256 = 0.25 up, so u follows x and v follows z.
    EXPECT_EQ(bufferElement<glm::vec2>(GL_ARRAY_BUFFER, terrain->texCoordBuffer, 64 * 257 + 128),
              glm::vec2(0.5f, 0.25f));
    // The last cell's first vertex is (255, 255), entry 65790. The final index is 258 past it, the
    // diagonal corner (256, 256).
    const std::uint32_t lastCell = 255 * 257 + 255;
    EXPECT_EQ(bufferElement<std::uint32_t>(GL_ELEMENT_ARRAY_BUFFER, terrain->indexBuffer,
                                           6 * 256 * 256 - 1),
              lastCell + 258);
    // The second index of the first triangle is 257, vertex (0, 1): one row of 257 vertices
    // further on.
    EXPECT_EQ(bufferElement<std::uint32_t>(GL_ELEMENT_ARRAY_BUFFER, terrain->indexBuffer, 1), 257u);
}

TEST_F(TerrainBuildGLTest, DestructionDeletesTheBuffers) {
    std::unique_ptr<Terrain> terrain = loadTerrain(8, 8);
    terrain->build();
    // The names are copied out because the terrain, and its members, are gone after reset.
    const GLuint buffers[] = {terrain->positionBuffer, terrain->texCoordBuffer,
                              terrain->indexBuffer};
    terrain.reset();
    for (GLuint buffer : buffers) {
        EXPECT_EQ(glIsBuffer(buffer), GL_FALSE) << "buffer " << buffer << " still exists";
    }
}

// Quadrant colours of the terrain texture, texels from v = 0: u and v below or above 0.5.
const Rgb lowULowV{255, 0, 0};
const Rgb highULowV{0, 255, 0};
const Rgb lowUHighV{0, 0, 255};
const Rgb highUHighV{255, 255, 0};

// A 16 x 16 terrain, flat at sample 100 (height 10), seen straight down from 20 units above
// its centre: world x runs to the right of the window and world -z up it.
class TerrainPictureGLTest : public SceneGlTest {
protected:
    void SetUp() override {
        SceneGlTest::SetUp();
        // A 2 x 2 texture puts one texel in each quadrant, so each quarter of the terrain shows
        // one flat colour that a probe can check.
        registerTexture("Terrain.png", 2, 2, {lowULowV, highULowV, lowUHighV, highUHighV});
        // Sample 100 everywhere keeps every vertex at height 10, the height used for the projected
        // corners below.
        terrain = loadTerrain(size, size, 100);
        terrain->build();
        // The camera sits at height 30, 20 units above the flat surface at height 10, looking
        // straight down.
        view = cameraView({0.0f, 30.0f, 0.0f}, -90.0f, 0.0f, false);
        uploadMatrix("viewMatrix", view);
        // Where the corners at world (-8, 10, -8) and (8, 10, 8) must land.
        const glm::vec4 viewport(0.0f, 0.0f, float(testWindowWidth), float(testWindowHeight));
        // glm::project gives window coordinates with the origin at the bottom left. Since world -z
        // runs up the window, corner (-8, -8) lands at the upper left and (8, 8) at the lower
        // right.
        const glm::vec3 upperLeft = glm::project(glm::vec3(-8, 10, -8), view, projection, viewport);
        const glm::vec3 lowerRight = glm::project(glm::vec3(8, 10, 8), view, projection, viewport);
        // Truncation to int can move an edge by under a pixel; the edge probes keep 4 pixels of
        // margin for this.
        left = int(upperLeft.x);
        top = int(upperLeft.y);
        right = int(lowerRight.x);
        bottom = int(lowerRight.y);
    }

    void drawTerrain() {
        // A draw that prints anything fails the test.
        const std::string console = captureConsole([&] { terrain->draw(program); });
        EXPECT_EQ(console, "");
    }

    static constexpr int size = 16;
    TempDirectory directory;
    std::unique_ptr<Terrain> terrain;
    glm::mat4 view{1.0f};
    int left = 0, top = 0, right = 0, bottom = 0; // window pixels, origin bottom left
};

TEST_F(TerrainPictureGLTest, FilledTerrainShowsItsTextureCentredOnTheOrigin) {
    // At least 40 pixels across and up keeps the ±4 and ±10 pixel probes on the intended side of
    // each edge and off the middle lines.
    ASSERT_LT(left + 40, right);
    ASSERT_LT(bottom + 40, top);
    drawTerrain();

    const int midX = (left + right) / 2;
    const int midY = (top + bottom) / 2;
    // The terrain is centred on the origin under a camera above the origin, so its centre must
    // land on the window centre, within a pixel of rounding.
    EXPECT_NEAR(midX, testWindowWidth / 2, 1);
    EXPECT_NEAR(midY, testWindowHeight / 2, 1);
    struct Probe {
        int x, y;
        Rgba colour;
    };
    // Moving a quarter of the span from the middle lands in the centre of each quadrant, well away
    // from the colour boundaries.
    const int quarterX = (right - left) / 4;
    const int quarterY = (top - bottom) / 4;
    // Upper window rows are low world z and so low v; left columns are low x and so low u. The
    // upper-left probe therefore expects lowULowV.
    const Probe probes[] = {
        {midX - quarterX, midY + quarterY, opaque(lowULowV)},
        {midX + quarterX, midY + quarterY, opaque(highULowV)},
        {midX - quarterX, midY - quarterY, opaque(lowUHighV)},
        {midX + quarterX, midY - quarterY, opaque(highUHighV)},
        // Just inside and just outside each edge.
        {left + 4, midY + 10, opaque(lowULowV)},
        {left - 4, midY + 10, skyClearPixel},
        {right - 4, midY - 10, opaque(highUHighV)},
        {right + 4, midY - 10, skyClearPixel},
        {midX + 10, top - 4, opaque(highULowV)},
        {midX + 10, top + 4, skyClearPixel},
        {midX - 10, bottom + 4, opaque(lowUHighV)},
        {midX - 10, bottom - 4, skyClearPixel},
        {20, 20, skyClearPixel},
    };
    for (const Probe &probe : probes) {
        // A tolerance of 3 per channel allows for small rounding in filtering and blending.
        const Rgba seen = readPixel(probe.x, probe.y);
        EXPECT_TRUE(nearColour(seen, probe.colour, 3))
            << "pixel (" << probe.x << ", " << probe.y << ") is " << int(seen[0]) << ","
            << int(seen[1]) << "," << int(seen[2]);
    }
    expectDrawStateReleased();
    // Drawing leaves the same two buffers bound as build does.
    EXPECT_EQ(boundBuffer(GL_ARRAY_BUFFER_BINDING), GLint(terrain->texCoordBuffer));
    EXPECT_EQ(boundBuffer(GL_ELEMENT_ARRAY_BUFFER_BINDING), GLint(terrain->indexBuffer));
}

TEST_F(TerrainPictureGLTest, WireframeLeavesTheClearColourBetweenTheEdges) {
    // The polygon mode is put back to fill straight after the draw, so later drawing in the same
    // context is unaffected.
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    drawTerrain();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    // The box is inset 10 pixels from each side, so the outer outline of the mesh falls outside
    // it.
    const int boxX = left + 10;
    const int boxY = bottom + 10;
    const int boxWidth = right - left - 20;
    const int boxHeight = top - bottom - 20;
    ASSERT_GT(boxWidth, 100);
    ASSERT_GT(boxHeight, 100);
    std::vector<Rgba> pixels(std::size_t(boxWidth) * std::size_t(boxHeight));
    // With an alignment of 1, rows arrive with no padding, matching the packed layout of the
    // vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(boxX, boxY, boxWidth, boxHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::size_t clear = 0;
    for (const Rgba &pixel : pixels) {
        clear += nearColour(pixel, skyClearPixel, 3) ? 1 : 0;
    }
    // Each cell is (right - left) / 16 pixels wide, about 27 pixels, and its lines cover roughly a
    // tenth of it. A share near 1 means no lines were drawn; a share far below 0.7 means the cells
    // were filled.
    const double clearShare = double(clear) / double(pixels.size());
    // Three edges a cell of about 27 pixels square cover some tenth of it.
    EXPECT_GT(clearShare, 0.7);
    EXPECT_LT(clearShare, 0.97) << "no edges drawn";
}

// The model matrix centres the mesh, halving each side as an integer.
struct CentringCase {
    int width;
    int depth;
    float shiftX;
    float shiftZ;
};

class TerrainCentringGLTest : public SceneGlTest,
                              public ::testing::WithParamInterface<CentringCase> {
protected:
    TempDirectory directory;
};

// The model matrix is first set to all zeros, so the uniform read back afterwards can only equal a
// translation if draw wrote it.
TEST_P(TerrainCentringGLTest, ModelMatrixTranslatesByMinusHalfTheGrid) {
    const CentringCase &grid = GetParam();
    std::unique_ptr<Terrain> terrain = loadTerrain(grid.width, grid.depth);
    terrain->build();
    uploadMatrix("modelMatrix", glm::mat4(0.0f));
    // Console output is not checked here; only the uniform is.
    captureConsole([&] { terrain->draw(program); });

    // The shift is minus half of each side, halved as an integer: 255 gives -127 and 17 gives -8.
    EXPECT_EQ(modelMatrixUniform(),
              glm::translate(glm::mat4(1.0f), glm::vec3(grid.shiftX, 0.0f, grid.shiftZ)));
}

INSTANTIATE_TEST_SUITE_P(Grids, TerrainCentringGLTest,
                         ::testing::Values(CentringCase{256, 256, -128.0f, -128.0f},
                                           CentringCase{16, 16, -8.0f, -8.0f},
                                           CentringCase{255, 17, -127.0f, -8.0f}),
                         [](const auto &info) {
                             // Names each case after its grid, for example "255x17".
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.depth);
                         });

} // namespace
