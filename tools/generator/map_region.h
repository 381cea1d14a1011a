// A part of the map chosen by place: a box of longitude and latitude, or a square of ground around
// a point, both in WGS 84 degrees, placed on a raster in whatever coordinate system it uses and
// cut out of it, reading only that part.
#pragma once

#include <cpl_string.h>
#include <gdal_priv.h>
#include <string>
#include <vector>

constexpr double defaultRegionSizeKm = 20.0;

struct MapRegion {
    enum class Kind { whole, box, around };
    Kind kind = Kind::whole;
    double west = 0.0; // box, degrees
    double south = 0.0;
    double east = 0.0;
    double north = 0.0;
    double latitude = 0.0; // around, degrees
    double longitude = 0.0;
    double sizeKm = defaultRegionSizeKm; // side of the square around the point
};

// The region described as the command line gives it, for messages.
std::string regionText(const MapRegion &region);

// A box in a raster's own coordinates.
struct CrsBox {
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;

    bool overlaps(const CrsBox &other) const {
        return minX < other.maxX && other.minX < maxX && minY < other.maxY && other.minY < maxY;
    }
};

struct PlacedRegion {
    CrsBox box;
    std::string error; // a few words that follow the file's name; empty on success
};

// The region in the raster's coordinate system, wherever it lies; a raster without one is taken
// as degrees when its corners say so, as the ground's geometry does.
PlacedRegion placeRegion(GDALDataset &dataset, const MapRegion &region);

// The raster's extent in its own coordinates; false without a georeference.
bool extentOf(GDALDataset &dataset, CrsBox &extent);

// "west W, south S, east E, north N (degrees)" of a box in the raster's coordinates.
std::string degreesText(GDALDataset &dataset, const CrsBox &box);

struct RegionCut {
    GDALDatasetUniquePtr dataset;     // reads through the raster given: keep that open meanwhile
    std::vector<std::string> summary; // "Region: ..." lines
    std::string error;                // a few words that follow the file's name; empty on success
};

// The region of the raster's first band, north up, in the raster's coordinate system: its own
// samples, or where the region holds far more than the scene's square, their averages. Parts of
// the region beyond the data are nodata.
RegionCut cutRegion(GDALDataset &dataset, const MapRegion &region);

// GDAL's warp of `dataset` by gdalwarp's `arguments`, held in memory (they choose a VRT or MEM
// output); null when GDAL refuses them.
GDALDatasetUniquePtr warpInMemory(GDALDataset &dataset, const CPLStringList &arguments);
