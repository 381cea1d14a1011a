/*
 * Turns the generator's command line into GeneratorOptions and a single error message, and writes
 * the help and version texts. parseGeneratorOptions feeds the arguments to getopt_long and routes
 * each option by its id. Texture options go to applyTextureOption, and the remaining valued
 * options go to applyOption, whose helpers parse and range-check each value. Parsing stops at the
 * first error. Checks that need the whole command line run afterwards in a fixed order, so the
 * first failing one names the problem.
 */
#include "generator_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gdal.h>
#include <getopt.h>
#include <set>

namespace {

// A million by a million samples is 10^12, which still fits in 64 bits, and each side fits in an
// int.
constexpr long maximumRawSide = 1000000; // samples; far beyond any real map, and no overflow

enum OptionId {
    // Long-option ids start at 1000 so they never clash with 'h', '?' or ':', which getopt_long
    // also returns.
    output = 1000,
    seed,
    import,
    rawSize,
    byteOrder,
    rawType,
    verticalExaggeration,
    noData,
    // drape to seaLevel must stay in this order and in one block, because parseGeneratorOptions
    // routes the texture options by the range drape..seaLevel.
    drape,
    colours,
    sun,
    shade,
    seaLevel,
    version,
    listInputs,
    region,
    around,
    regionSize
};

// Every option except help has only a long form. The zero entry ends the table for getopt_long.
const option longOptions[] = {
    {"output", required_argument, nullptr, output},
    {"seed", required_argument, nullptr, seed},
    {"import", required_argument, nullptr, import},
    {"raw-size", required_argument, nullptr, rawSize},
    {"byte-order", required_argument, nullptr, byteOrder},
    {"raw-type", required_argument, nullptr, rawType},
    {"vertical-exaggeration", required_argument, nullptr, verticalExaggeration},
    {"nodata", required_argument, nullptr, noData},
    {"drape", required_argument, nullptr, drape},
    {"colours", required_argument, nullptr, colours},
    {"sun", required_argument, nullptr, sun},
    {"shade", no_argument, nullptr, shade},
    {"sea-level", required_argument, nullptr, seaLevel},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, version},
    {"list-inputs", no_argument, nullptr, listInputs},
    {"region", required_argument, nullptr, region},
    {"around", required_argument, nullptr, around},
    {"size", required_argument, nullptr, regionSize},
    {nullptr, 0, nullptr, 0}};

// A side of --raw-size: digits only, within range; `end` is where the parse stopped.
bool parseSide(const char *text, char **end, int *side) {
    // strtol would accept leading spaces and signs, so the first character must be a digit. This
    // refuses " 5" and "-5".
    if (*text < '0' || *text > '9') {
        return false;
    }
    errno = 0;
    const long value = std::strtol(text, end, 10);
    if (errno == ERANGE || value <= 0 || value > maximumRawSide) {
        return false;
    }
    *side = int(value);
    return true;
}

// "1024x1024" parses 1024 up to the 'x', then parses again from the character after it, which must
// run to the end. "1024x" and "1024x10y" both fail.
bool parseRawSize(const std::string &text, RawLayout &raw) {
    char *end = nullptr;
    return parseSide(text.c_str(), &end, &raw.width) && *end == 'x' &&
           parseSide(end + 1, &end, &raw.height) && *end == '\0';
}

bool parseSeed(const std::string &text, std::uint64_t &value) {
    // strtoull accepts "-1" and wraps it to the largest value, so a leading digit is required.
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        return false;
    }
    errno = 0;
    char *end = nullptr;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
    // A value past the largest unsigned long long sets ERANGE, and any trailing character fails.
    if (errno == ERANGE || *end != '\0') {
        return false;
    }
    value = parsed;
    return true;
}

bool parseRawType(const std::string &text, RawSampleType &type) {
    // The names accepted are exactly those in rawSampleKinds, compared as whole texts.
    for (const RawSampleKind &kind : rawSampleKinds) {
        if (text == kind.name) {
            type = kind.type;
            return true;
        }
    }
    return false;
}

bool parseExaggeration(const std::string &text, double &value) {
    char *end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    // Besides being a whole finite number, the value must be above 0, so "0" and "-2" are refused.
    return !text.empty() && *end == '\0' && errno == 0 && std::isfinite(value) && value > 0.0;
}

