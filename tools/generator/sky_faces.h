// The six sky faces: one sky, computed per view direction, sampled for each face through the
// cube's own corner table and the loader's vertical flip, so neighbouring faces meet without a
// seam. Below the horizon the sky turns into distant hazy ground.
#pragma once

#include <array>
#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "rgb_image.h"
#include "scene/sky_cube_faces.h"

constexpr int skyFaceSize = 512;

// The cube point that the viewer shows at texture coordinate (u, v) of the face.
glm::vec3 facePoint(const SkyCubeFace &face, float u, float v);

// Colour, 0 to 1 a channel as the file stores it, seen along a unit direction (world axes, y up).
glm::vec3 skyColour(const glm::vec3 &direction, std::uint64_t seed);

// Pixel (column, row) of the file shows texture coordinate ((column + 0.5) / size,
// 1 - (row + 0.5) / size), since the loader flips the file's rows.
RgbImage renderSkyFace(const SkyCubeFace &face, std::uint64_t seed);

// SHA-256 of each face file the default seed makes, in skyCubeFaces' order (the shipped
// Resources/Textures faces). A face file found with its digest is that face, whoever wrote it,
// so an import need not render it again.
constexpr std::array<const char *, 6> defaultSeedFaceDigests{
    "d40d9b95f7eb427947f8a8fb332287726f02508bd0f30a7f47e37ed4fa090ca0",
    "a1e56f0ab42a9e76f1e46c7741fdd5bd7294478512b3a60cea029970f9906f67",
    "522a5d945992033ebe176eeb8cb54fdfdde09c0bb47b4b9ccf507a6485645827",
    "86553709e984efeb1f8492ad410bc018e59021e66a64eaacf56ccb80110bdef1",
    "f225016b7cc14d20d0548512f4934b19b1e7912a47ecce995ed4c52038257903",
    "0cf07c3e6621c1916753f6365ae7a3401c8af8e2f7dc1a8f393fafbfe8d0eef2"};

std::string sha256Hex(const std::vector<unsigned char> &bytes);

// The default seed's face `index` (of skyCubeFaces) as found in one of `folders`, checked by
// its digest; empty when no folder holds it intact.
std::vector<unsigned char> findDefaultSkyFace(int index, const std::vector<std::string> &folders);
