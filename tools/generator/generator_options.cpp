#include "generator_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gdal.h>
#include <getopt.h>

namespace {

constexpr long maximumRawSide = 1000000; // samples; far beyond any real map, and no overflow

enum OptionId {
    output = 1000,
    seed,
    import,
    rawSize,
    byteOrder,
    rawType,
    verticalExaggeration,
    version
};

const option longOptions[] = {
    {"output", required_argument, nullptr, output},
    {"seed", required_argument, nullptr, seed},
    {"import", required_argument, nullptr, import},
    {"raw-size", required_argument, nullptr, rawSize},
    {"byte-order", required_argument, nullptr, byteOrder},
    {"raw-type", required_argument, nullptr, rawType},
    {"vertical-exaggeration", required_argument, nullptr, verticalExaggeration},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, version},
    {nullptr, 0, nullptr, 0}};

// A side of --raw-size: digits only, within range; `end` is where the parse stopped.
bool parseSide(const char *text, char **end, int *side) {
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

bool parseRawSize(const std::string &text, RawLayout &raw) {
    char *end = nullptr;
    return parseSide(text.c_str(), &end, &raw.width) && *end == 'x' &&
           parseSide(end + 1, &end, &raw.height) && *end == '\0';
}

bool parseSeed(const std::string &text, std::uint64_t &value) {
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        return false;
    }
    errno = 0;
    char *end = nullptr;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
    if (errno == ERANGE || *end != '\0') {
        return false;
    }
    value = parsed;
    return true;
}

bool parseRawType(const std::string &text, RawSampleType &type) {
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
    return !text.empty() && *end == '\0' && errno == 0 && std::isfinite(value) && value > 0.0;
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
        options.importPath = value;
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
        raw.bigEndian = value == "big";
        return value == "big" || value == "little"
                   ? ""
                   : "--byte-order takes little or big, not '" + value + "'";
    case rawType:
        *rawLayoutGiven = true;
        return parseRawType(value, raw.type)
                   ? ""
                   : "--raw-type takes " + rawSampleTypeNames() + ", not '" + value + "'";
    case verticalExaggeration:
        return parseExaggeration(value, options.import.verticalExaggeration)
                   ? ""
                   : "--vertical-exaggeration takes a number above 0, e.g. 2.5, not '" + value +
                         "'";
    }
    return "";
}

} // namespace

ParsedOptions parseGeneratorOptions(const std::vector<std::string> &arguments) {
    ParsedOptions parsed{GeneratorOptions{}, ""};
    GeneratorOptions &options = parsed.options;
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
    int id = 0;
    while (parsed.error.empty() &&
           (id = getopt_long(int(storage.size()), argv.data(), ":h", longOptions, nullptr)) != -1) {
        const std::string current = argv[optind - 1];
        if (id == '?') {
            parsed.error = "unknown option '" + current + "' (see --help)";
        } else if (id == ':') {
            parsed.error = current + " needs a value (see --help)";
        } else if (id == 'h') {
            options.showHelp = true;
        } else if (id == version) {
            options.showVersion = true;
        } else {
            parsed.error = applyOption(id, optarg, options, &rawLayoutGiven);
        }
    }
    if (parsed.error.empty() && optind < int(storage.size())) {
        parsed.error = "unexpected argument '" + storage[optind] + "' (see --help)";
    }
    if (parsed.error.empty() && rawLayoutGiven && options.importPath.empty()) {
        parsed.error =
            "--raw-size, --raw-type and --byte-order describe a file given with --import";
    }
    if (parsed.error.empty() && options.import.verticalExaggeration > 0.0 &&
        options.importPath.empty()) {
        parsed.error = "--vertical-exaggeration applies to a file given with --import";
    }
    return parsed;
}

std::string generatorHelp(const std::string &commandName) {
    const std::string absoluteDefault =
        std::filesystem::absolute(defaultOutputFolder).lexically_normal().string();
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
           "  --vertical-exaggeration X\n"
           "                      heights X times steeper than the ground's own scale (default:\n"
           "                      the heights fill the whole 0-255 range; the import says the\n"
           "                      exaggeration that gives)\n"
           "  --raw-size WxH      FILE holds raw samples, W across and H down, rows from north\n"
           "  --raw-type TYPE     type of those samples: " +
           rawSampleTypeNames() + "\n                      (default " +
           rawSampleKind(RawLayout{}.type).name +
           "); int16 treats -32768 as nodata, as SRTM does\n"
           "  --byte-order ORDER  byte order of those samples: little (default) or big\n"
           "  --version           show the version\n"
           "  --help              show this text\n"
           "\n"
           "A refused input changes nothing in the output folder: the eight files are replaced\n"
           "together, never some of them.\n";
}

std::string generatorVersion() {
    return std::string(importerName) + " " + GENERATOR_VERSION + " (GDAL " +
           GDALVersionInfo("RELEASE_NAME") + ")\n";
}
