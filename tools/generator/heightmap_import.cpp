#include "heightmap_import.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <sstream>

#include "map_grid.h"
#include "raster_source.h"
#include "terrain_texture.h"
#include "tile_mosaic.h"

namespace {

// Square samples between the map and the square's edge: two heightmap samples, so the
// heightmap's outermost rows and columns lie wholly on the plinth's base.
constexpr int plinthMargin = 2 * importSquareSize / heightmapSize;
// The plinth's base lies below the map's lowest point by this share of its relief, so that
// every edge of the map shows as a wall.
constexpr float plinthDrop = 0.02f;
constexpr double worldUnitsPerByte = 1.0 / heightmapBytesPerUnit;

std::string number(double value, int decimals = 1) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str();
}

std::string percent(std::size_t part, std::size_t whole) {
    return number(100.0 * double(part) / double(whole)) + " %";
}

// The map's size in the square, in samples: the longer ground side spans the square inside the
// margins, the other one keeps the ground's proportions.
struct MapPlacement {
    int width;
    int height;
    int left;
    int top;
};

MapPlacement placeMap(double groundWidth, double groundHeight) {
    const int inner = importSquareSize - 2 * plinthMargin;
    const double longer = std::max(groundWidth, groundHeight);
    const int width = std::max(2, int(std::lround(inner * groundWidth / longer)));
    const int height = std::max(2, int(std::lround(inner * groundHeight / longer)));
    return {width, height, (importSquareSize - width) / 2, (importSquareSize - height) / 2};
}

std::vector<float> validHeights(const MapGrid &grid) {
    std::vector<float> heights;
    for (std::size_t i = 0; i < grid.valid.size(); ++i) {
        if (grid.valid[i]) {
            heights.push_back(grid.heights.samples[i]);
        }
    }
    return heights;
}

float quantile(std::vector<float> &heights, double share) {
    const auto at = heights.begin() + std::ptrdiff_t(share * double(heights.size() - 1));
    std::nth_element(heights.begin(), at, heights.end());
    return *at;
}

// A few samples far beyond the span of all the others are likely spikes in the data.
std::string outlierWarning(std::vector<float> heights, const std::string &unit) {
    const float low = quantile(heights, 0.001);
    const float high = quantile(heights, 0.999);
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
    for (float &sample : grid.heights.samples) {
        sample = float(sample * metresPerUnit);
    }
}

// The map at its place in the square, enlarged only now that it has no missing samples.
HeightField squareWithMap(const MapGrid &grid, const std::vector<std::uint8_t> &outside,
                          const MapPlacement &place, float base) {
    HeightField map = grid.heights;
    for (std::size_t i = 0; i < outside.size(); ++i) {
        map.samples[i] = outside[i] ? base : map.samples[i];
    }
    if (map.width != place.width || map.height != place.height) {
        map = resample(map, place.width, place.height, 0.0f, 0.0f, EdgeMode::clamp);
    }
    HeightField square = makeHeightField(importSquareSize, importSquareSize);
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
    return number(width / 1000.0, 2) + " km x " + number(height / 1000.0, 2) + " km, pixels " +
           number(geometry.pixelWidth, 2) + " m x " + number(geometry.pixelHeight, 2) + " m" +
           (geometry.geographic ? " at latitude " + number(geometry.latitude, 2) : "") +
           (geometry.degreesAssumed ? " (no coordinate system: degrees assumed)" : "");
}

// The map as read: where it lies, its heights at the resolution read, north up, in metres when
// their unit is known.
struct MapRead {
    MapInputs inputs; // what `source` reads through
    RasterSource source;
    std::string name;                       // the input, as refusals name it
    std::vector<std::string> inputsSummary; // of several files and a region
    GroundGeometry geometry;
    bool metres = false;
    double groundWidth = 0.0; // metres, or samples for an image
    double groundHeight = 0.0;
    MapPlacement place{};
    MapGrid grid;
    std::string error;
};

