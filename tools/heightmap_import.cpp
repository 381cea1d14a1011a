/*
 * Reads one raster into the square heightfield the viewer loads. The map is read at no more than
 * its placed size, turned north-up and west to east, and converted to metres when its unit is
 * known. Its voids are then filled and samples outside its outline laid at a plinth base a little
 * below its lowest point. Finally it is enlarged into the middle of the square. The scale spreads
 * base to top over the 0-255 byte range unless a vertical exaggeration is asked, which is checked
 * against what fits. The result carries the field, scale, plinth level, summary lines and
 * warnings, or a refusal quoting the path.
 */
#include "heightmap_import.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <sstream>

#include "map_grid.h"
#include "raster_source.h"
#include "terrain_texture.h"

namespace {

// Square samples between the map and the square's edge: two heightmap samples, so the
// heightmap's outermost rows and columns lie wholly on the plinth's base.
constexpr int plinthMargin = 2 * importSquareSize / heightmapSize;
// The plinth's base lies below the map's lowest point by this share of its relief, so that
// every edge of the map shows as a wall.
constexpr float plinthDrop = 0.02f;
constexpr double worldUnitsPerByte = 0.1; // the viewer divides each heightmap byte by 10

std::string number(double value, int decimals = 1) {
    // Fixed-point text: number(1234.567) gives "1234.6", number(0.5, 2) gives "0.50".
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str();
}

std::string percent(std::size_t part, std::size_t whole) {
    // percent(1, 8) gives "12.5 %".
    return number(100.0 * double(part) / double(whole)) + " %";
}

// The map's size in the square, in samples: the longer ground side spans the square inside the
// margins, the other one keeps the ground's proportions.
struct MapPlacement {
    int width;
    int height;
    // left and top centre the map in the square, rounding down when the leftover is odd.
    int left;
    int top;
};

MapPlacement placeMap(double groundWidth, double groundHeight) {
    const int inner = importSquareSize - 2 * plinthMargin;
    const double longer = std::max(groundWidth, groundHeight);
    // The longer side takes the whole inner span and the other keeps the ground's proportion:
    // ground 30 km by 15 km with inner side N gives N by round(N / 2), never fewer than 2 samples.
    const int width = std::max(2, int(std::lround(inner * groundWidth / longer)));
    const int height = std::max(2, int(std::lround(inner * groundHeight / longer)));
    return {width, height, (importSquareSize - width) / 2, (importSquareSize - height) / 2};
}

struct HeightRange {
    float lowest;
    float highest;
};

std::vector<float> validHeights(const MapGrid &grid) {
    std::vector<float> heights;
    // `valid` runs parallel to the samples, so index i selects the same sample in both.
    for (std::size_t i = 0; i < grid.valid.size(); ++i) {
        if (grid.valid[i]) {
            heights.push_back(grid.heights.samples[i]);
        }
    }
    return heights;
}

float quantile(std::vector<float> &heights, double share) {
    // Picks the element at floor(share × (n − 1)) in sorted order, e.g. share 0.001 of 10001
    // heights is index 10. nth_element reorders the vector it is given, and `heights` must not be
    // empty.
    const auto at = heights.begin() + std::ptrdiff_t(share * double(heights.size() - 1));
    std::nth_element(heights.begin(), at, heights.end());
    return *at;
}

// A few samples far beyond the span of all the others are likely spikes in the data.
std::string outlierWarning(std::vector<float> heights, const std::string &unit) {
    // `heights` is taken by value, so the reordering done by quantile stays local.
    const float low = quantile(heights, 0.001);
    const float high = quantile(heights, 0.999);
    // Samples more than one further spread beyond the 0.1 % and 99.9 % quantiles count as
    // outliers: with the quantiles at 100 and 900 the spread is 800, so samples above 1700 or
    // below -700 are flagged. The floor keeps the thresholds strictly beyond the quantiles when
    // the two are equal.
    const float spread = std::max(high - low, 1e-6f);
    const auto above =
        std::count_if(heights.begin(), heights.end(), [&](float h) { return h > high + spread; });
    const auto below =
        std::count_if(heights.begin(), heights.end(), [&](float h) { return h < low - spread; });
    if (above + below == 0) {
        return "";
    }
    const auto [lowest, highest] = std::minmax_element(heights.begin(), heights.end());
    return "Warning: " + std::to_string(above + below) +
           " samples read lie far outside the rest (99.8 % lie within " + number(low) + " to " +
           number(high) + unit + ", all within " + number(*lowest) + " to " + number(*highest) +
           unit + "): spikes or an unmarked nodata value?";
}

void toMetres(MapGrid &grid, double metresPerUnit) {
    // Runs before the range is taken, so every later height, base and scale is in metres.
    for (float &sample : grid.heights.samples) {
        sample = float(sample * metresPerUnit);
    }
}

// The map at its place in the square, enlarged only now that it has no missing samples.
HeightField squareWithMap(const MapGrid &grid, const std::vector<std::uint8_t> &outside,
                          const MapPlacement &place, float base) {
    HeightField map = grid.heights;
    for (std::size_t i = 0; i < outside.size(); ++i) {
        // Samples outside the outline take the base, so the enlargement slopes the map's edge down
        // to the plinth.
        map.samples[i] = outside[i] ? base : map.samples[i];
    }
    // Only a raster smaller than its placement needs enlarging here, because readMapGrid already
    // reads larger ones at no more than the placed size.
    if (map.width != place.width || map.height != place.height) {
        map = resample(map, place.width, place.height, 0.0f, 0.0f, EdgeMode::clamp);
    }
    HeightField square = makeHeightField(importSquareSize, importSquareSize);
    // The margins and any space left around the map become plinth at the base height.
    std::fill(square.samples.begin(), square.samples.end(), base);
    for (int y = 0; y < place.height; ++y) {
        for (int x = 0; x < place.width; ++x) {
            // The cubic filter may undershoot at the outline: never below the base.
            square.at(place.left + x, place.top + y) = std::max(base, map.at(x, y));
        }
    }
    return square;
}

std::string orientationOf(const GroundGeometry &geometry) {
    if (!geometry.georeferenced) {
        return "an image: first row taken as north";
    }
    std::string text = geometry.southUp ? "stored south-up, turned north-up" : "north-up";
    return geometry.eastLeft ? text + ", columns turned west to east" : text;
}

std::string groundOf(const GroundGeometry &geometry, double width, double height) {
    if (!geometry.georeferenced) {
        return "not known (no georeference); square pixels";
    }
    // 30000 m by 15000 m prints as "30.00 km x 15.00 km".
    return number(width / 1000.0, 2) + " km x " + number(height / 1000.0, 2) + " km, pixels " +
           number(geometry.pixelWidth, 2) + " m x " + number(geometry.pixelHeight, 2) + " m" +
           (geometry.geographic ? " at latitude " + number(geometry.latitude, 2) : "");
}

} // namespace

