// The sky cube's buffer, its faces on screen and the texture state its draw leaves.
#include <string>

#include "scene/sky_cube_faces.h"
#include "scene/skybox.h"
#include "scene_gl_fixture.h"
#include "texturing/texture_manager.h"

namespace {

// One colour a face, in the order of skyCubeFaces.
const Rgb faceColours[6] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                            {255, 255, 0}, {255, 0, 255}, {0, 255, 255}};

// Faces as seen from the centre are mirrored: u grows to the left of the window for all six
// at the poses below, so a third of the way in from each side the texel differs.
Rgb dim(const Rgb &c) {
    // Halves each channel, so 255 becomes 127 and 0 stays 0.
    return {std::uint8_t(c[0] / 2), std::uint8_t(c[1] / 2), std::uint8_t(c[2] / 2)};
}
Rgb light(const Rgb &c) {
    // Halves each channel and adds 127, so red (255,0,0) becomes (254,127,127), distinct from both
    // the colour and its dim form (127,0,0).
    return {std::uint8_t(c[0] / 2 + 127), std::uint8_t(c[1] / 2 + 127),
            std::uint8_t(c[2] / 2 + 127)};
}

// Each face's quad a,b,c,d becomes the triangles a,b,c and c,d,a, and corner i carries
// texCoords[i]. Five floats per vertex, times 6 vertices, times 6 faces, gives 180 floats.
std::vector<float> expectedVertices() {
    const int cornerOrder[6] = {0, 1, 2, 2, 3, 0};
    const glm::vec2 texCoords[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    std::vector<float> vertices;
    for (const SkyCubeFace &face : skyCubeFaces) {
        const SkyCubeCorner corners[4] = {face.a, face.b, face.c, face.d};
        for (int corner : cornerOrder) {
            const SkyCubeCorner &p = corners[corner];
            const glm::vec2 &t = texCoords[corner];
            vertices.insert(vertices.end(), {p.x, p.y, p.z, t.x, t.y});
        }
    }
    return vertices;
}

class SkyboxGLTest : public SceneGlTest {
protected:
    void SetUp() override {
        SceneGlTest::SetUp();
        // build runs after the fixture's SetUp, so the Basic program is already current.
        skybox.build();
    }

    // Texels along u: dim, the face colour, light.
    void registerFaceTextures() {
        // Three texels by one: dim at u 1/6, the colour at 1/2, light at 5/6.
        for (std::size_t f = 0; f < skyCubeFaces.size(); ++f) {
            const Rgb &colour = faceColours[f];
            registerTexture(skyCubeFaces[f].textureName, 3, 1,
                            {dim(colour), colour, light(colour)});
        }
    }

    void drawAt(float pitch, float yaw) {
        glClear(GL_COLOR_BUFFER_BIT);
        // The position has no effect because the view has its translation removed; only pitch and
        // yaw turn the sky.
        uploadMatrix("viewMatrix", cameraView({50.0f, 60.0f, 70.0f}, pitch, yaw, true));
        skybox.draw(program);
    }

    Skybox skybox;
};

TEST_F(SkyboxGLTest, BufferHoldsTheThirtySixVerticesFaceByFace) {
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    ASSERT_NE(skybox.vertexBuffer, 0u);
    // The check relies on build leaving its vertex buffer bound.
    EXPECT_EQ(bound, GLint(skybox.vertexBuffer));

    GLint size = -1;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    // 720 bytes is 180 floats of 4 bytes each.
    ASSERT_EQ(size, 720);
    std::vector<float> stored(180);
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, 720, stored.data());

    // The first vertex is corner a of the first face, with uv (0,0).
    EXPECT_EQ(std::vector<float>(stored.begin(), stored.begin() + 5),
              (std::vector<float>{-0.5f, -0.5f, 0.5f, 0.0f, 0.0f}));
    // The third vertex is corner c, with uv (1,1).
    EXPECT_EQ(std::vector<float>(stored.begin() + 10, stored.begin() + 15),
              (std::vector<float>{0.5f, 0.5f, 0.5f, 1.0f, 1.0f}));
    // The last vertex repeats corner a of the last face, because each quad closes with c,d,a.
    EXPECT_EQ(std::vector<float>(stored.begin() + 175, stored.end()),
              (std::vector<float>{0.5f, -0.5f, 0.5f, 0.0f, 0.0f}));
    EXPECT_EQ(stored, expectedVertices());
}

struct Pose {
    const char *name;
    float pitch; // degrees
    float yaw;   // degrees
    int face;    // index into skyCubeFaces
};

class SkyboxFacesGLTest : public SkyboxGLTest, public ::testing::WithParamInterface<Pose> {};

