// Bakes "Terrain.png": colours lit by the sun, since the viewer's shader has no normals. The
// picture is laid out for the viewer's mapping: u = x / 256 across, and the loader's vertical
// flip puts the file's top row at v = 1, the far edge z = 256 of the mesh.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "colour_table.h"
#include "height_field.h"
#include "rgb_image.h"
#include "scene/heightmap_format.h"
#include "sunlight.h"

constexpr int terrainTextureSize = 1024;

// What the user asks of an imported map's texture.
struct TextureOptions {
    std::string drapePath;       // empty: no image laid over the map
    std::string colourTablePath; // empty: the elevation colours
    SunPosition sun;
    bool shadeDrape = false; // the baked hillshade over the image too
    bool seaLevelGiven = false;
    double seaLevel = 0.0; // in the map's height unit; at or below it is sea
};

// What sets a texel's colour without a table: its height within the map's range, or its
// elevation when the heights are metres above sea level (green lowlands, snow on high ground).
enum class TextureColouring { relative, elevation };

// An imported map's colours, from its data alone.
struct MapColouring {
    TextureColouring colouring = TextureColouring::relative;
    // Heights up to this, in the source's unit, are the plinth a map stands on: one plain
    // colour, so the map's own ground stands out from it.
    float plinthLevel = -std::numeric_limits<float>::infinity();
    float lowest = 0.0f; // of the map's own heights
    float highest = 0.0f;
    bool seaLevelGiven = false;
    float seaLevel = 0.0f;
    SunPosition sun;
    ColourRamp table;                // empty: the elevation colours
    std::vector<std::uint8_t> drape; // RGBA a texel, rows from north; empty: none
    bool shadeDrape = false;
};

// `source` covers the heightmap's area at any resolution; `scale` is the map that took the
// heightmap's samples to bytes. Texel (column, row) shows the surface at mesh point
// x = (column + 0.5) * 256 / size, z = 256 - (row + 0.5) * 256 / size.
// The generated landscape: colours by relative height and slope with a little detail noise.
RgbImage bakeTerrainTexture(const HeightField &source, const HeightScale &scale,
                            std::uint64_t seed);

// An imported map, lit as a GIS hillshade lights it (Horn's gradient) at the map's own vertical
// exaggeration; flat ground keeps its colour.
RgbImage bakeMapTexture(const HeightField &source, const HeightScale &scale,
                        const MapColouring &colouring);
