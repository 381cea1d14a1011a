/*
 * Places a region given in WGS 84 degrees on a raster and cuts it out as an in-memory warp.
 * cutRegion drives the path: placeRegion turns the region into a box in the raster's own
 * coordinates, extentOf checks that the data reaches it, windowOf snaps it to pixel edges and
 * counts samples, and warpedRegion asks gdalwarp for a VRT of the computed size. Every spatial
 * reference here uses longitude-first axis order, so x is always longitude or easting and y is
 * always latitude or northing. Errors come back as short phrases meant to follow the file's name.
 */
#include "map_region.h"

#include <cmath>
#include <cpl_string.h>
#include <gdal_utils.h>
#include <iomanip>
#include <memory>
#include <ogr_spatialref.h>
#include <sstream>

#include "heightmap_import.h"
#include "raster_source.h"

namespace {

constexpr double wgs84SemiMajor = 6378137.0; // metres
constexpr double largestRegionSide = 1e9;    // samples; beyond any raster, no overflow
constexpr int densifyPoints = 21;            // along each side of a box transformed
// A window longer than this on either side is averaged by the warp down to this many samples on
// that side.
constexpr double largestRegionRead = 4.0 * importSquareSize; // samples a side

// Fixed-point with the given decimals, e.g. number(20.0, 2) gives "20.00".
std::string number(double value, int decimals) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str();
}

// Traditional GIS order makes x the longitude, which squareAround and the bounds transformations
// rely on.
std::unique_ptr<OGRSpatialReference> wgs84() {
    auto crs = std::make_unique<OGRSpatialReference>();
    crs->SetWellKnownGeogCS("WGS84");
    crs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return crs;
}

// The raster's coordinate system, longitude first; degrees on WGS 84 where it has none but its
// corners are degrees; null when neither.
std::unique_ptr<OGRSpatialReference> crsOf(GDALDataset &dataset) {
    // The clone lets the axis order be set without touching the dataset's own reference, and the
    // caller owns the copy.
    if (const OGRSpatialReference *crs = dataset.GetSpatialRef(); crs != nullptr) {
        std::unique_ptr<OGRSpatialReference> copy(crs->Clone());
        copy->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        return copy;
    }
    return groundGeometryOf(dataset).degreesAssumed ? wgs84() : nullptr;
}

using Transformation = std::unique_ptr<OGRCoordinateTransformation>;

// Null when GDAL cannot relate the two systems; every caller checks before use.
Transformation transformation(const OGRSpatialReference &from, const OGRSpatialReference &to) {
    return Transformation(OGRCreateCoordinateTransformation(&from, &to));
}

bool finite(const CrsBox &box) {
    return std::isfinite(box.minX) && std::isfinite(box.minY) && std::isfinite(box.maxX) &&
           std::isfinite(box.maxY);
}

// Densifying each edge with 21 points follows curved edges after projection. Non-finite, empty or
// inverted results count as failure.
bool transformBox(OGRCoordinateTransformation &transform, const CrsBox &from, CrsBox &to) {
    return transform.TransformBounds(from.minX, from.minY, from.maxX, from.maxY, &to.minX, &to.minY,
                                     &to.maxX, &to.maxY, densifyPoints) &&
           finite(to) && to.minX < to.maxX && to.minY < to.maxY;
}