// Decimal numbers separated by commas, as many as `values` holds.
bool parseNumbers(const std::string &text, std::vector<double> &values) {
    const char *at = text.c_str();
    for (std::size_t i = 0; i < values.size(); ++i) {
        char *end = nullptr;
        errno = 0;
        // With four values, "7.6,45.9,7.8,46.1" needs a comma after each of the first three
        // numbers and the end of the text after the fourth. An empty field such as "7.6,,7.8"
        // fails because strtod consumes nothing.
        values[i] = std::strtod(at, &end);
        const char expected = i + 1 < values.size() ? ',' : '\0';
        if (end == at || errno != 0 || !std::isfinite(values[i]) || *end != expected) {
            return false;
        }
        // Stepping past the separator that was just checked. After the last number the loop ends
        // before this pointer is used.
        at = end + 1;
    }
    return true;
}

bool isLatitude(double value) {
    return value >= -90.0 && value <= 90.0;
}
bool isLongitude(double value) {
    return value >= -180.0 && value <= 180.0;
}

std::string applyRegion(const std::string &text, MapRegion &region) {
    std::vector<double> box(4);
    // The first failing test names the problem. "7.8,45.9,7.6,46.1" gives "west less than east",
    // and so does any box whose west is not below its east, such as one crossing 180 degrees.
    const std::string problem =
        !parseNumbers(text, box)                       ? "four numbers"
        : !isLongitude(box[0]) || !isLongitude(box[2]) ? "longitudes from -180 to 180"
        : !isLatitude(box[1]) || !isLatitude(box[3])   ? "latitudes from -90 to 90"
        : box[0] >= box[2]                             ? "west less than east"
        : box[1] >= box[3]                             ? "south less than north"
                                                       : "";
    // An error leaves region unchanged, but parsing stops at any error anyway.
    if (!problem.empty()) {
        return "--region takes WEST,SOUTH,EAST,NORTH in degrees, " + problem + ", e.g. " +
               "7.6,45.9,7.8,46.1, not '" + text + "'";
    }
    region.west = box[0];
    region.south = box[1];
    region.east = box[2];
    region.north = box[3];
    return "";
}

std::string applyAround(const std::string &text, MapRegion &region) {
    std::vector<double> point(2);
    // Latitude comes first here, the order in which map applications give points, while --region
    // starts with a longitude.
    if (!parseNumbers(text, point) || !isLatitude(point[0]) || !isLongitude(point[1])) {
        return "--around takes LATITUDE,LONGITUDE in degrees, -90 to 90 and -180 to 180, e.g. "
               "45.9763,7.6586, not '" +
               text + "'";
    }
    region.latitude = point[0];
    region.longitude = point[1];
    return "";
}

// A side longer than the equator cannot be a square on the Earth's surface.
constexpr double largestRegionSizeKm = 40075.0; // the equator's length

std::string applySize(const std::string &text, MapRegion &region) {
    std::vector<double> size(1);
    // !(size > 0) also refuses 0 and negative sizes. The message prints the limit as 40075.
    if (!parseNumbers(text, size) || !(size[0] > 0.0) || size[0] > largestRegionSizeKm) {
        return "--size takes the side of the square in km, above 0 and at most " +
               std::to_string(int(largestRegionSizeKm)) + ", e.g. 20, not '" + text + "'";
    }
    region.sizeKm = size[0];
    return "";
}

bool parseNumber(const std::string &text, double &value) {
    char *end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && errno == 0 && std::isfinite(value);
}

bool parseSun(const std::string &text, SunPosition &sun) {
    // "315,45,1" fails because "45,1" is not one number. The azimuth may be 0 or 360, while the
    // altitude must be above 0 and at most 90.
    const std::size_t comma = text.find(',');
    return comma != std::string::npos && parseNumber(text.substr(0, comma), sun.azimuth) &&
           parseNumber(text.substr(comma + 1), sun.altitude) && sun.azimuth >= 0.0 &&
           sun.azimuth <= 360.0 && sun.altitude > 0.0 && sun.altitude <= 90.0;
}

