// The real viewer started on spoiled resource files: each fault prints its own line, the viewer
// keeps ticking and Escape still ends it with status 0. Pictures are compared only where the
// fault makes the expected picture certain (the shipped one, or a flat heightmap).
#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "scene/heightmap_format.h"
#include "scene/sky_cube_faces.h"
#include "source_tree.h"
#include "viewer_session.h"

#include <X11/keysym.h>

namespace {

namespace fs = std::filesystem;

// Paths are relative to the viewer's working directory, which the spoil functions change before
// each start.
const std::string shaders = "Resources/Shaders/";
const std::string textures = "Resources/Textures/";
const std::string heightMap = textures + "HeightMap.raw";
// These strings must equal the viewer's printed lines exactly, because they are compared whole
// with occurrences().
const std::string unableToLoad = "Unable to Load HeightMap";
const std::string failedToGetData = "Failed to get Data from HeightMap";
const std::string notFound = "ERROR: Texture not found: ";
// The terrain texture plus one texture per sky cube face, used to check that a spoiled file is the
// only one reported.
const std::vector<std::string> textureNames = [] {
    std::vector<std::string> names{terrainTextureName};
    for (const SkyCubeFace &face : skyCubeFaces) {
        names.push_back(face.textureName);
    }
    return names;
}();

// The number of poses each watch expects; fewer means the viewer stopped ticking.
constexpr int ticksWatched = 8;

bool isPoseLine(const std::string &line) {
    // rfind(prefix, 0) == 0 is a prefix test: it looks for the prefix only at position 0.
    return line.rfind("CamPos : ", 0) == 0 || line.rfind("CamRot : ", 0) == 0;
}

// What the viewer printed before its first pose: start-up messages only.
std::vector<std::string> linesBeforeFirstPose(const ViewerSession &session) {
    // When no pose has been printed yet, find_if returns end() and every line counts as a start-up
    // line.
    const std::vector<std::string> &lines = session.viewer->lines;
    const auto firstPose = std::find_if(lines.begin(), lines.end(), isPoseLine);
    return {lines.begin(), firstPose};
}

int occurrences(const std::vector<std::string> &lines, const std::string &line) {
    return int(std::count(lines.begin(), lines.end(), line));
}

// The lines printed over the next ticks, through the last of their poses.
std::vector<std::string> linesOverTicks(ViewerSession &session, int ticks) {
    // Only lines added after this point are returned; lines read during earlier checks are left
    // out.
    const std::size_t first = session.viewer->lines.size();
    int tick = 0;
    // Stops early when nextPose fails, so a stalled viewer yields fewer poses rather than a hang.
    while (tick < ticks && session.nextPose()) {
        ++tick;
    }
    const std::vector<std::string> &lines = session.viewer->lines;
    // std::min keeps the start inside the vector if it holds fewer lines than were counted before.
    return {lines.begin() + long(std::min(first, lines.size())), lines.end()};
}

// Only CamPos lines are counted, so each tick counts once even though it prints a CamRot line as
// well.
int poseCount(const std::vector<std::string> &lines) {
    return int(std::count_if(lines.begin(), lines.end(), [](const std::string &line) {
        return line.rfind("CamPos : ", 0) == 0;
    }));
}

void expectRunsOnAndQuitsCleanly(ViewerSession &session) {
    const std::vector<std::string> watched = linesOverTicks(session, ticksWatched);
    EXPECT_EQ(poseCount(watched), ticksWatched) << "the viewer stopped ticking";
    EXPECT_EQ(session.quit(), 0);
}

// A few ticks in, once the picture holds still: frames at the start pose presented in full.
Picture startPosePicture(ViewerSession &session) {
    // Three ticks in, the camera has had time to settle at the start pose before the picture is
    // taken.
    EXPECT_EQ(poseCount(linesOverTicks(session, 3)), 3) << "the viewer stopped ticking";
    return session.waitForSteadyPicture();
}

// The picture at the start pose with the resources spoiled first; empty when the run failed.
Picture pictureWith(const std::function<void()> &spoil) {
    // spoil runs after the session is constructed and before it starts, the same order the tests
    // use.
    ViewerSession session;
    spoil();
    const std::string failure = session.startAndAnswerNo();
    EXPECT_EQ(failure, "") << "while taking a reference picture";
    // An empty Picture marks a failed reference run; the failing expectation above already reports
    // it.
    if (!failure.empty()) {
        return {};
    }
    const Picture shot = startPosePicture(session);
    EXPECT_EQ(session.quit(), 0);
    return shot;
}

// Taken once per test binary: every comparison of a run uses the same references.
const Picture &shippedPicture() {
    // A function-local static is built on the first call only, so every test in the binary
    // compares against the same shot.
    static const Picture shot = pictureWith([] {});
    return shot;
}

const Picture &flatPicture() {
    static const Picture shot =
        pictureWith([] { writeFile(heightMap, std::string(256 * 256, '\0')); });
    return shot;
}

struct UnloadableHeightMapCase {
    const char *name;
    void (*spoil)();
};

// Test names come from the name generator; this keeps the listing free of byte dumps.
void PrintTo(const UnloadableHeightMapCase &c, std::ostream *out) {
    *out << c.name;
}

class ViewerUnloadableHeightMapTest : public ::testing::TestWithParam<UnloadableHeightMapCase> {};

// A FIFO would block the read before main, deaf to everything: it counts as missing.
TEST_P(ViewerUnloadableHeightMapTest, IsReportedBeforeTheQuestionAndTheGroundIsFlat) {
    // The reference run is a whole session of its own, taken before this test's session is
    // constructed.
    const Picture &flat = flatPicture();
    ViewerSession session;
    GetParam().spoil();
    // start() without answering: the question box is still up when the printed lines are read.
    ASSERT_EQ(session.start(), "");
    // The heightmap is read before main runs, so its line is in the pipe while the box is shown.
    session.viewer->readPrinted();
    ASSERT_FALSE(session.viewer->lines.empty()) << "nothing printed before the question box";
    EXPECT_EQ(session.viewer->lines.front(), unableToLoad);
    ASSERT_EQ(session.answer(XK_n), "") << "the window must open all the same";
    // Exactly once: the heightmap is not read a second time after the answer, and the second
    // message never follows the first.
    EXPECT_EQ(occurrences(linesBeforeFirstPose(session), unableToLoad), 1);
    EXPECT_EQ(occurrences(linesBeforeFirstPose(session), failedToGetData), 0);
    EXPECT_LT(fractionDiffering(startPosePicture(session), flat, sameMachineTolerance),
              samePictureBound);
    expectRunsOnAndQuitsCleanly(session);
}

void makeFifo(const std::string &path) {
    fs::remove(path);
    // An ASSERT inside a void helper returns only from makeFifo; the calling test continues.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ViewerUnloadableHeightMapTest,
    ::testing::Values(UnloadableHeightMapCase{"Missing", [] { fs::remove(heightMap); }},
                      UnloadableHeightMapCase{"Fifo", [] { makeFifo(heightMap); }}),
    [](const auto &info) { return std::string(info.param.name); });

// shipped and flat mean the picture must match that reference; notShipped means it must differ
// from the shipped picture by more than otherPictureBound.
enum class ExpectedPicture { shipped, flat, notShipped };

struct HeightMapCase {
    const char *name;
    void (*spoil)();
    const char *message; // the one heightmap line printed, or empty
    ExpectedPicture picture;
};

std::string shippedHeightMap() {
    // Read from the source tree, so the bytes are the shipped ones even after the working copy has
    // been spoiled.
    return readFile(sourceDirectory() + "/Resources/Textures/HeightMap.raw");
}

class ViewerBadFileHeightMapTest : public ::testing::TestWithParam<HeightMapCase> {};

TEST_P(ViewerBadFileHeightMapTest, PrintsOnlyItsOwnLineAndDrawsWhatTheFileHolds) {
    const HeightMapCase &c = GetParam();
    // notShipped is compared against the shipped picture too, but with the opposite bound.
    const Picture &reference =
        c.picture == ExpectedPicture::flat ? flatPicture() : shippedPicture();
    ViewerSession session;
    c.spoil();
    ASSERT_EQ(session.startAndAnswerNo(), "");
    const std::vector<std::string> startup = linesBeforeFirstPose(session);
    const std::string message = c.message;
    EXPECT_EQ(occurrences(startup, unableToLoad), 0);
    // The second message appears once, and only for the case that names it; no case here may print
    // unableToLoad.
    EXPECT_EQ(occurrences(startup, failedToGetData), message == failedToGetData ? 1 : 0);
    const double differing =
        fractionDiffering(startPosePicture(session), reference, sameMachineTolerance);
    if (c.picture == ExpectedPicture::notShipped) {
        EXPECT_GT(differing, otherPictureBound);
    } else {
        EXPECT_LT(differing, samePictureBound);
    }
    expectRunsOnAndQuitsCleanly(session);
}

// Short keeps 100 bytes, which prints nothing yet changes the ground. Long appends 1000 bytes of
// 0xff after the shipped data, which prints nothing and leaves the picture as shipped. A directory
// in the file's place prints the data message and the ground is flat.
INSTANTIATE_TEST_SUITE_P(
    Files, ViewerBadFileHeightMapTest,
    ::testing::Values(
        HeightMapCase{"Short", [] { writeFile(heightMap, shippedHeightMap().substr(0, 100)); }, "",
                      ExpectedPicture::notShipped},
        HeightMapCase{"Long",
                      [] { writeFile(heightMap, shippedHeightMap() + std::string(1000, '\xff')); },
                      "", ExpectedPicture::shipped},
        HeightMapCase{"Directory",
                      [] {
                          fs::remove(heightMap);
                          makeDirectories(heightMap);
                      },
                      "Failed to get Data from HeightMap", ExpectedPicture::flat}),
    [](const auto &info) { return std::string(info.param.name); });

struct ShaderPairCase {
    const char *name;
    const char *fragmentSource;
    const char *header; // the message printed for the pair
    // Must not be printed; empty where the driver decides (a lone vertex stage may link).
    const char *absentHeader;
};

// Basic.vs writes `out vec2 fragmentTexCoord`.
const char *const syntaxError = "#version 330\nvoid main() { this is not glsl }\n";
// Basic.vs writes fragmentTexCoord as vec2, so this vec3 input compiles on its own and fails only
// when the two stages are linked.
const char *const varyingOfAnotherType = "#version 330\n"
                                         "in vec3 fragmentTexCoord;\n"
                                         "out vec4 fragmentColour;\n"
                                         "void main() { fragmentColour = vec4(fragmentTexCoord, "
                                         "1.0); }\n";

class ViewerBadFileShaderPairTest : public ::testing::TestWithParam<ShaderPairCase> {};

TEST_P(ViewerBadFileShaderPairTest, PrintsTheHeaderThenTheDriversLog) {
    const ShaderPairCase &c = GetParam();
    ViewerSession session;
    // Only the fragment stage is replaced; Basic.vs stays as shipped, so the failure belongs to
    // the Basic pair.
    writeFile(shaders + "Basic.fs", std::string(c.fragmentSource));
    ASSERT_EQ(session.startAndAnswerNo(), "");
    const std::vector<std::string> startup = linesBeforeFirstPose(session);
    const auto header = std::find(startup.begin(), startup.end(), c.header);
    ASSERT_NE(header, startup.end()) << "no line \"" << c.header << "\" before the first pose";
    EXPECT_EQ(occurrences(startup, c.header), 1);
    // An empty absentHeader skips this check.
    if (*c.absentHeader != '\0') {
        EXPECT_EQ(occurrences(startup, c.absentHeader), 0);
    }
    // The header must be followed by a non-empty line; only that first line of the driver's log is
    // checked.
    ASSERT_NE(header + 1, startup.end()) << "the driver's log is missing";
    EXPECT_FALSE(header[1].empty()) << "the driver's log is missing";
    expectRunsOnAndQuitsCleanly(session);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ViewerBadFileShaderPairTest,
    ::testing::Values(ShaderPairCase{"SyntaxError", syntaxError, "Shader Compile Error:", ""},
                      ShaderPairCase{"VaryingOfAnotherType", varyingOfAnotherType,
                                     "Shader Program Link Error:", "Shader Compile Error:"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ViewerBadFileTest, LoneStageAndSubdirectoryAreReportedAndBasicStillDraws) {
    const Picture &shipped = shippedPicture();
    ViewerSession session;
    // A readable vertex stage with no fragment partner: the missing Orphan.fs is reported,
    // Orphan.vs itself is not.
    fs::copy_file(shaders + "Basic.vs", shaders + "Orphan.vs");
    // A directory named like a fragment stage: its unreadable path and its missing Extra.vs
    // partner each give one line.
    makeDirectories(shaders + "Extra.fs");
    ASSERT_EQ(session.startAndAnswerNo(), "");
    const std::vector<std::string> startup = linesBeforeFirstPose(session);
    for (const char *path : {"Resources/Shaders/Extra.vs", "Resources/Shaders/Extra.fs",
                             "Resources/Shaders/Orphan.fs"}) {
        EXPECT_EQ(occurrences(startup, std::string("Cannot read shader source: ") + path), 1)
            << path;
    }
    EXPECT_EQ(occurrences(startup, "Cannot read shader source: Resources/Shaders/Orphan.vs"), 0);
    // The Basic pair is untouched, so the picture still matches the shipped one.
    EXPECT_LT(fractionDiffering(startPosePicture(session), shipped, sameMachineTolerance),
              samePictureBound);
    expectRunsOnAndQuitsCleanly(session);
}

TEST(ViewerBadFileTest, EmptyShaderFolderPrintsNothingAndRunsOn) {
    ViewerSession session;
    fs::remove_all(shaders);
    makeDirectories(shaders);
    ASSERT_EQ(session.startAndAnswerNo(), "");
    // With no shader files at all, not a single line is printed before the first pose.
    EXPECT_EQ(linesBeforeFirstPose(session), std::vector<std::string>{});
    // Program 0 leaves the fixed-function pipeline with identity matrices: the sky cube lands
    // untransformed, its half-unit corners on the middle half of the window, in one flat colour;
    // the terrain's vertices lie beyond the near and far planes.
    const Picture shot = startPosePicture(session);
    ASSERT_EQ(shot.width, 800);
    ASSERT_EQ(shot.height, 600);
    // The square spans x 200–600 and y 150–450 of the 800 × 600 window. The checked bands stop 10
    // px short of those edges, so the rasterised border is never sampled; tolerance 0 requires the
    // exact clear colour.
    EXPECT_EQ(shot.fractionNear(skyClearPixel, {0, 0, 800, 140}, 0), 1.0);
    EXPECT_EQ(shot.fractionNear(skyClearPixel, {0, 460, 800, 600}, 0), 1.0);
    EXPECT_EQ(shot.fractionNear(skyClearPixel, {0, 0, 190, 600}, 0), 1.0);
    EXPECT_EQ(shot.fractionNear(skyClearPixel, {610, 0, 800, 600}, 0), 1.0);
    const Rgba middle = shot.at(400, 300);
    EXPECT_FALSE(nearColour(middle, skyClearPixel, sameMachineTolerance));
    // Inside the square, 10 px in from each edge, every pixel must equal the middle pixel exactly:
    // one flat colour.
    EXPECT_EQ(shot.fractionNear(middle, {210, 160, 590, 440}, 0), 1.0);
    expectRunsOnAndQuitsCleanly(session);
}

// missing removes the file, empty writes zero bytes, garbage writes text, truncated keeps the
// first half, and fifo replaces the file with a FIFO.
enum class Spoil { missing, empty, garbage, truncated, fifo };

struct TextureCase {
    const char *name;
    const char *file;
    Spoil spoil;
};

void spoilTexture(const std::string &path, Spoil spoil) {
    switch (spoil) {
    case Spoil::missing:
        fs::remove(path);
        break;
    case Spoil::empty:
        writeFile(path, std::string());
        break;
    case Spoil::garbage:
        writeFile(path, std::string("this is not a picture\n"));
        break;
    case Spoil::truncated:
        // The signature and header survive; the image data stops half-way.
        writeFile(path, readFile(path).substr(0, fs::file_size(path) / 2));
        break;
    case Spoil::fifo:
        makeFifo(path);
        break;
    }
}

class ViewerBadFileTextureTest : public ::testing::TestWithParam<TextureCase> {};

TEST_P(ViewerBadFileTextureTest, EveryFrameReportsTheTextureAndNoOther) {
    const TextureCase &c = GetParam();
    ViewerSession session;
    spoilTexture(textures + c.file, c.spoil);
    ASSERT_EQ(session.startAndAnswerNo(), "");
    const std::vector<std::string> watched = linesOverTicks(session, ticksWatched);
    ASSERT_EQ(poseCount(watched), ticksWatched) << "the viewer stopped ticking";
    // At least once per watched tick, since the texture is reported every frame rather than once.
    EXPECT_GE(occurrences(watched, notFound + c.file), ticksWatched);
    for (const std::string &name : textureNames) {
        if (name != c.file) {
            EXPECT_EQ(occurrences(watched, notFound + name), 0) << name;
        }
    }
    EXPECT_EQ(session.quit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ViewerBadFileTextureTest,
    ::testing::Values(TextureCase{"MissingTerrain", "Terrain.png", Spoil::missing},
                      TextureCase{"EmptyTerrain", "Terrain.png", Spoil::empty},
                      TextureCase{"GarbageTerrain", "Terrain.png", Spoil::garbage},
                      TextureCase{"MissingTop", "Top.png", Spoil::missing},
                      TextureCase{"EmptyTop", "Top.png", Spoil::empty},
                      TextureCase{"TruncatedTop", "Top.png", Spoil::truncated},
                      TextureCase{"FifoTerrain", "Terrain.png", Spoil::fifo}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ViewerBadFileTest, NoResourcesAtAllRunsOnReportingEveryTextureEachFrame) {
    ViewerSession session;
    // Without a heightmap, shaders or textures, the heightmap line comes first, exactly once, and
    // then every texture is reported on every tick.
    fs::remove_all("Resources");
    ASSERT_EQ(session.start(), "");
    session.viewer->readPrinted();
    ASSERT_FALSE(session.viewer->lines.empty()) << "nothing printed before the question box";
    EXPECT_EQ(session.viewer->lines.front(), unableToLoad);
    ASSERT_EQ(session.answer(XK_n), "");
    EXPECT_EQ(occurrences(session.viewer->lines, unableToLoad), 1);
    const std::vector<std::string> watched = linesOverTicks(session, ticksWatched);
    ASSERT_EQ(poseCount(watched), ticksWatched) << "the viewer stopped ticking";
    for (const std::string &name : textureNames) {
        EXPECT_GE(occurrences(watched, notFound + name), ticksWatched) << name;
    }
    EXPECT_EQ(session.quit(), 0);
}

} // namespace
