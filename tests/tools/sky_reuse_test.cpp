// An import takes the default seed's sky faces from disk instead of rendering them again, but
// only faces whose bytes are exactly the ones that seed makes.
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "elevation_raster.h"
#include "generator_run.h"
#include "sky_faces.h"
#include "source_tree.h"
#include "temp_directory.h"

namespace {

std::string shippedFace(const SkyCubeFace &face) {
    return readFile(sourceDirectory() + "/Resources/Textures/" + face.textureName);
}

// The shipped faces are what the default seed makes (default_resources_test checks that), so
// their digests are the ones the importer trusts.
TEST(SkyReuseTest, KnowsTheDigestsOfTheDefaultSeedsFaces) {
    for (std::size_t i = 0; i < skyCubeFaces.size(); ++i) {
        const std::string bytes = shippedFace(skyCubeFaces[i]);
        EXPECT_EQ(sha256Hex({bytes.begin(), bytes.end()}), defaultSeedFaceDigests[i])
            << skyCubeFaces[i].textureName;
    }
}

class SkyReuseImportTest : public ::testing::Test {
protected:
    SkyReuseImportTest() {
        writeRaster(
            "model.tif", "GTiff",
            projected(makeRaster(64, 64, [](int column, int row) { return column + row; }), 50.0));
        // The output folder already holds a scene: all faces intact but one, which was changed.
        for (const SkyCubeFace &face : skyCubeFaces) {
            writeFile(std::string("out/") + face.textureName, shippedFace(face));
        }
        writeFile("out/Top.png", shippedFace(skyCubeFaces[4]) + "tampered");
    }

    TempDirectory folder;
};

TEST_F(SkyReuseImportTest, TakesIntactFacesOfTheDefaultSeedAndRendersTheRest) {
    const CommandResult run = runGenerator("--import model.tif --output out");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Sky faces: 6 of 512x512, 5 already made"), std::string::npos)
        << run.output;
    for (const SkyCubeFace &face : skyCubeFaces) {
        EXPECT_TRUE(readFile(std::string("out/") + face.textureName) == shippedFace(face))
            << face.textureName;
    }
}

TEST_F(SkyReuseImportTest, RendersTheFacesOfAnotherSeed) {
    const CommandResult run = runGenerator("--import model.tif --output out --seed 8");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("already made"), std::string::npos) << run.output;
    // The clouds differ; the ground below the horizon, in Bottom.png, is the same for all seeds.
    for (const SkyCubeFace &face : skyCubeFaces) {
        if (face.a.y < 0.0f && face.b.y < 0.0f && face.c.y < 0.0f) {
            continue;
        }
        EXPECT_TRUE(readFile(std::string("out/") + face.textureName) != shippedFace(face))
            << face.textureName;
    }
}

} // namespace
