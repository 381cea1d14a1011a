#include "heightmap_import.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <ogr_spatialref.h>
#include <optional>
#include <sstream>

#include "map_grid.h"
#include "number_text.h"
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

std::string number(double value, int decimals = 1) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str();
}

std::string percent(std::size_t part, std::size_t whole) {
    return number(100.0 * double(part) / double(whole)) + " %";
}

// The map's size in the square, in samples: the longer ground side spans `longerSide` samples,
// the other one keeps the ground's proportions; centred.
struct MapPlacement {
    int width;
    int height;
    int left;
    int top;
};

// The longest the map's longer side can be: the square inside the margins.
constexpr int wholeMapSide = importSquareSize - 2 * plinthMargin;

MapPlacement placeMap(double groundWidth, double groundHeight, int longerSide = wholeMapSide) {
    const double longer = std::max(groundWidth, groundHeight);
    const int width = std::max(2, int(std::lround(longerSide * groundWidth / longer)));
    const int height = std::max(2, int(std::lround(longerSide * groundHeight / longer)));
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
                          const MapPlacement &place, float base, float highest) {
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
            // The cubic filter may undershoot at the outline and overshoot at peaks: the map
            // keeps within its own heights, so the scale chosen from them holds.
            square.at(place.left + x, place.top + y) = std::clamp(map.at(x, y), base, highest);
        }
    }
    return square;
}

