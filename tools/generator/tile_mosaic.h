// Several files as one map: every input named, each folder's rasters, mosaicked in memory as
// GDAL's buildvrt does, tiles in other coordinate systems reprojected to the first one's, and
// cut to a region when one is given, reading only the tiles it touches.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "map_region.h"
#include "raster_source.h"

// Every file the map reads through, kept open while it does. The members are closed in the
// reverse of their order, each before what it reads.
struct MapInputs {
    std::vector<RasterSource> tiles;               // as openRaster opened them
    std::vector<GDALDatasetUniquePtr> reprojected; // tiles in the first tile's coordinate system
    GDALDatasetUniquePtr mosaic;                   // the tiles used, as one raster
};

struct TileFiles {
    std::vector<std::string> paths; // each file given, and each raster of each folder, in order
    std::string name;               // the input the error concerns
    std::string error;              // a few words that follow `name`
};

// The files that make the map, as openMap finds them.
TileFiles tileFilesOf(const std::vector<std::string> &paths, const RawLayout &raw);

struct OpenedMap {
    MapInputs inputs;
    RasterSource source;              // what is read: one file or the mosaic, cut to the region
    std::string name;                 // the input as refusals name it
    std::vector<std::string> summary; // "Files:" and "Region:" lines
    std::string error; // a few words that follow `name`, or a whole line naming a file
};

// `noData`: the user's --nodata for every file, see declareVoids.
OpenedMap openMap(const std::vector<std::string> &paths, const RawLayout &raw,
                  const MapRegion &region, const std::optional<double> &noData);