// A square of `sizeKm` a side on the ground around the point, in the raster's coordinates.
bool squareAround(const MapRegion &region, const OGRSpatialReference &crs, CrsBox &box) {
    double x = region.longitude;
    double y = region.latitude;
    const Transformation toRaster = transformation(*wgs84(), crs);
    // Transform rewrites x and y in place, so from here on they are the point in the raster's
    // coordinates.
    if (!toRaster || !toRaster->Transform(1, &x, &y) || !std::isfinite(x) || !std::isfinite(y)) {
        return false;
    }
    // Half the side in metres: a 20 km square gives 10000.
    const double halfMetres = 500.0 * region.sizeKm;
    // GetLinearUnits gives metres per unit. For a system in feet (0.3048) that is about 32808
    // units.
    double halfWidth = halfMetres / crs.GetLinearUnits();
    double halfHeight = halfWidth;
    // In degrees, y is the latitude. With a semi-major axis of 6378137, a degree is about 111319
    // m, so halfHeight is about 0.0898°. At 60° latitude, cos is 0.5 and halfWidth is about
    // 0.1797°.
    if (crs.IsGeographic()) {
        const double metresPerDegree = crs.GetSemiMajor() * M_PI / 180.0;
        halfHeight = halfMetres / metresPerDegree;
        halfWidth = halfHeight / std::cos(y * M_PI / 180.0);
    }
    box = {x - halfWidth, y - halfHeight, x + halfWidth, y + halfHeight};
    return finite(box) && box.minX < box.maxX && box.minY < box.maxY;
}

// Counts are doubles because a rotated grid gives fractional ones.
struct Window {
    CrsBox box;     // on the raster's pixel edges where its grid is not rotated
    double columns; // the raster's samples across the box
    double rows;
};

Window windowOf(const CrsBox &box, const double transform[6]) {
    // For a rotated grid, the box is kept as is. Samples are counted with a square pixel of the
    // same area, sqrt(|det|): a 20000-unit side at 30 units a pixel gives about 666.7.
    if (transform[2] != 0.0 || transform[4] != 0.0) {
        const double pixel =
            std::sqrt(std::abs(transform[1] * transform[5] - transform[2] * transform[4]));
        return {box, (box.maxX - box.minX) / pixel, (box.maxY - box.minY) / pixel};
    }
    // Rounded to the nearest pixel edges, so that a region at the raster's own resolution reads
    // its samples unblended.
    const double left = std::round((box.minX - transform[0]) / transform[1]);
    // Edges in pixel units from the origin. With an origin at x 1000 and pixels 30 wide, minX 1044
    // gives 1.47, rounded to 1, so the box snaps to 1030.
    const double right = std::round((box.maxX - transform[0]) / transform[1]);
    const double top = std::round((box.maxY - transform[3]) / transform[5]);
    const double bottom = std::round((box.minY - transform[3]) / transform[5]);
    // The min and max over the indices work for either sign of pixel size. transform[5] is usually
    // negative, so the larger row index gives the smaller y.
    const CrsBox snapped{transform[0] + std::min(left, right) * transform[1],
                         transform[3] + std::max(top, bottom) * transform[5],
                         transform[0] + std::max(left, right) * transform[1],
                         transform[3] + std::min(top, bottom) * transform[5]};
    // Reordered again because a positive row step would leave minY above maxY.
    return {CrsBox{std::min(snapped.minX, snapped.maxX), std::min(snapped.minY, snapped.maxY),
                   std::max(snapped.minX, snapped.maxX), std::max(snapped.minY, snapped.maxY)},
            std::abs(right - left), std::abs(bottom - top)};
}

std::string unitOf(const OGRSpatialReference &crs) {
    if (crs.IsGeographic()) {
        return "degree";
    }
    const char *name = nullptr;
    crs.GetLinearUnits(&name);
    // GDAL may give no unit name; the fallback is metre.
    return name != nullptr ? name : "metre";
}

// Used only to note a region that reaches past the data.
bool within(const CrsBox &inner, const CrsBox &outer) {
    return inner.minX >= outer.minX && inner.maxX <= outer.maxX && inner.minY >= outer.minY &&
           inner.maxY <= outer.maxY;
}

std::string regionLine(GDALDataset &dataset, const OGRSpatialReference &crs, const Window &window,
                       bool partlyOutside) {
    // Five decimals of a degree is about a metre on the ground; one decimal suffices for projected
    // units.
    const int decimals = crs.IsGeographic() ? 5 : 1;
    return "Region: " + degreesText(dataset, window.box) + "; in the file's coordinates x " +
           number(window.box.minX, decimals) + " to " + number(window.box.maxX, decimals) + ", y " +
           number(window.box.minY, decimals) + " to " + number(window.box.maxY, decimals) + " (" +
           unitOf(crs) + "), " + number(window.columns, 0) + "x" + number(window.rows, 0) +
           " of its samples" +
           (partlyOutside ? "; partly beyond the data, which lies on the plinth there" : "");
}

