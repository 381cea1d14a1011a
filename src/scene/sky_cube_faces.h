// The sky cube's faces in drawing order. The viewer draws its cube from these corners and the
// generator paints each face image through them, so the sky shows no seam where faces meet.
#pragma once

#include <array>

struct SkyCubeCorner {
    float x;
    float y;
    float z;
};

// Texture coordinates: a (0, 0), b (0, 1), c (1, 1), d (1, 0). Seen from the centre, the
// triangles a b c and c d a run counter-clockwise.
struct SkyCubeFace {
    const char *textureName;
    SkyCubeCorner a;
    SkyCubeCorner b;
    SkyCubeCorner c;
    SkyCubeCorner d;
};

// clang-format off
inline constexpr std::array<SkyCubeFace, 6> skyCubeFaces{{
    {"Front.png",  {-0.5f, -0.5f,  0.5f}, {-0.5f,  0.5f,  0.5f}, { 0.5f,  0.5f,  0.5f}, { 0.5f, -0.5f,  0.5f}},
    {"Back.png",   { 0.5f, -0.5f, -0.5f}, { 0.5f,  0.5f, -0.5f}, {-0.5f,  0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f}},
    {"Left.png",   { 0.5f, -0.5f,  0.5f}, { 0.5f,  0.5f,  0.5f}, { 0.5f,  0.5f, -0.5f}, { 0.5f, -0.5f, -0.5f}},
    {"Right.png",  {-0.5f, -0.5f, -0.5f}, {-0.5f,  0.5f, -0.5f}, {-0.5f,  0.5f,  0.5f}, {-0.5f, -0.5f,  0.5f}},
    {"Top.png",    { 0.5f,  0.5f, -0.5f}, { 0.5f,  0.5f,  0.5f}, {-0.5f,  0.5f,  0.5f}, {-0.5f,  0.5f, -0.5f}},
    {"Bottom.png", { 0.5f, -0.5f,  0.5f}, { 0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f,  0.5f}},
}};
// clang-format on