// The error of a texture option's value, or an empty text.
std::string applyTextureOption(int id, const std::string &value, TextureOptions &texture) {
    switch (id) {
    case drape:
        // The path is stored even when it is empty, but the error then stops the parse.
        texture.drapePath = value;
        return value.empty() ? "--drape needs an image file, not an empty text" : "";
    case colours:
        texture.colourTablePath = value;
        return value.empty() ? "--colours needs a colour table file, not an empty text" : "";
    case sun:
        return parseSun(value, texture.sun)
                   ? ""
                   : "--sun takes AZIMUTH,ALTITUDE in degrees, azimuth 0 to 360 clockwise from "
                     "north, altitude above 0 up to 90, e.g. 315,45, not '" +
                         value + "'";
    case shade:
        // --shade takes no value, so its caller passes an empty text.
        texture.shadeDrape = true;
        return "";
    case seaLevel:
        // The flag is set before the value is checked, so a bad value still marks the level as
        // given, but the error stops the parse.
        texture.seaLevelGiven = true;
        return parseNumber(value, texture.seaLevel)
                   ? ""
                   : "--sea-level takes a height in metres, e.g. 0, not '" + value + "'";
    }
    return "";
}

// What the texture options ask that the rest of the command line cannot give, or an empty text.
std::string textureOptionsProblem(const GeneratorOptions &options, bool textureOptionGiven) {
    // Any texture option needs an imported file, since the generated landscape takes none of them.
    if (textureOptionGiven && options.importPaths.empty()) {
        return "--drape, --colours, --sun, --shade and --sea-level apply to a file given with "
               "--import";
    }
    // --shade only changes how a --drape image is shown.
    if (options.texture.shadeDrape && options.texture.drapePath.empty()) {
        return "--shade lays the hillshade over an image given with --drape";
    }
    return "";
}

// The error for one option's value, or an empty text.
std::string applyOption(int id, const std::string &value, GeneratorOptions &options,
                        bool *rawLayoutGiven) {
    RawLayout &raw = options.import.raw;
    switch (id) {
    case output:
        options.outputFolder = value;
        return value.empty() ? "--output needs a folder, not an empty text" : "";
    case import:
        options.importPaths.push_back(value);
        return value.empty() ? "--import needs a file name, not an empty text" : "";
    case seed:
        return parseSeed(value, options.seed)
                   ? ""
                   : "--seed takes a whole number from 0 to 18446744073709551615, not '" + value +
                         "'";
    case rawSize:
        *rawLayoutGiven = true;
        return parseRawSize(value, raw)
                   ? ""
                   : "--raw-size takes WIDTHxHEIGHT, each 1 to " + std::to_string(maximumRawSide) +
                         ", e.g. 1024x1024, not '" + value + "'";
    case byteOrder:
        *rawLayoutGiven = true;
        // Any value other than "big" selects little-endian order, and a value that is neither word
        // returns an error.
        raw.bigEndian = value == "big";
        return value == "big" || value == "little"
                   ? ""
                   : "--byte-order takes little or big, not '" + value + "'";
    case rawType:
        *rawLayoutGiven = true;
        return parseRawType(value, raw.type)
                   ? ""
                   : "--raw-type takes " + rawSampleTypeNames() + ", not '" + value + "'";
    case region:
        // The kind is set before the box is checked. Giving both --region and --around is refused
        // later, whatever their order.
        options.import.region.kind = MapRegion::Kind::box;
        return applyRegion(value, options.import.region);
    case around:
        options.import.region.kind = MapRegion::Kind::around;
        return applyAround(value, options.import.region);
    case regionSize:
        // --size changes only sizeKm, so it works whether it comes before or after --around.
        return applySize(value, options.import.region);
    case verticalExaggeration:
        // The value is written before it is checked, but a failure stops the parse.
        return parseExaggeration(value, options.import.verticalExaggeration)
                   ? ""
                   : "--vertical-exaggeration takes a finite number above 0, e.g. 2.5, not '" +
                         value + "'";
    case noData:
        // Set before the value is checked, like seaLevelGiven.
        options.import.declaresNoData = true;
        return parseNumber(value, options.import.noData)
                   ? ""
                   : "--nodata takes a finite number, e.g. -9999, not '" + value + "'";
    }
    return "";
}

std::string regionCombinationProblem(const std::set<int> &given, const GeneratorOptions &options) {
    // given holds the ids that went through applyOption, so this checks which options were named,
    // not their values.
    if (given.count(region) && given.count(around)) {
        return "--region and --around each choose the region: give one of them";
    }
    if (given.count(regionSize) && !given.count(around)) {
        return "--size is the side of the square given with --around";
    }
    // A region only selects part of imported files, so it needs at least one --import.
    if ((given.count(region) || given.count(around)) && options.importPaths.empty()) {
        return "--region and --around choose a part of the files given with --import";
    }
    return "";
}

} // namespace

