// The six sky faces: one sky, computed per view direction, sampled for each face through the
// cube's own corner table and the loader's vertical flip, so neighbouring faces meet without a
// seam. Below the horizon the sky turns into distant hazy ground.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>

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
