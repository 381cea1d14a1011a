// Opens an elevation model through GDAL, either a raster GDAL recognises or raw samples whose
// layout the user states, and tells how its rows lie on the ground. Only regular local files
// reach GDAL, the named one and every one it pulls in (input_checks.h), so a device, a FIFO, a
// folder or an address is refused before a byte of it is read.
#pragma once

#include <gdal_priv.h>
#include <optional>
#include <string>

#include "input_checks.h"
#include "raw_layout.h"

// What the refusal of an unreadable file says would be taken.
constexpr const char *acceptedInputs =
    "taken are GeoTIFF, SRTM .hgt, ESRI ASCII grid, greyscale PNG and every other raster GDAL "
    "reads, or raw samples with --raw-size";

struct RasterSource {
    GDALDatasetUniquePtr file; // as opened; a virtual `dataset` over it reads through it
    GDALDatasetUniquePtr dataset;
    GDALRasterBand *band = nullptr; // the heights: the dataset's first band
    std::string format;             // GDAL's long name of the driver, or "raw samples"
    std::vector<FileState> files;   // every file the dataset reads, as checked before opening
    std::string error;              // a few words that follow the file's name; empty on success
};

RasterSource openRaster(const std::string &path, const RawLayout &raw);

// After the heights are read: the refusal when GDAL tried the network meanwhile or a file
// changed while it was read (cut short, grown, replaced); empty otherwise.
std::string readingProblem(const RasterSource &source);

// Where the rows and columns lie and how large a pixel is on the ground.
struct GroundGeometry {
    bool georeferenced = false;  // false: an image, first row north, square pixels
    bool southUp = false;        // the first row is the southern edge
    bool eastLeft = false;       // the first column is the eastern edge
    bool geographic = false;     // pixel sizes came in degrees
    bool degreesAssumed = false; // no coordinate system: degrees judged from the coordinates
    double pixelWidth = 1.0;     // metres on the ground, or 1 for an image
    double pixelHeight = 1.0;
    double latitude = 0.0; // degrees, of the map's centre, when geographic
    // Degrees: the bearing the first row faces, and how far rows and columns are from square.
    // Either one not 0: the grid is shown as stored, not turned.
    double rotation = 0.0;
    double shear = 0.0;
    std::string error; // a broken or absurd geotransform, in a few words; empty when sound
};

GroundGeometry groundGeometryOf(GDALDataset &dataset);

// Metres per unit of the band's values, or 0 when the heights' unit is not known to be a length.
// A georeferenced elevation model without a stated unit is taken to be in metres.
double metresPerHeightUnit(GDALRasterBand &band, const GroundGeometry &geometry);

// Declares the voids GDAL must leave out of every mean: `noData` (the user's --nodata) in place
// of any value the file declares, or else -32768 in a signed 16-bit model that declares none, as
// SRTM marks them. A virtual copy that declares it takes the dataset's place (at about half again
// the cost of a read). Returns the refusal when GDAL cannot make the copy, or an empty text.
std::string declareVoids(RasterSource &source, const std::optional<double> &noData);

// GDAL's last error message, for the one line of a refusal.
std::string lastGdalMessage();