ParsedOptions parseGeneratorOptions(const std::vector<std::string> &arguments) {
    ParsedOptions parsed{GeneratorOptions{}, ""};
    GeneratorOptions &options = parsed.options;
    // argv[0] is the program's name, which getopt_long skips. storage must not change after argv
    // is built, because its strings' buffers are what argv points into.
    std::vector<std::string> storage{importerName};
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &argument : storage) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    optind = 0; // getopt keeps its place between calls: start afresh
    opterr = 0; // our own one-line messages instead of getopt's
    bool rawLayoutGiven = false;
    std::set<int> given;
    bool textureOptionGiven = false;
    int id = 0;
    while (parsed.error.empty() &&
           (id = getopt_long(int(storage.size()), argv.data(), ":h", longOptions, nullptr)) != -1) {
        // After getopt_long returns, optind is past the argument it just read. The exception is
        // inside a group of short options, which the '?' case handles.
        const std::string current = argv[optind - 1];
        if (id == '?') {
            // Within a group of short options getopt has not moved on: optopt names the letter.
            const std::string unknown = optopt > 0 ? std::string("-") + char(optopt) : current;
            parsed.error = "unknown option '" + unknown + "' (see --help)";
        } else if (id == ':') {
            parsed.error = current + " needs a value (see --help)";
        } else if (id == 'h') {
            options.showHelp = true;
        } else if (id == version) {
            options.showVersion = true;
        } else if (id == listInputs) {
            options.listInputs = true;
        } else if (id >= drape && id <= seaLevel) {
            textureOptionGiven = true;
            // --shade takes no value, so optarg is null for it.
            parsed.error = applyTextureOption(id, optarg != nullptr ? optarg : "", options.texture);
        } else {
            // Every id left here is an option whose value is required, so getopt_long has already
            // returned ':' if it was missing.
            parsed.error = applyOption(id, optarg, options, &rawLayoutGiven);
            given.insert(id);
        }
    }
    // The generator takes no plain arguments, so the first argument that is not an option is
    // refused.
    if (parsed.error.empty() && optind < int(storage.size())) {
        parsed.error = "unexpected argument '" + storage[optind] + "' (see --help)";
    }
    if (parsed.error.empty()) {
        parsed.error = regionCombinationProblem(given, options);
    }
    if (parsed.error.empty() && rawLayoutGiven && options.importPaths.empty()) {
        parsed.error =
            "--raw-size, --raw-type and --byte-order describe a file given with --import";
    }
    // This relies on an unset exaggeration not being above 0. Any value that
    // --vertical-exaggeration stores is above 0.
    if (parsed.error.empty() && options.import.verticalExaggeration > 0.0 &&
        options.importPaths.empty()) {
        parsed.error = "--vertical-exaggeration applies to a file given with --import";
    }
    if (parsed.error.empty() && options.import.declaresNoData && options.importPaths.empty()) {
        parsed.error = "--nodata applies to a file given with --import";
    }
    if (parsed.error.empty()) {
        // Texture options are checked last, so a region or raw-layout problem is reported first.
        parsed.error = textureOptionsProblem(options, textureOptionGiven);
    }
    return parsed;
}

