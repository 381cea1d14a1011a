// Turns a user's elevation model into the scene's heights: read through GDAL at the resolution
// the scene needs, voids filled, north up, ground proportions kept, centred on a plinth, and
// scaled to the heightmap's 0-255 range. Nothing is written here, so a refused input leaves
// every output untouched.
#pragma once

#include <string>
#include <vector>

#include "drape_image.h"
#include "height_field.h"
#include "map_region.h"

enum class RawSampleType { uint8, uint16, int16, float32 };

int rawSampleBytes(RawSampleType type);
const char *rawSampleTypeName(RawSampleType type); // as the command line spells it

// What the refusal of an unreadable file says would be taken.
constexpr const char *acceptedInputs =
    "taken are GeoTIFF, SRTM .hgt, ESRI ASCII grid, greyscale PNG and every other raster GDAL "
    "reads, or raw samples with --raw-size";

struct RawLayout {
    int width = 0; // 0: not raw, GDAL recognises the file
    int height = 0;
    bool bigEndian = false;
    RawSampleType type = RawSampleType::uint16;
};

struct ImportSettings {
    RawLayout raw;
    double verticalExaggeration = 0.0; // 0: by the default rule
    MapRegion region;
};

// Without a chosen exaggeration the heights are exaggerated by the square root of the ground's
// longer side over this many metres, at least 1x; where the relief would not fit the 0-255
// range, less, down to what fills it, or true scale on a map standing smaller, down to this
// share of the square's side.
constexpr double defaultExaggerationSpan = 2000.0;
constexpr int defaultShrinkLimit = 8; // the map's side at least 1/8 of the square's

// Sides of the smallest map taken, in samples.
constexpr int minimumImportSize = 32;
// Samples a side of the square the scene is built from (the terrain texture's resolution).
constexpr int importSquareSize = 1024;

struct ImportedHeights {
    HeightField field;                 // the scene's square, plinth included
    HeightScale scale{0, 0};           // from the field's heights to heightmap bytes
    bool metres = false;               // the heights are metres above sea level
    float plinthLevel = 0.0f;          // heights up to this are the plinth, not the map
    std::vector<std::string> summary;  // "Name: value" lines for the user
    std::vector<std::string> warnings; // what looks wrong in the data, one line each
    std::string error;                 // one line naming the file and the fault; empty on success
    float lowest = 0.0f;               // of the map's own heights, in the field's unit
    float highest = 0.0f;
    TextureGround ground; // where the terrain texture's texels lie on the map's ground
};

// `paths`: files and folders of rasters, mosaicked into one map.
ImportedHeights importHeightmap(const std::vector<std::string> &paths,
                                const ImportSettings &settings);