MapRead readMap(const std::vector<std::string> &paths, const ImportSettings &settings) {
    MapRead map;
    OpenedMap opened = openMap(paths, settings.raw, settings.region);
    map.inputs = std::move(opened.inputs);
    map.source = std::move(opened.source);
    map.name = opened.name;
    map.inputsSummary = opened.summary;
    if (!opened.error.empty()) {
        map.error = opened.error;
        return map;
    }
    GDALRasterBand &band = *map.source.band;
    const int columns = band.GetXSize();
    const int rows = band.GetYSize();
    if (std::min(columns, rows) < minimumImportSize) {
        map.error = "is too small (" + std::to_string(columns) + "x" + std::to_string(rows) +
                    "; at least " + std::to_string(minimumImportSize) + "x" +
                    std::to_string(minimumImportSize) + " needed)";
        return map;
    }
    map.geometry = groundGeometryOf(*map.source.dataset);
    map.groundWidth = columns * map.geometry.pixelWidth;
    map.groundHeight = rows * map.geometry.pixelHeight;
    map.place = placeMap(map.groundWidth, map.groundHeight);
    map.grid = readMapGrid(*map.source.band, std::min(columns, map.place.width),
                           std::min(rows, map.place.height), &map.error);
    if (!map.error.empty()) {
        return map;
    }
    if (map.geometry.southUp) {
        flipRows(map.grid);
    }
    if (map.geometry.eastLeft) {
        flipColumns(map.grid);
    }
    const double metresPerUnit = metresPerHeightUnit(band, map.geometry);
    map.metres = metresPerUnit > 0.0;
    if (map.metres) {
        toMetres(map.grid, metresPerUnit);
    }
    return map;
}

struct ScaleChoice {
    HeightScale scale;
    std::string line; // for the summary
    std::string error;
};

// `whole` fills the 0-255 range from the plinth's base to the highest point.
ScaleChoice chooseScale(const MapRead &map, const HeightScale &whole, double asked) {
    const bool groundKnown = map.geometry.georeferenced && map.metres;
    const double squareSide = std::max(map.groundWidth, map.groundHeight) * importSquareSize /
                              (importSquareSize - 2 * plinthMargin);
    // Metres a world unit across, over metres a world unit up.
    const auto exaggerationOf = [&](double bytesPerMetre) {
        return (squareSide / heightmapSize) * bytesPerMetre * worldUnitsPerByte;
    };
    if (asked <= 0.0) {
        return {whole,
                groundKnown ? number(exaggerationOf(whole.factor), 2) +
                                  "x, from using the whole 0-255 range (--vertical-exaggeration "
                                  "X for another)"
                            : "not known (no ground units); the heights use the whole 0-255 "
                              "range",
                ""};
    }
    if (!groundKnown) {
        return {whole, "",
                "has no ground and height units, so --vertical-exaggeration cannot apply; leave "
                "it out to use the whole 0-255 range"};
    }
    const double fits = exaggerationOf(whole.factor);
    if (asked > fits * (1.0 + 1e-6)) {
        return {whole, "",
                "needs a vertical exaggeration of at most " + number(fits, 2) +
                    " to fit the heightmap's 0-255 range (" + number(asked, 2) + " asked)"};
    }
    const HeightScale scale{whole.minimum, float(asked / exaggerationOf(1.0))};
    return {scale,
            number(asked, 2) + "x as asked; the heights use 0 to " +
                number(255.0 * scale.factor / whole.factor, 0) + " of the 0-255 range",
            ""};
}

struct MapHeights {
    float lowest;
    float highest;
    std::size_t missing; // samples read without data
    Voids voids;
};

std::string nodataLine(const MapHeights &heights, std::size_t samples) {
    if (heights.missing == 0) {
        return "none in the " + std::to_string(samples) + " samples read";
    }
    const Voids &voids = heights.voids;
    return std::to_string(heights.missing) + " of " + std::to_string(samples) + " samples read (" +
           percent(heights.missing, samples) +
           "): " + std::to_string(heights.missing - voids.samples) +
           " outside the map's outline, at the plinth's base; " + std::to_string(voids.samples) +
           " in " + std::to_string(voids.regions.size()) +
           (voids.regions.size() == 1 ? " void" : " voids") + ", filled from their surroundings";
}

