// An image laid over the map: any raster GDAL reads as a picture (RGB, RGBA, palette or grey),
// warped by GDAL onto the map's ground at the terrain texture's resolution.
#pragma once

#include <array>
#include <cstdint>
#include <gdal_priv.h>
#include <string>
#include <vector>

#include "input_checks.h"

// Where the terrain texture's texels lie on the map's ground. Rows count from the north here,
// the order of the texture's surface grid; the picture file stores them the other way up.
struct TextureGround {
    std::string crs;                                         // WKT; empty: the map has none
    bool georeferenced = false;                              // else: the map's own pixel space
    std::array<double, 6> texelTransform{0, 1, 0, 0, 0, -1}; // GDAL's geotransform of the texels
    std::array<double, 4> mapExtent{0, 0, 0, 0};             // west, south, east, north of the map
};

struct DrapeImage {
    std::vector<std::uint8_t> rgba; // a texel's colour and coverage, four bytes, rows from north
    double mapShare = 0.0;          // of the map's texels the image covers, 0 to 1
    std::string error;              // one line naming the image; empty on success
};

struct OpenedDrape {
    GDALDatasetUniquePtr image;
    std::vector<FileState> files; // every file the image reads, checked before it was opened
    std::string error;            // a few words that follow the image's name; empty on success
};

// Opens the image as an elevation model is opened: each file it names checked first.
OpenedDrape openDrape(const std::string &path);

// An image without georeference is taken to cover the map's extent exactly.
DrapeImage warpDrape(const std::string &path, const TextureGround &ground, int side);