std::string generatorHelp(const std::string &commandName) {
    // The default folder is relative, so the help shows where it would land from the current
    // folder.
    const std::string absoluteDefault =
        std::filesystem::absolute(defaultOutputFolder).lexically_normal().string();
    // The default values are printed from the same constants the options use, so the help text
    // stays in step with them.
    return "Usage: " + commandName + " [options]\n" +
           "Makes the viewer's scene: HeightMap.raw, Terrain.png and the six sky faces\n"
           "(Front, Back, Left, Right, Top, Bottom .png). The same options give the same bytes.\n"
           "\n"
           "  --output FOLDER     where to write (default " +
           std::string(defaultOutputFolder) + " in the current folder,\n" +
           "                      here " + absoluteDefault +
           ")\n"
           "  --seed N            seed of the generated landscape, clouds and texture detail\n"
           "                      (default " +
           std::to_string(defaultSeed) +
           ")\n"
           "  --import FILE       your own elevation model instead of the generated landscape:\n"
           "                      GeoTIFF, SRTM .hgt, ESRI ASCII grid, greyscale PNG or any\n"
           "                      other raster GDAL reads, at least " +
           std::to_string(minimumImportSize) + "x" + std::to_string(minimumImportSize) +
           ". Nodata is filled\n"
           "                      or laid at the base, north is put up, ground proportions kept,\n"
           "                      and the map stands on a plinth\n"
           "                      --import may be repeated, and a folder means every raster\n"
           "                      in it: the files are joined into one map in the first\n"
           "                      file's coordinate system; where they overlap, the last\n"
           "                      one given with data there is shown\n"
           "  --region WEST,SOUTH,EAST,NORTH\n"
           "                      import only this box of longitude and latitude (degrees,\n"
           "                      WGS 84), e.g. 7.6,45.9,7.8,46.1; where it goes beyond the\n"
           "                      data, it lies on the plinth\n"
           "  --around LAT,LON    import only a square of ground centred here (degrees, as\n"
           "                      map applications give them, e.g. 45.9763,7.6586)\n"
           "  --size KM           the side of that square (default " +
           std::to_string(int(defaultRegionSizeKm)) +
           " km)\n"
           "  --vertical-exaggeration X\n"
           "                      heights X times steeper than the ground's own scale, any X\n"
           "                      above 0; a relief too high for the scene's 25.5 units at X\n"
           "                      stands smaller on a wider plinth. Default: the square root of\n"
           "                      the longer ground side over " +
           std::to_string(int(defaultExaggerationSpan / 1000.0)) +
           " km, at least 1x (45x for a\n"
           "                      4000 km continent, 5x for a 50 km plain); where the relief\n"
           "                      would not fit, less, down to what fills the range, yet a\n"
           "                      steep small area stays at 1x on a smaller map, down to 1/" +
           std::to_string(defaultShrinkLimit) +
           "\n"
           "                      of the square. The import states the one it took\n"
           "  --nodata VALUE      samples of VALUE are nodata, as if FILE declared it (in place\n"
           "                      of a value it declares)\n"
           "  --drape IMAGE       lay a picture over the map: an orthophoto, a scanned map or\n"
           "                      any raster GDAL reads (RGB, RGBA, palette or grey), warped\n"
           "                      onto the map's ground; without georeference it is taken to\n"
           "                      cover the map exactly. Where it has no data, the map's own\n"
           "                      colours show\n"
           "  --shade             lay the hillshade over the --drape image too (default: the\n"
           "                      image as it is)\n"
           "  --colours FILE      colour by a table as gdaldem color-relief reads it: lines of\n"
           "                      'elevation R G B [A]', elevation in the map's unit or N% of\n"
           "                      its range, interpolated between lines; hillshaded\n"
           "  --sun AZ,ALT        the sun that shades an imported map, in degrees: azimuth\n"
           "                      clockwise from north, altitude above the horizon (default\n"
           "                      315,45, as gdaldem hillshade)\n"
           "  --sea-level METRES  heights at or below this are sea, darker with depth (default:\n"
           "                      below 0 m, for heights in metres)\n"
           "  --raw-size WxH      FILE holds raw samples, W across and H down, rows from north\n"
           "  --raw-type TYPE     type of those samples: " +
           rawSampleTypeNames() + "\n                      (default " +
           rawSampleKind(RawLayout{}.type).name +
           "); int16 treats -32768 as nodata, as SRTM does\n"
           "  --byte-order ORDER  byte order of those samples: little (default) or big\n"
           "  --list-inputs       print every file the import with these options would read\n"
           "                      (sidecars, a VRT's sources), each ended by a NUL byte, and\n"
           "                      write nothing: what a cache of scenes must watch\n"
           "  --version           show the version\n"
           "  --help              show this text\n"
           "\n"
           "A refused input changes nothing in the output folder: the eight files are replaced\n"
           "together, never some of them.\n";
}

std::string generatorVersion() {
    // The text shows the generator's version together with the release name of the GDAL it runs
    // with.
    return std::string(importerName) + " " + GENERATOR_VERSION + " (GDAL " +
           GDALVersionInfo("RELEASE_NAME") + ")\n";
}