std::vector<std::string> summaryOf(const MapRead &map, const MapHeights &heights,
                                   const std::string &scaleLine) {
    GDALRasterBand &band = *map.source.band;
    const std::size_t samples = map.grid.valid.size();
    const bool decimated = samples < std::size_t(band.GetXSize()) * band.GetYSize();
    std::vector<std::string> summary = {
        "File: " + std::filesystem::absolute(map.name).string(),
        "Format: " + map.source.format,
        "Size: " + std::to_string(band.GetXSize()) + "x" + std::to_string(band.GetYSize()) +
            " samples of " + GDALGetDataTypeName(band.GetRasterDataType()) +
            (decimated ? ", read as " + std::to_string(map.grid.heights.width) + "x" +
                             std::to_string(map.grid.heights.height)
                       : ""),
        "Heights: " + number(heights.lowest) + " to " + number(heights.highest) +
            (map.metres ? " m, coloured by elevation" : " (no unit), coloured by relative height"),
        "Nodata: " + nodataLine(heights, samples),
        "Orientation: " + orientationOf(map.geometry),
        "Ground: " + groundOf(map.geometry, map.groundWidth, map.groundHeight),
        "Vertical exaggeration: " + scaleLine,
    };
    summary.insert(summary.begin() + 1, map.inputsSummary.begin(), map.inputsSummary.end());
    return summary;
}

} // namespace

int rawSampleBytes(RawSampleType type) {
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
        break;
    }
    return "uint16";
}

ImportedHeights importHeightmap(const std::vector<std::string> &paths,
                                const ImportSettings &settings) {
    MapRead map = readMap(paths, settings);
    const auto refuse = [&](const std::string &reason) {
        return ImportedHeights{{}, {0, 0}, false, 0.0f, {}, {}, "'" + map.name + "' " + reason};
    };
    if (!map.error.empty()) {
        return refuse(map.error);
    }
    const std::vector<float> valid = validHeights(map.grid);
    if (valid.empty()) {
        return refuse("holds no heights: every sample is nodata");
    }
    const auto [lowest, highest] = std::minmax_element(valid.begin(), valid.end());
    if (*lowest == *highest) {
        return refuse("is flat: every sample has the same height");
    }
    const std::vector<std::uint8_t> outside = outsideOutline(map.grid);
    const MapHeights heights{*lowest, *highest, map.grid.valid.size() - valid.size(),
                             findVoids(map.grid, outside)};
    std::string error;
    // Only voids need filling: the outside of the outline is laid at the base.
    if (!fillVoids(map.grid, heights.voids, outside, &error)) {
        return refuse(error);
    }
    const float relief = heights.highest - heights.lowest;
    const float base = heights.lowest - plinthDrop * relief;
    ImportedHeights imported;
    imported.field = squareWithMap(map.grid, outside, map.place, base);
    imported.metres = map.metres;
    imported.plinthLevel = base + 0.5f * plinthDrop * relief;
    // Enlarging may overshoot the highest sample a little: the range takes that in.
    const float top =
        *std::max_element(imported.field.samples.begin(), imported.field.samples.end());
    const ScaleChoice scale =
        chooseScale(map, {base, 255.0f / (top - base)}, settings.verticalExaggeration);
    if (!scale.error.empty()) {
        return refuse(scale.error);
    }
    imported.scale = scale.scale;
    imported.summary = summaryOf(map, heights, scale.line);
    if (heights.missing * 2 > map.grid.valid.size()) {
        imported.warnings.push_back("Warning: most of the map is nodata (" +
                                    percent(heights.missing, map.grid.valid.size()) + ")");
    }
    const std::string unit = map.metres ? " m" : " (no unit)";
    if (const std::string outliers = outlierWarning(valid, unit); !outliers.empty()) {
        imported.warnings.push_back(outliers);
    }
    return imported;
}