// The output is a VRT, so the cut reads the source lazily. Each coordinate is written with 12
// decimals so the snapped edges survive the text. NaN as nodata marks samples beyond the data,
// which takeHeights then treats as missing.
GDALDatasetUniquePtr warpedRegion(GDALDataset &dataset, const Window &window, int width,
                                  int height) {
    CPLStringList arguments;
    for (const std::string &argument :
         {std::string("-of"), std::string("VRT"), std::string("-te"), number(window.box.minX, 12),
          number(window.box.minY, 12), number(window.box.maxX, 12), number(window.box.maxY, 12),
          std::string("-ts"), std::to_string(width), std::to_string(height),
          // GDAL's average leaves nodata out of each mean, as the whole raster's read does.
          std::string("-r"), std::string("average"), std::string("-ot"), std::string("Float32"),
          std::string("-dstnodata"), std::string("nan")}) {
        arguments.AddString(argument.c_str());
    }
    return warpInMemory(dataset, arguments);
}

// The warp works on the stored values: their unit, scale and offset still apply.
void keepHeightUnits(GDALRasterBand &from, GDALRasterBand &to) {
    // The flags make sure only a scale or offset the source declares is copied; the unit is copied
    // as it is.
    int hasScale = 0;
    int hasOffset = 0;
    const double scale = from.GetScale(&hasScale);
    const double offset = from.GetOffset(&hasOffset);
    to.SetUnitType(from.GetUnitType());
    if (hasScale) {
        to.SetScale(scale);
    }
    if (hasOffset) {
        to.SetOffset(offset);
    }
}

} // namespace

// "20.00 km around lat,lon" for a point, or "west,south,east,north" for a box.
std::string regionText(const MapRegion &region) {
    if (region.kind == MapRegion::Kind::around) {
        return number(region.sizeKm, 2) + " km around " + number(region.latitude, 5) + "," +
               number(region.longitude, 5);
    }
    return number(region.west, 5) + "," + number(region.south, 5) + "," + number(region.east, 5) +
           "," + number(region.north, 5);
}

bool extentOf(GDALDataset &dataset, CrsBox &extent) {
    double t[6];
    if (dataset.GetGeoTransform(t) != CE_None) {
        return false;
    }
    const double columns = dataset.GetRasterXSize();
    const double rows = dataset.GetRasterYSize();
    // The extent starts inverted, so the first corner sets it. All four corners are needed because
    // a rotated grid's extreme corner can be any of them.
    extent = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const auto &[column, row] : {std::pair{0.0, 0.0}, std::pair{columns, 0.0},
                                      std::pair{0.0, rows}, std::pair{columns, rows}}) {
        const double x = t[0] + column * t[1] + row * t[2];
        const double y = t[3] + column * t[4] + row * t[5];
        extent = {std::min(extent.minX, x), std::min(extent.minY, y), std::max(extent.maxX, x),
                  std::max(extent.maxY, y)};
    }
    // Zero-width and non-finite extents are rejected as no georeference.
    return finite(extent) && extent.minX < extent.maxX && extent.minY < extent.maxY;
}

std::string degreesText(GDALDataset &dataset, const CrsBox &box) {
    const std::unique_ptr<OGRSpatialReference> crs = crsOf(dataset);
    CrsBox degrees;
    // With no coordinate system there is no transformation, and the text says so.
    const Transformation toDegrees = crs ? transformation(*crs, *wgs84()) : nullptr;
    if (!toDegrees || !transformBox(*toDegrees, box, degrees)) {
        return "(not expressible in degrees)";
    }
    return "west " + number(degrees.minX, 5) + ", south " + number(degrees.minY, 5) + ", east " +
           number(degrees.maxX, 5) + ", north " + number(degrees.maxY, 5) + " (degrees, WGS 84)";
}