TEST_P(SkyboxFacesGLTest, EyeSeesTheFaceItLooksAt) {
    const Pose &pose = GetParam();
    registerFaceTextures();
    const char *texture = skyCubeFaces[pose.face].textureName;
    const Rgb &colour = faceColours[pose.face];
    // The second frame samples with the parameters the first one left.
    for (int frame = 0; frame < 2; ++frame) {
        drawAt(pose.pitch, pose.yaw);
        const int centreX = testWindowWidth / 2;
        const int centreY = testWindowHeight / 2;
        EXPECT_TRUE(nearColour(readPixel(centreX, centreY), opaque(colour)))
            << texture << " not at the centre in frame " << frame;
        // 300 px left of the centre shows light, because u grows leftward as seen from inside.
        EXPECT_TRUE(nearColour(readPixel(centreX - 300, centreY), opaque(light(colour))))
            << texture << " not mirrored as seen from inside, frame " << frame;
        EXPECT_TRUE(nearColour(readPixel(centreX + 300, centreY), opaque(dim(colour))))
            << texture << " not mirrored as seen from inside, frame " << frame;
    }
}

// The name becomes each test's suffix. The four yaws at level pitch map to faces 1, 3, 0 and 2,
// and pitch ±90 maps to faces 4 and 5.
INSTANTIATE_TEST_SUITE_P(
    Poses, SkyboxFacesGLTest,
    ::testing::Values(Pose{"Yaw0", 0.0f, 0.0f, 1}, Pose{"Yaw90", 0.0f, 90.0f, 3},
                      Pose{"Yaw180", 0.0f, 180.0f, 0}, Pose{"Yaw270", 0.0f, 270.0f, 2},
                      Pose{"PitchUp", 90.0f, 0.0f, 4}, Pose{"PitchDown", -90.0f, 0.0f, 5}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SkyboxGLTest, DrawClampsEveryFaceAndMipmapsItsMinification) {
    registerFaceTextures();
    drawAt(0.0f, 0.0f);
    // Drawn twice, so the parameters checked below are the ones the draw itself sets.
    drawAt(0.0f, 0.0f);

    for (const SkyCubeFace &face : skyCubeFaces) {
        glBindTexture(GL_TEXTURE_2D, TextureManager::getInstance()->textures[face.textureName]);
        GLint wrapS = 0, wrapT = 0, minFilter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrapT);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        EXPECT_EQ(wrapS, GL_CLAMP_TO_EDGE) << face.textureName;
        EXPECT_EQ(wrapT, GL_CLAMP_TO_EDGE) << face.textureName;
        EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR) << face.textureName;
    }
    glBindTexture(GL_TEXTURE_2D, 0);
}

// A face's first frame samples with the filter its texture came with; the draw sets the sky's
// own afterwards. A checker of single texels, minified: the fixture's nearest filter shows pure
// squares, the sky's mipmapped filter their mix.
TEST_F(SkyboxGLTest, FirstFrameSamplesWithTheLoadersFilterAndLaterOnesWithTheSkys) {
    // 2048 single-texel squares per side are minified on screen, so each pixel covers many texels.
    constexpr int side = 2048;
    const Rgb red{255, 0, 0};
    const Rgb green{0, 255, 0};
    std::vector<Rgb> checker(std::size_t(side) * side);
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            checker[std::size_t(row) * side + column] = (row + column) % 2 == 0 ? red : green;
        }
    }
    for (const SkyCubeFace &face : skyCubeFaces) {
        registerTexture(face.textureName, side, side, checker);
    }
    const auto isPure = [&](const Rgba &pixel) {
        return nearColour(pixel, opaque(red)) || nearColour(pixel, opaque(green));
    };
    const auto isMixed = [](const Rgba &pixel) {
        // Pure squares have 0 or 255 in red and green, while a mipmapped mix of the two lies near
        // 127 in both, inside 60 to 195.
        return pixel[0] > 60 && pixel[0] < 195 && pixel[1] > 60 && pixel[1] < 195;
    };
    const int centreX = testWindowWidth / 2;
    const int centreY = testWindowHeight / 2;
    drawAt(0.0f, 0.0f);
    for (const int dx : {-100, 0, 100}) {
        EXPECT_TRUE(isPure(readPixel(centreX + dx, centreY)))
            << "first frame, " << dx << " px from the centre: not the texture's own filter";
    }
    drawAt(0.0f, 0.0f);
    for (const int dx : {-100, 0, 100}) {
        EXPECT_TRUE(isMixed(readPixel(centreX + dx, centreY)))
            << "second frame, " << dx << " px from the centre: not the sky's mipmapped filter";
    }
}

TEST_F(SkyboxGLTest, DrawUploadsIdentityModelAndReleasesItsState) {
    registerFaceTextures();
    // A model of twice the identity and GL_TEXTURE_2D turned on beforehand mean that identity and
    // a disabled texture afterwards can only come from the draw.
    uploadMatrix("modelMatrix", glm::mat4(2.0f));
    glEnable(GL_TEXTURE_2D);
    drawAt(0.0f, 0.0f);

    EXPECT_EQ(modelMatrixUniform(), glm::mat4(1.0f));
    expectDrawStateReleased();
    GLint bound = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    // After drawing, the sky's vertex buffer is still the bound array buffer.
    EXPECT_EQ(bound, GLint(skybox.vertexBuffer));
}

} // namespace
