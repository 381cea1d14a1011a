// The shipped Resources/Textures: that it is exactly what the generator makes, and that it has
// the properties the viewer's mesh and sky cube need to look seamless and lined up.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <glm/glm.hpp>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "generator_run.h"
#include "picture.h"
#include "platform/resource_paths.h"
#include "scene/heightmap_format.h"
#include "scene/sky_cube_faces.h"
#include "source_tree.h"
#include "temp_directory.h"

namespace {

std::string shippedTextures() {
    return sourceDirectory() + "/" + textureDirectory;
}

// The shipped picture of that name; a file that will not decode fails the test.
Picture readShippedPicture(const std::string &name) {
    const Picture picture = loadPicture(shippedTextures() + name);
    if (picture.width == 0) {
        ADD_FAILURE() << "cannot read " << shippedTextures() << name << " as a PNG picture";
    }
    return picture;
}

glm::vec3 colourAt(const Picture &picture, int column, int row) {
    const Rgba pixel = picture.at(column, row);
    return {pixel[0], pixel[1], pixel[2]};
}

std::vector<std::uint8_t> readHeightmap() {
    const std::string bytes = readFile(shippedTextures() + heightmapFileName);
    EXPECT_EQ(bytes.size(), std::size_t(heightmapSize * heightmapSize));
    return {bytes.begin(), bytes.end()};
}

int sampleAt(const std::vector<std::uint8_t> &heights, int x, int z) {
    return heights[std::size_t(z) * heightmapSize + x];
}

bool isPowerOfTwo(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}

TEST(ShippedTexturesTest, AreExactlyTheGeneratorsDefaultOutput) {
    TempDirectory folder;
    const CommandResult run = runGenerator("--output " + folder.path + "/out");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> generated = entryNames(folder.path + "/out");
    // Exactly the files the viewer reads.
    std::vector<std::string> expected = {heightmapFileName, terrainTextureName};
    for (const SkyCubeFace &face : skyCubeFaces) {
        expected.push_back(face.textureName);
    }
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(generated, expected);
    for (const std::string &name : expected) {
        const std::string shipped = readFile(shippedTextures() + name);
        EXPECT_FALSE(shipped.empty()) << name << " is missing from the source tree";
        EXPECT_TRUE(shipped == readFile(folder.path + "/out/" + name))
            << name << " differs from what the generator makes; regenerate and commit it";
    }
}

TEST(ShippedTexturesTest, HaveThePictureSizesTheLoaderNeeds) {
    const Picture terrain = readShippedPicture(terrainTextureName);
    EXPECT_GE(terrain.width, 1024);
    EXPECT_TRUE(isPowerOfTwo(terrain.width) && terrain.width == terrain.height);
    for (const SkyCubeFace &face : skyCubeFaces) {
        const Picture sky = readShippedPicture(face.textureName);
        EXPECT_GE(sky.width, 512) << face.textureName;
        EXPECT_TRUE(isPowerOfTwo(sky.width) && sky.width == sky.height) << face.textureName;
    }
}

TEST(ShippedHeightmapTest, UsesMostOfTheByteRange) {
    const std::vector<std::uint8_t> heights = readHeightmap();
    const auto [lowest, highest] = std::minmax_element(heights.begin(), heights.end());
    EXPECT_GE(*highest - *lowest, 0.8 * 255);
}

// The mesh joins sample row 255 to row 0 and column 255 to column 0: those steps must look
// like any other step between neighbours, or the terrain shows a wall at its far edges.
TEST(ShippedHeightmapTest, WrapsAroundAsSmoothlyAsItsInterior) {
    const std::vector<std::uint8_t> heights = readHeightmap();
    double interiorSum = 0.0;
    int interiorLargest = 0;
    double wrapSum = 0.0;
    int wrapLargest = 0;
    for (int i = 0; i < heightmapSize; ++i) {
        for (int k = 0; k + 1 < heightmapSize; ++k) {
            for (const int step :
                 {std::abs(sampleAt(heights, k + 1, i) - sampleAt(heights, k, i)),
                  std::abs(sampleAt(heights, i, k + 1) - sampleAt(heights, i, k))}) {
                interiorSum += step;
                interiorLargest = std::max(interiorLargest, step);
            }
        }
        for (const int step : {std::abs(sampleAt(heights, 0, i) - sampleAt(heights, 255, i)),
                               std::abs(sampleAt(heights, i, 0) - sampleAt(heights, i, 255))}) {
            wrapSum += step;
            wrapLargest = std::max(wrapLargest, step);
        }
    }
    const double interiorMean = interiorSum / (2.0 * heightmapSize * (heightmapSize - 1));
    const double wrapMean = wrapSum / (2.0 * heightmapSize);
    EXPECT_LE(wrapMean, 1.5 * interiorMean);
    EXPECT_LE(wrapLargest, interiorLargest);
}

// Grey (rock, snow) against clearly coloured (grass, sand); the baked shading scales all three
// channels alike, so the ratio survives it.
float saturation(const glm::vec3 &colour) {
    const float brightest = std::max({colour.r, colour.g, colour.b});
    const float darkest = std::min({colour.r, colour.g, colour.b});
    return brightest > 0.0f ? (brightest - darkest) / brightest : 0.0f;
}

// The colour the viewer puts at grid point (x, z): texture coordinate (x / 256, z / 256), with the
// loader's vertical flip, so GL row t is the file's row size - 1 - t. The point sits on a texel
// corner, which linear filtering blends from the four texels around it.
glm::vec3 colourAtGridPoint(const Picture &terrain, int x, int z) {
    const int size = terrain.width;
    const int column = x * size / heightmapSize;
    const int glRow = z * size / heightmapSize;
    glm::vec3 sum(0.0f);
    for (const int c : {column - 1, column}) {
        for (const int t : {glRow - 1, glRow}) {
            const int clampedT = std::clamp(t, 0, size - 1);
            sum += colourAt(terrain, std::clamp(c, 0, size - 1), size - 1 - clampedT);
        }
    }
    return sum / 4.0f;
}

TEST(ShippedTerrainTextureTest, LinesUpWithTheHeightmapAsTheViewerMapsIt) {
    const std::vector<std::uint8_t> heights = readHeightmap();
    const Picture terrain = readShippedPicture(terrainTextureName);
    std::vector<int> order(heights.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = int(i);
    }
    std::sort(order.begin(), order.end(), [&](int a, int b) { return heights[a] < heights[b]; });
    constexpr int checked = 12;
    for (int k = 0; k < checked; ++k) {
        const int lowest = order[k];
        const int highest = order[order.size() - 1 - k];
        const glm::vec3 low =
            colourAtGridPoint(terrain, lowest % heightmapSize, lowest / heightmapSize);
        const glm::vec3 high =
            colourAtGridPoint(terrain, highest % heightmapSize, highest / heightmapSize);
        EXPECT_GE(saturation(low), 0.25f) << "sample " << lowest << " (height "
                                          << int(heights[lowest]) << ") is not low-land coloured";
        EXPECT_LE(saturation(high), 0.2f) << "sample " << highest << " (height "
                                          << int(heights[highest]) << ") is not rock or snow";
    }
}

glm::vec3 corner(const SkyCubeCorner &c) {
    return {c.x, c.y, c.z};
}

// Corner a has texture coordinate (0, 0), b (0, 1), d (1, 0).
glm::vec3 cubePoint(const SkyCubeFace &face, glm::vec2 uv) {
    const glm::vec3 a = corner(face.a);
    return a + uv.x * (corner(face.d) - a) + uv.y * (corner(face.b) - a);
}

glm::vec2 uvOf(const SkyCubeFace &face, const glm::vec3 &point) {
    const glm::vec3 a = corner(face.a);
    return {glm::dot(point - a, corner(face.d) - a), glm::dot(point - a, corner(face.b) - a)};
}

bool contains(const SkyCubeFace &face, const glm::vec3 &point) {
    const glm::vec2 uv = uvOf(face, point);
    return glm::length(cubePoint(face, uv) - point) < 1e-4f && uv.x > -1e-4f && uv.x < 1.0001f &&
           uv.y > -1e-4f && uv.y < 1.0001f;
}

// The file's pixel that the viewer samples at (u, v): the loader's flip puts file row 0 at v = 1.
glm::vec3 sampledColour(const Picture &picture, glm::vec2 uv) {
    const int column = std::clamp(int(uv.x * picture.width), 0, picture.width - 1);
    const int row = std::clamp(int((1.0f - uv.y) * picture.height), 0, picture.height - 1);
    return colourAt(picture, column, row);
}

TEST(ShippedSkyFacesTest, MeetWithoutSeamsAsTheCubeSamplesThem) {
    std::array<Picture, 6> pictures;
    for (std::size_t f = 0; f < skyCubeFaces.size(); ++f) {
        pictures[f] = readShippedPicture(skyCubeFaces[f].textureName);
        ASSERT_GT(pictures[f].width, 0);
    }
    int edgesChecked = 0;
    for (std::size_t f = 0; f < skyCubeFaces.size(); ++f) {
        const int size = pictures[f].width;
        // The four borders in texture coordinates: along each, one coordinate is fixed.
        for (int border = 0; border < 4; ++border) {
            std::size_t neighbour = skyCubeFaces.size();
            double difference = 0.0;
            for (int i = 0; i < size; ++i) {
                const float along = (i + 0.5f) / size;
                const float fixed = border % 2 == 0 ? 0.0f : 1.0f;
                const glm::vec2 uv = border < 2 ? glm::vec2(fixed, along) : glm::vec2(along, fixed);
                const glm::vec3 point = cubePoint(skyCubeFaces[f], uv);
                for (std::size_t g = 0; g < skyCubeFaces.size(); ++g) {
                    if (g != f && contains(skyCubeFaces[g], point)) {
                        neighbour = g;
                    }
                }
                ASSERT_LT(neighbour, skyCubeFaces.size())
                    << skyCubeFaces[f].textureName << " border " << border;
                const glm::vec2 otherUv = uvOf(skyCubeFaces[neighbour], point);
                const glm::vec3 step =
                    sampledColour(pictures[f], uv) - sampledColour(pictures[neighbour], otherUv);
                difference += (std::abs(step.r) + std::abs(step.g) + std::abs(step.b)) / 3.0;
            }
            EXPECT_LE(difference / size, 2.0)
                << skyCubeFaces[f].textureName << " against " << skyCubeFaces[neighbour].textureName
                << ": mean step across the edge, in 1/255";
            ++edgesChecked;
        }
    }
    EXPECT_EQ(edgesChecked, 24);
}

} // namespace
