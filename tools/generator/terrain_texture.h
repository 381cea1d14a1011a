// Bakes "Terrain.png": colours by height and slope, lit by the sun, since the viewer's shader
// has no normals. The picture is laid out for the viewer's mapping: u = x / 256 across, and the
// loader's vertical flip puts the file's top row at v = 1, the far edge z = 256 of the mesh.
#pragma once

#include <cstdint>
#include <limits>

#include "height_field.h"
#include "rgb_image.h"
#include "scene/heightmap_format.h"

constexpr int terrainTextureSize = 1024;

// What sets a texel's colour: its height within the heightmap's range, or its elevation when the
// heights are metres above sea level (green lowlands, snow only on high ground, water below 0 m).
enum class TextureColouring { relative, elevation };

struct TextureStyle {
    TextureColouring colouring = TextureColouring::relative;
    // Heights up to this, in the source's unit, are the plinth a map stands on: one plain
    // colour, so the map's own ground stands out from it.
    float plinthLevel = -std::numeric_limits<float>::infinity();
};

// `source` covers the heightmap's area at any resolution; `scale` is the map that took the
// heightmap's samples to bytes. Texel (column, row) shows the surface at mesh point
// x = (column + 0.5) * 256 / size, z = 256 - (row + 0.5) * 256 / size.
RgbImage bakeTerrainTexture(const HeightField &source, const HeightScale &scale,
                            const TextureStyle &style, std::uint64_t seed);