PlacedRegion placeRegion(GDALDataset &dataset, const MapRegion &region) {
    CrsBox extent;
    if (!extentOf(dataset, extent)) {
        return {{}, "has no georeference, so a region in degrees cannot be placed on it"};
    }
    const std::unique_ptr<OGRSpatialReference> crs = crsOf(dataset);
    if (!crs) {
        return {{}, "has no coordinate system, so a region in degrees cannot be placed on it"};
    }
    PlacedRegion placed;
    bool placedWell = false;
    if (region.kind == MapRegion::Kind::around) {
        // A point becomes a ground square; a box has its corners transformed with densified edges.
        placedWell = squareAround(region, *crs, placed.box);
    } else {
        const Transformation toRaster = transformation(*wgs84(), *crs);
        placedWell = toRaster &&
                     transformBox(*toRaster, {region.west, region.south, region.east, region.north},
                                  placed.box);
    }
    // A failed placement leaves the box unspecified; only the error is meaningful.
    if (!placedWell) {
        placed.error = "cannot place the region " + regionText(region) +
                       " in its coordinate system: " + lastGdalMessage();
    }
    return placed;
}

RegionCut cutRegion(GDALDataset &dataset, const MapRegion &region) {
    const PlacedRegion placed = placeRegion(dataset, region);
    if (!placed.error.empty()) {
        return {nullptr, {}, placed.error};
    }
    CrsBox extent;
    // This cannot fail here, because placeRegion already returned early when extentOf did.
    extentOf(dataset, extent);
    // The overlap is strict: a region that only touches the data's edge is refused.
    if (!placed.box.overlaps(extent)) {
        return {nullptr,
                {},
                "does not reach the region " + regionText(region) + ": its data lies at " +
                    degreesText(dataset, extent)};
    }
    double transform[6];
    dataset.GetGeoTransform(transform);
    const Window window = windowOf(placed.box, transform);
    // Written as a negation so that NaN counts also fail.
    if (!(window.columns <= largestRegionSide && window.rows <= largestRegionSide)) {
        return {
            nullptr, {}, "holds an absurd number of samples in the region " + regionText(region)};
    }
    // Up to this size the region keeps the raster's own samples, averaged once to the scene's
    // square as a whole raster is; beyond it the warp averages first, still finer than the square.
    const double shrink = std::min(1.0, largestRegionRead / std::max(window.columns, window.rows));
    const int width = int(std::lround(window.columns * shrink));
    const int height = int(std::lround(window.rows * shrink));
    if (std::min(width, height) < minimumImportSize) {
        return {nullptr,
                {},
                "has only " + std::to_string(width) + "x" + std::to_string(height) +
                    " samples in the region " + regionText(region) + " (at least " +
                    std::to_string(minimumImportSize) + "x" + std::to_string(minimumImportSize) +
                    " needed)"};
    }
    RegionCut cut;
    // Cleared so that a failure's message comes from this warp, not from an earlier GDAL call.
    CPLErrorReset();
    cut.dataset = warpedRegion(dataset, window, width, height);
    if (!cut.dataset) {
        cut.error =
            "cannot have the region " + regionText(region) + " cut out: " + lastGdalMessage();
        return cut;
    }
    // Only the first band is cut, so only its units are carried over.
    keepHeightUnits(*dataset.GetRasterBand(1), *cut.dataset->GetRasterBand(1));
    cut.summary.push_back(
        regionLine(dataset, *crsOf(dataset), window, !within(window.box, extent)));
    return cut;
}

GDALDatasetUniquePtr warpInMemory(GDALDataset &dataset, const CPLStringList &arguments) {
    // The options hold their own copy of the arguments and are freed once the warp returns.
    GDALWarpAppOptions *options = GDALWarpAppOptionsNew(const_cast<char **>(arguments.List()), nullptr);
    GDALDatasetH source = GDALDataset::ToHandle(&dataset);
    GDALDatasetUniquePtr warped(
        GDALDataset::FromHandle(GDALWarp("", nullptr, 1, &source, options, nullptr)));
    GDALWarpAppOptionsFree(options);
    return warped;
}
