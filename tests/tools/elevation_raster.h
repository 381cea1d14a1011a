// Elevation models for the importer's tests, written with GDAL's own drivers, and what the
// importer made of them read back: the heightmap's bytes and the terrain texture's colours.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <gdal_priv.h>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "scene/heightmap_format.h"

struct Raster {
    int width = 64;
    int height = 64;
    GDALDataType type = GDT_Float32;
    std::vector<double> values; // row-major, in the order the file stores its rows
    bool hasNoData = false;
    double noData = 0.0;
    bool georeferenced = false;
    std::array<double, 6> geoTransform{0, 1, 0, 0, 0, -1};
    int epsg = 0;       // 0: no coordinate system
    std::string unit;   // of the heights, as GDAL reports it; empty: none stated
    double scale = 1.0; // the band's, from its samples to heights
    double offset = 0.0;
};

// A raster whose sample at (column, row) is `height(column, row)`.
Raster makeRaster(int width, int height, const std::function<double(int, int)> &heightAt);

// Georeferenced in UTM zone 32 north, `pixel` metres square, first row north.
Raster projected(Raster raster, double pixel);
// In degrees of latitude and longitude around `latitude`, first row north.
Raster geographic(Raster raster, double pixelDegrees, double latitude);

// Int16 heights `heightAt(longitude, latitude)` in `cells` + 1 samples a side over `degrees` from
// the north-west corner, the outermost ones centred on the edges as SRTM lays out its tiles,
// which share them with their neighbours.
Raster degreeGrid(double west, double north, double degrees, int cells,
                  const std::function<double(double, double)> &heightAt);
// The name SRTM gives the tile whose south-west corner this is, e.g. N46E007.hgt.
std::string srtmTileName(int latitude, int longitude);

// Writes through a MEM dataset and the driver's CreateCopy ("GTiff", "SRTMHGT", "AAIGrid",
// "PNG"); `options` are the driver's creation options.
void writeRaster(const std::string &path, const char *driver, const Raster &raster,
                 const std::vector<std::string> &options = {});

// Whether text shows a number that is none, as printf spells NaN and infinity ("nan", "-inf",
// "infx"): words such as "infinite" do not count.
bool showsNonFiniteNumber(const std::string &text);

// An 8-bit picture of 1 to 4 bands: grey, grey and alpha, RGB or RGBA. Band b of pixel
// (column, row) is bytes[(row * width + column) * bands + b].
struct Image {
    int width = 0;
    int height = 0;
    int bands = 3;
    std::vector<std::uint8_t> bytes;
    bool georeferenced = false;
    std::array<double, 6> geoTransform{0, 1, 0, 0, 0, -1};
    int epsg = 0; // 0: no coordinate system
};

// A picture whose pixel (column, row) is `colourAt(column, row)`, `bands` values of it.
Image makeImage(int width, int height, int bands,
                const std::function<std::array<std::uint8_t, 4>(int, int)> &colourAt);

// Written like writeRaster; the last band of two or four is alpha.
void writeImage(const std::string &path, const char *driver, const Image &image,
                const std::vector<std::string> &options = {});

// The importer's output folder read back.
struct ImportedScene {
    std::vector<std::uint8_t> heights; // heightmapSize a side, row 0 north
    int textureSide = 0;
    std::vector<std::uint8_t> texture; // RGB, rows from the file's top (the south) down

    int at(int x, int z) const { return heights[std::size_t(z) * heightmapSize + x]; }
    // The colour shown at heightmap sample (x, z).
    glm::vec3 colourAt(int x, int z) const;
};

ImportedScene readImportedScene(const std::string &folder);

// The bounding box of the heightmap samples above the plinth's base.
struct Box {
    int left = heightmapSize;
    int top = heightmapSize;
    int right = -1; // inclusive
    int bottom = -1;

    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

Box mapBox(const ImportedScene &scene);

// Along every row of the map's inside, heights that rise eastwards in the file do so in the
// heightmap too, within a rounding step, across most of the byte range.
void expectRisingEastwards(const ImportedScene &scene);
