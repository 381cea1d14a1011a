// The scene files that both the viewer reads and the generator writes: the heightmap, square,
// one unsigned byte a sample, rows in order, no header; and the terrain's texture.
#pragma once

constexpr int heightmapSize = 256;             // samples a side
constexpr float heightmapBytesPerUnit = 10.0f; // a sample of 10 is one world unit high
inline constexpr const char *heightmapFileName = "HeightMap.raw";
inline constexpr const char *terrainTextureName = "Terrain.png";