int rawSampleBytes(RawSampleType type) {
    // int16 and uint16 both take 2 bytes.
    return type == RawSampleType::uint8 ? 1 : type == RawSampleType::float32 ? 4 : 2;
}

const char *rawSampleTypeName(RawSampleType type) {
    switch (type) {
    case RawSampleType::uint8:
        return "uint8";
    case RawSampleType::int16:
        return "int16";
    case RawSampleType::float32:
        return "float32";
    case RawSampleType::uint16:
        // uint16 falls through to the shared return, so a value outside the four cases also reads
        // "uint16".
        break;
    }
    return "uint16";
}

ImportedHeights importHeightmap(const std::string &path, const ImportSettings &settings) {
    ImportedHeights imported;
    const auto refuse = [&](const std::string &reason) {
        // Each refusal builds a fresh result holding only the error, with the quoted path before
        // the reason, so nothing filled in earlier comes back with it.
        return ImportedHeights{{}, {0, 0}, false, 0.0f, {}, {}, "'" + path + "' " + reason};
    };
    RasterSource source = openRaster(path, settings.raw);
    if (!source.error.empty()) {
        return refuse(source.error);
    }
    GDALRasterBand &band = *source.band;
    const int columns = band.GetXSize();
    const int rows = band.GetYSize();
    const std::string size = std::to_string(columns) + "x" + std::to_string(rows);
    if (std::min(columns, rows) < minimumImportSize) {
        return refuse("is too small (" + size + "; at least " + std::to_string(minimumImportSize) +
                      "x" + std::to_string(minimumImportSize) + " needed)");
    }
    const GroundGeometry geometry = groundGeometryOf(*source.dataset);
    const double metresPerUnit = metresPerHeightUnit(band, geometry);
    const double groundWidth = columns * geometry.pixelWidth;
    const double groundHeight = rows * geometry.pixelHeight;
    const MapPlacement place = placeMap(groundWidth, groundHeight);
    std::string error;
    // Reads at most the placement's size in each direction: a large raster is reduced as it is
    // read, a small one is read whole and enlarged later in squareWithMap.
    MapGrid grid =
        readMapGrid(band, std::min(columns, place.width), std::min(rows, place.height), &error);
    if (!error.empty()) {
        return refuse(error);
    }
    // Flipped before anything depends on sample positions, so that row 0 is north and column 0 is
    // west.
    if (geometry.southUp) {
        flipRows(grid);
    }
    if (geometry.eastLeft) {
        flipColumns(grid);
    }
    // A positive factor means the height unit is known; otherwise the heights stay in the file's
    // own unit and the map is coloured by relative height.
    imported.metres = metresPerUnit > 0.0;
    if (imported.metres) {
        toMetres(grid, metresPerUnit);
    }
    const std::string unit = imported.metres ? " m" : " (no unit)";
    const std::vector<float> heights = validHeights(grid);
    if (heights.empty()) {
        return refuse("holds no heights: every sample is nodata");
    }
    const auto [lowest, highest] = std::minmax_element(heights.begin(), heights.end());
    // A flat map has no relief, so the scale below would divide by zero.
    if (*lowest == *highest) {
        return refuse("is flat: every sample has the same height");
    }
    const std::vector<std::uint8_t> outside = outsideOutline(grid);
    const VoidCount voids = countVoids(grid, outside);
    // `missing` counts both the samples outside the outline and those in voids, so missing −
    // voids.samples is the outside share shown in the summary.
    const std::size_t missing = grid.valid.size() - heights.size();
    // Only voids need filling: the outside of the outline is laid at the base below.
    if (voids.samples > 0 && !fillMissing(grid, &error)) {
        return refuse(error);
    }
    const float relief = *highest - *lowest;
    // With lowest 100 and highest 600, relief is 500 and the base is 90. plinthLevel is then 95,
    // halfway between the base and the lowest height, so the texture gives the plinth at 90 its
    // plain colour while the map's lowest height, 100, stays above that level.
    const float base = *lowest - plinthDrop * relief;
    imported.field = squareWithMap(grid, outside, place, base);
    imported.plinthLevel = base + 0.5f * plinthDrop * relief;
    // Enlarging may overshoot the highest sample a little: the range takes that in.
    const float top =
        *std::max_element(imported.field.samples.begin(), imported.field.samples.end());
    // The factor is in bytes per height unit, so that the span from base to top fills 255 bytes:
    // top 600 over base 90 gives 0.5.
    imported.scale = {base, 255.0f / (top - base)};

    const bool groundKnown = geometry.georeferenced && imported.metres;
    // The longer ground side spans only the square less its two margins, so it is scaled back up
    // to the square's whole side.
    const double squareSide = std::max(groundWidth, groundHeight) * importSquareSize /
                              (importSquareSize - 2 * plinthMargin);
    // Metres a world unit across, over metres a world unit up.
    const auto exaggerationOf = [&](double bytesPerMetre) {
        // For example, 100 m per world unit across and 0.5 bytes per metre give 100 × 0.5 × 0.1 =
        // 5.
        return (squareSide / heightmapSize) * bytesPerMetre * worldUnitsPerByte;
    };
    std::string scaleLine;
    if (settings.verticalExaggeration > 0.0) {
        if (!groundKnown) {
            return refuse("has no ground and height units, so --vertical-exaggeration cannot "
                          "apply; leave it out to use the whole 0-255 range");
        }
        const double fits = exaggerationOf(imported.scale.factor);
        // `fits` is the exaggeration of the full-range scale; asking more would push the top past
        // 255. The 1e-6 allows for floating-point rounding.
        if (settings.verticalExaggeration > fits * (1.0 + 1e-6)) {
            return refuse("needs a vertical exaggeration of at most " + number(fits, 2) +
                          " to fit the heightmap's 0-255 range (" +
                          number(settings.verticalExaggeration, 2) + " asked)");
        }
        // Exaggeration grows in proportion to the factor, so dividing by the exaggeration at one
        // byte per metre gives the factor needed. With `fits` 5 at factor 0.5, asking 2 gives 0.2,
        // and relief 500 then uses 510 × 0.2 = 102 bytes.
        imported.scale.factor = float(settings.verticalExaggeration / exaggerationOf(1.0));
        scaleLine = number(settings.verticalExaggeration, 2) + "x as asked; the heights use 0 to " +
                    number(relief * (1.0f + plinthDrop) * imported.scale.factor, 0) +
                    " of the 0-255 range";
    } else {
        scaleLine = groundKnown ? number(exaggerationOf(imported.scale.factor), 2) +
                                      "x, from using the whole 0-255 range "
                                      "(--vertical-exaggeration X for another)"
                                : "not known (no ground units); the heights use the whole "
                                  "0-255 range";
    }

    imported.summary = {
        "File: " + std::filesystem::absolute(path).string(),
        "Format: " + source.format,
        "Size: " + size + " samples of " + GDALGetDataTypeName(band.GetRasterDataType()) +
            (grid.valid.size() < std::size_t(columns) * rows
                 ? ", read as " + std::to_string(grid.heights.width) + "x" +
                       std::to_string(grid.heights.height)
                 : ""),
        "Heights: " + number(*lowest) + " to " + number(*highest) + unit +
            (imported.metres ? ", coloured by elevation" : ", coloured by relative height"),
        "Nodata: " +
            (missing == 0
                 ? "none in the " + std::to_string(grid.valid.size()) + " samples read"
                 : std::to_string(missing) + " of " + std::to_string(grid.valid.size()) +
                       " samples read (" + percent(missing, grid.valid.size()) +
                       "): " + std::to_string(missing - voids.samples) +
                       " outside the map's outline, at the plinth's base; " +
                       std::to_string(voids.samples) + " in " + std::to_string(voids.regions) +
                       (voids.regions == 1 ? " void" : " voids") +
                       ", filled from their surroundings"),
        "Orientation: " + orientationOf(geometry),
        "Ground: " + groundOf(geometry, groundWidth, groundHeight),
        "Vertical exaggeration: " + scaleLine,
    };
    // Warns once more than half the samples read are nodata, e.g. 5001 of 10000.
    if (missing * 2 > grid.valid.size()) {
        imported.warnings.push_back("Warning: most of the map is nodata (" +
                                    percent(missing, grid.valid.size()) + ")");
    }
    if (const std::string outliers = outlierWarning(heights, unit); !outliers.empty()) {
        imported.warnings.push_back(outliers);
    }
    return imported;
}
