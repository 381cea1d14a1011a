// Turns a user's elevation model into the scene's heights: read through GDAL at the resolution
// the scene needs, voids filled, north up, ground proportions kept, centred on a plinth, and
// scaled to the heightmap's 0-255 range. Nothing is written here, so a refused input leaves
// every output untouched.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "drape_image.h"
#include "height_field.h"
#include "map_region.h"
#include "raw_layout.h"

struct ImportSettings {
    RawLayout raw;
    double verticalExaggeration = 0.0; // 0: by the default rule
    bool declaresNoData = false;       // --nodata: samples of `noData` are voids
    double noData = 0.0;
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

// `paths`: files and folders of rasters, mosaicked into one map. Long work reports its progress
// to `progress`.
ImportedHeights importHeightmap(const std::vector<std::string> &paths,
                                const ImportSettings &settings, std::ostream &progress);