std::string orientationOf(const GroundGeometry &geometry) {
    if (!geometry.georeferenced) {
        return "an image: first row taken as north";
    }
    const std::string asStored = "; shown as stored, its first row at the far side";
    if (geometry.shear != 0.0) {
        return "sheared: its rows and columns meet at " + number(90.0 - geometry.shear) +
               " degrees instead of 90" + asStored;
    }
    if (geometry.rotation != 0.0) {
        return "rotated: its first row faces " + number(geometry.rotation) +
               " degrees clockwise from north" + asStored;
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

// A relief below a micrometre is flat for any terrain, and would overflow the scale to bytes.
constexpr float smallestRelief = 1e-6f;

std::string flatness(float lowest, float highest) {
    if (lowest == highest) {
        return "is flat: every sample has the same height";
    }
    if (highest - lowest < smallestRelief) {
        return "is flat: its heights differ by only " + exactNumber(highest - lowest);
    }
    return "";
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

// After the read: GDAL tried the network, or one of the files read changed meanwhile.
std::string readingProblemOf(const MapRead &map) {
    if (std::string problem = readingProblem(map.source); !problem.empty()) {
        return problem;
    }
    for (const RasterSource &tile : map.inputs.tiles) {
        if (std::string problem = readingProblem(tile); !problem.empty()) {
            return tile.files.empty() ? problem
                                      : "reads '" + tile.files.front().path + "', which " + problem;
        }
    }
    return "";
}

MapRead readMap(const std::vector<std::string> &paths, const ImportSettings &settings,
                std::ostream &progress) {
    MapRead map;
    OpenedMap opened =
        openMap(paths, settings.raw, settings.region,
                settings.declaresNoData ? std::optional<double>(settings.noData) : std::nullopt);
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
    if (!map.geometry.error.empty()) {
        map.error = map.geometry.error;
        return map;
    }
    map.groundWidth = columns * map.geometry.pixelWidth;
    map.groundHeight = rows * map.geometry.pixelHeight;
    map.place = placeMap(map.groundWidth, map.groundHeight);
    map.grid = readMapGrid(*map.source.band, std::min(columns, map.place.width),
                           std::min(rows, map.place.height), progress);
    map.error = readingProblemOf(map);
    if (map.error.empty()) {
        map.error = map.grid.error;
    }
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

// The texture's texels on the map's ground: the map fills its place in the square, and texel
// (column, row) shows square sample (column, row) shifted by half a heightmap sample.
TextureGround textureGroundOf(const MapRead &map, const MapPlacement &place, GDALRasterBand &band) {
    TextureGround ground;
    const double columns = band.GetXSize();
    const double rows = band.GetYSize();
    double transform[6] = {0, 1, 0, 0, 0, -1};
    ground.georeferenced =
        map.geometry.georeferenced && map.source.dataset->GetGeoTransform(transform) == CE_None;
    if (const OGRSpatialReference *crs = map.source.dataset->GetSpatialRef();
        ground.georeferenced && crs != nullptr) {
        char *wkt = nullptr;
        if (crs->exportToWkt(&wkt) == OGRERR_NONE) {
            ground.crs = wkt;
        }
        CPLFree(wkt);
    } else if (ground.georeferenced && map.geometry.degreesAssumed) {
        ground.crs = SRS_WKT_WGS84_LAT_LONG;
    }
    const double x0 = transform[0];
    const double x1 = transform[0] + columns * transform[1];
    const double y0 = transform[3];
    const double y1 = transform[3] + rows * transform[5];
    const double west = std::min(x0, x1);
    const double north = std::max(y0, y1);
    ground.mapExtent = {west, std::min(y0, y1), std::max(x0, x1), north};
    const double across = (std::max(x0, x1) - west) / place.width;
    const double down = (north - std::min(y0, y1)) / place.height;
    const double shift = 0.5 * importSquareSize / heightmapSize;
    ground.texelTransform = {west + (shift - place.left) * across, across, 0.0,
                             north - (shift - place.top) * down,   0.0,    -down};
    return ground;
}

struct MapHeights {
    float lowest;
    float highest;
    std::size_t missing; // samples read without data
    Voids voids;
};

// Square samples a world unit spans across.
constexpr double samplesPerUnit = double(importSquareSize) / heightmapSize;
// The smallest a map is shrunk to so that its relief fits, in square samples a side: below
// four world units it would be a speck on the plinth.
constexpr int smallestMapSide = 4 * importSquareSize / heightmapSize;

// Fixed decimals would hide a tiny value; an exponent would puzzle the user.
std::string significant(double value, int digits = 3) {
    const int magnitude =
        value > 0.0 && std::isfinite(value) ? int(std::floor(std::log10(value))) : 0;
    return number(value, std::clamp(digits - 1 - magnitude, 0, 12));
}

std::string footprintOf(const MapPlacement &place) {
    return number(place.width / samplesPerUnit, 2) + " x " +
           number(place.height / samplesPerUnit, 2) + " of the scene's " +
           std::to_string(heightmapSize) + " x " + std::to_string(heightmapSize) + " world units";
}

struct ScaleChoice {
    HeightScale scale;
    MapPlacement place;
    std::string exaggeration; // for the summary
    std::string footprint;
    std::string error;
};

// Without a choice of the user's, the exaggeration grows with the square root of the ground's
// extent: a continent's coarse cells exaggerated to fill the range stand up as needles, and a
// plain at true scale shows nothing. Where the relief would not fit the range it is less, down
// to what fills it, but a steep small area keeps to true scale, standing smaller, while it
// stays at least an eighth of the square across.
struct DefaultScale {
    double exaggeration;
    std::string reason; // for the summary
};

DefaultScale defaultScale(double groundSide, double fills) {
    const double root = std::sqrt(groundSide / defaultExaggerationSpan);
    const std::string rule = "sqrt(" + number(groundSide / 1000.0) + " km / " +
                             number(defaultExaggerationSpan / 1000.0, 0) + " km)";
    const double ruled = std::max(1.0, root);
    if (ruled <= fills) {
        return {ruled, root < 1.0
                           ? "true scale, " + rule + " = " + number(root, 2) + "x raised to 1x"
                           : rule};
    }
    if (fills >= 1.0) {
        return {fills,
                "what fills the 0-255 range, under " + rule + " = " + number(ruled, 2) + "x"};
    }
    const double smallest = fills * defaultShrinkLimit;
    if (smallest >= 1.0) {
        return {1.0, "true scale, the map standing smaller so that its relief fits"};
    }
    return {smallest, "as near true scale as a map " + number(100.0 / defaultShrinkLimit, 1) +
                          " % of the square across allows"};
}

// The exaggeration sets the heights' scale against the ground's, and with it the map's size in
// the square: a relief that would not fit the 25.5 units at full size stands smaller on a wider
// plinth, its proportions kept.
ScaleChoice chooseScale(const MapRead &map, const MapHeights &heights, float base, double asked) {
    const MapPlacement wholePlace = placeMap(map.groundWidth, map.groundHeight);
    const HeightScale whole{base, 255.0f / (heights.highest - base)};
    if (!map.geometry.georeferenced || !map.metres) {
        if (asked > 0.0) {
            return {whole, wholePlace, "", "",
                    "has no ground and height units, so --vertical-exaggeration cannot apply; "
                    "leave it out to use the whole 0-255 range"};
        }
        return {whole, wholePlace,
                "not known (no ground units); the heights use the whole 0-255 range",
                footprintOf(wholePlace), ""};
    }
    const double groundSide = std::max(map.groundWidth, map.groundHeight);
    // Metres a world unit spans across when the longer ground side spans `side` square samples.
    const auto metresPerUnit = [&](double side) { return groundSide * samplesPerUnit / side; };
    const double fills = whole.factor * metresPerUnit(wholeMapSide) / heightmapBytesPerUnit;
    const DefaultScale byDefault = defaultScale(groundSide, fills);
    const double chosen = asked > 0.0 ? asked : byDefault.exaggeration;
    const bool shrunk = chosen > fills * (1.0 + 1e-6);
    // A hair of slack, so that the default's smallest map comes out at its whole side.
    const double side = shrunk ? std::floor(wholeMapSide * fills / chosen + 1e-6) : wholeMapSide;
    if (!(side >= smallestMapSide)) {
        return {whole, wholePlace, "", "",
                "would stand under " + std::to_string(smallestMapSide / int(samplesPerUnit)) +
                    " world units across to fit its relief at a vertical exaggeration of " +
                    significant(chosen) + "; at most " +
                    significant(fills * wholeMapSide / smallestMapSide) + " is taken"};
    }
    const MapPlacement place = placeMap(map.groundWidth, map.groundHeight, int(side));
    const HeightScale scale{base, float(chosen * heightmapBytesPerUnit / metresPerUnit(side))};
    const double reliefLevels = scale.factor * (heights.highest - heights.lowest);
    if (!(reliefLevels >= 1.0)) {
        return {whole, wholePlace, "", "",
                "would be flat at a vertical exaggeration of " + significant(chosen) +
                    ": its relief under one level of the heightmap; at least " +
                    significant(chosen / reliefLevels) + " is needed"};
    }
    const std::string levels = "; the heights use 0 to " +
                               number(scale.toByteUnits(heights.highest), 0) +
                               " of the 0-255 range";
    const std::string exaggeration =
        asked > 0.0 ? significant(chosen, 4) + "x as asked" + levels
                    : significant(chosen, 4) + "x by default: " + byDefault.reason + levels +
                          " (--vertical-exaggeration X for another)";
    std::string footprint =
        footprintOf(place) + ", one unit " + significant(metresPerUnit(side), 4) + " m across";
    if (shrunk) {
        footprint += ", smaller than the whole square so that the relief fits (at full size at "
                     "most " +
                     significant(fills, 4) + "x fits)";
    }
    return {scale, place, exaggeration, footprint, ""};
}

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

// A path in full; a subdataset's GDAL name (NETCDF:"a.nc":z) as given, since it is no path.
std::string shownName(const std::string &path) {
    return std::filesystem::exists(path) ? std::filesystem::absolute(path).string() : path;
}

std::vector<std::string> summaryOf(const MapRead &map, const MapHeights &heights,
                                   const std::string &scaleLine) {
    GDALRasterBand &band = *map.source.band;
    const std::size_t samples = map.grid.valid.size();
    const bool decimated = samples < std::size_t(band.GetXSize()) * band.GetYSize();
    std::vector<std::string> summary = {
        "File: " + shownName(map.name),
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

ImportedHeights importHeightmap(const std::vector<std::string> &paths,
                                const ImportSettings &settings, std::ostream &progress) {
    MapRead map = readMap(paths, settings, progress);
    const auto refuse = [&](const std::string &reason) {
        ImportedHeights refused;
        refused.error = "'" + map.name + "' " + reason;
        return refused;
    };
    if (!map.error.empty()) {
        return refuse(map.error);
    }
    const std::vector<float> valid = validHeights(map.grid);
    if (valid.empty()) {
        return refuse("holds no heights: every sample is nodata");
    }
    const auto [lowest, highest] = std::minmax_element(valid.begin(), valid.end());
    if (const std::string flat = flatness(*lowest, *highest); !flat.empty()) {
        return refuse(flat);
    }
    const std::vector<std::uint8_t> outside = outsideOutline(map.grid);
    const MapHeights heights{*lowest, *highest, map.grid.valid.size() - valid.size(),
                             findVoids(map.grid, outside)};
    // Only voids need filling: the outside of the outline is laid at the base.
    if (const std::string error = fillVoids(map.grid, heights.voids, outside, progress);
        !error.empty()) {
        return refuse(error);
    }
    const float relief = heights.highest - heights.lowest;
    const float base = heights.lowest - plinthDrop * relief;
    const ScaleChoice scale = chooseScale(map, heights, base, settings.verticalExaggeration);
    if (!scale.error.empty()) {
        return refuse(scale.error);
    }
    ImportedHeights imported;
    imported.field = squareWithMap(map.grid, outside, scale.place, base, heights.highest);
    imported.metres = map.metres;
    imported.plinthLevel = base + 0.5f * plinthDrop * relief;
    imported.scale = scale.scale;
    imported.summary = summaryOf(map, heights, scale.exaggeration);
    imported.summary.push_back("Footprint: " + scale.footprint);
    imported.lowest = heights.lowest;
    imported.highest = heights.highest;
    imported.ground = textureGroundOf(map, scale.place, *map.source.band);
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
