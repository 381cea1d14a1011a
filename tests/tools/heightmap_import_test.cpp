// Importing a user's heightmap: the order of heights survives resampling at full precision for
// every sample type, and every kind of bad input is refused with one line, a failing exit
// status and no file touched in the output folder.
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "elevation_raster.h"
#include "generator_options.h"
#include "generator_run.h"
#include "heightmap_import.h"
#include "png_fixture.h"
#include "source_tree.h"
#include "temp_directory.h"
#include "text_lines.h"

namespace fs = std::filesystem;

namespace {

// A 16-bit greyscale PNG; libpng stores linear 16-bit samples unchanged.
std::vector<unsigned char> grey16Png(int width, int height,
                                     const std::vector<std::uint16_t> &samples) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    // One 16-bit linear grey channel, so each uint16 in samples becomes one pixel, row after row.
    image.format = PNG_FORMAT_LINEAR_Y;
    return writePngToMemory(image, samples.data());
}

// Rises by one 16-bit step a column: the whole ramp spans less than two 8-bit levels, so only
// an import at full precision can keep its order.
constexpr int rampWidth = 512;
// The box test below expects about 252 x 20: the 512 x 40 ramp scaled to fit the square, 40 × 252
// / 512 ≈ 19.7 rows.
constexpr int rampHeight = 40;

std::vector<std::uint16_t> rampSamples() {
    std::vector<std::uint16_t> samples;
    for (int y = 0; y < rampHeight; ++y) {
        for (int x = 0; x < rampWidth; ++x) {
            // Every row holds the same values, 20000 at the west edge up to 20511 at the east.
            samples.push_back(std::uint16_t(20000 + x));
        }
    }
    return samples;
}

// The samples as a raw file of the given type and byte order.
template <typename Sample>
std::vector<unsigned char> rawFile(const std::vector<double> &values, bool bigEndian) {
    std::vector<unsigned char> bytes;
    for (const double value : values) {
        // The cast truncates toward zero: the uint8 ramp of 0.5 a column gives 0, 0, 1, 1, … and
        // 255 at column 511 (255.5), so every value fits its type.
        const auto sample = static_cast<Sample>(value);
        unsigned char stored[sizeof(Sample)];
        std::memcpy(stored, &sample, sizeof(Sample));
        // memcpy gives the bytes in the host's order; reversing them swaps that order for the
        // big-endian cases.
        if (bigEndian) {
            std::reverse(stored, stored + sizeof(Sample));
        }
        bytes.insert(bytes.end(), stored, stored + sizeof(Sample));
    }
    return bytes;
}

std::vector<unsigned char> rawBytes(const std::vector<std::uint16_t> &samples, bool bigEndian) {
    // Each uint16 passes through a double and back unchanged, as every 16-bit value is exact in a
    // double.
    return rawFile<std::uint16_t>({samples.begin(), samples.end()}, bigEndian);
}

// A ramp of `step` a column from `first`, with `voids` samples of -32768 in the middle row.
std::vector<double> rampValues(double first, double step, int voids = 0) {
    std::vector<double> values;
    for (int y = 0; y < rampHeight; ++y) {
        for (int x = 0; x < rampWidth; ++x) {
            // Only the middle row, row 20, holds voids: with voids = 6 these are columns 200 to
            // 205, each at -32768, the Int16 minimum.
            const bool isVoid = y == rampHeight / 2 && x >= 200 && x < 200 + voids;
            values.push_back(isVoid ? -32768.0 : first + step * x);
        }
    }
    return values;
}

// One parameter of the ramp test: name labels the case, file is written as ramp.in, and
// extraArguments tell the importer how to read a raw file; a PNG needs none.
struct RampCase {
    const char *name;
    std::vector<unsigned char> file;
    std::string extraArguments;
};

// Lets googletest print the case by its name instead of dumping the bytes of its file.
void PrintTo(const RampCase &ramp, std::ostream *out) {
    *out << ramp.name;
}

class RampImportTest : public ::testing::TestWithParam<RampCase> {};

TEST_P(RampImportTest, KeepsTheOrderOfHeights) {
    TempDirectory folder;
    writeFile("ramp.in", GetParam().file);
    // The extra arguments follow the output folder, so a raw file's layout options come last on
    // the line.
    const CommandResult run =
        runGenerator("--import ramp.in --output out " + GetParam().extraArguments);
    ASSERT_EQ(run.status, 0) << run.output;
    const ImportedScene scene = readImportedScene("out");
    const Box box = mapBox(scene);
    // 512 x 40 samples keep their shape, centred in the square.
    EXPECT_NEAR(box.width(), 252, 2);
    EXPECT_NEAR(box.height(), 20, 2);
    // The outermost rows and columns of the box are skipped; each inner sample is compared with
    // its eastern neighbour, the last comparison being of right - 2 with right - 1.
    for (int z = box.top + 1; z < box.bottom; ++z) {
        for (int x = box.left + 1; x < box.right - 1; ++x) {
            ASSERT_LE(scene.at(x, z), scene.at(x + 1, z)) << "at column " << x << ", row " << z;
        }
        // Order alone would let a flat row pass, so each row must also climb by more than 200 of
        // the 255 byte steps between its second and its second-to-last column.
        ASSERT_GT(scene.at(box.right - 1, z) - scene.at(box.left + 1, z), 200) << "row " << z;
    }
}

// Six sources of the same shape, each named after its case for the test's suffix; each raw one
// states its size, and its type or byte order where the importer could not assume them.
INSTANTIATE_TEST_SUITE_P(
    SixteenBitSources, RampImportTest,
    ::testing::Values(RampCase{"png", grey16Png(rampWidth, rampHeight, rampSamples()), ""},
                      RampCase{"rawLittleEndian", rawBytes(rampSamples(), false),
                               "--raw-size 512x40 --byte-order little"},
                      RampCase{"rawBigEndian", rawBytes(rampSamples(), true),
                               "--raw-size 512x40 --byte-order big"},
                      RampCase{"rawUint8", rawFile<std::uint8_t>(rampValues(0.0, 0.5), false),
                               "--raw-size 512x40 --raw-type uint8"},
                      // Negative heights, and SRTM's voids, which must not dig a pit.
                      RampCase{"rawInt16BigEndian",
                               rawFile<std::int16_t>(rampValues(-300.0, 1.0, 6), true),
                               "--raw-size 512x40 --raw-type int16 --byte-order big"},
                      // Fractional heights closer than any 16-bit step.
                      RampCase{"rawFloat32", rawFile<float>(rampValues(-1.5, 0.001), false),
                               "--raw-size 512x40 --raw-type float32"}),
    [](const auto &info) { return std::string(info.param.name); });

// Pixel i holds (i % levels) × 7: one level gives an all-zero, flat picture, five give 0 to 28,
// and 37 give 0 to 252, still within a byte.
std::vector<unsigned char> greyPng(int width, int height, int levels) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < width * height; ++i) {
        pixels.push_back(std::uint8_t(i % levels * 7));
    }
    return encodePng(width, height, 1, pixels);
}

// One refusal case; its arguments come first on the command line, before --output out.
struct BadInput {
    const char *name;
    std::vector<unsigned char> file; // written as "input"; none when empty
    std::string arguments;
    std::string reason; // part of the one line that explains the refusal
};

void PrintTo(const BadInput &input, std::ostream *out) {
    *out << input.name;
}

class BadInputRefusalTest : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputRefusalTest, PrintsOneLineFailsAndLeavesTheOutputAlone) {
    TempDirectory folder;
    const BadInput &input = GetParam();
    // A case with no file leaves input absent, which the missing-file and argument-only cases rely
    // on.
    if (!input.file.empty()) {
        writeFile("input", input.file);
    }
    // Made for every case, so the folder case has a directory to name.
    makeDirectories("folder");
    // A HeightMap.raw from an earlier run; after the refusal the folder must hold exactly it,
    // unchanged, so nothing was added, replaced or removed.
    writeFile("out/HeightMap.raw", std::string("old"));
    const CommandResult run = runGenerator(input.arguments + " --output out");
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(lineCount(run.output), 1) << run.output;
    EXPECT_NE(run.output.find(input.reason), std::string::npos) << run.output;
    std::vector<std::string> names;
    // Lists the entries by name, so any extra file left behind, temporary or not, shows up here.
    for (const auto &entry : fs::directory_iterator("out")) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"HeightMap.raw"});
    EXPECT_EQ(readFile("out/HeightMap.raw"), "old");
}

std::vector<unsigned char> truncated(std::vector<unsigned char> bytes) {
    // Keeps the first half: the PNG still opens from its header but its pixel data ends early,
    // which the truncatedPng case expects to be reported as cannot be read.
    bytes.resize(bytes.size() / 2);
    return bytes;
}

// Some numbers in the cases: 64 × 64 raw samples need 8192 bytes, two a sample, so 1000 is the
// wrong size; 800 bytes are right for 20 × 20 but that grid is too small; 18446744073709551616 is
// 2^64, one past the largest unsigned 64-bit value; 4294967297 is 2^32 + 1; and '' hands the
// importer an empty argument through the shell.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadInputRefusalTest,
    ::testing::Values(BadInput{"missingFile", {}, "--import missing.png", "cannot be opened"},
                      BadInput{"folder", {}, "--import folder", "is a folder"},
                      BadInput{"notPng",
                               {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'},
                               "--import input",
                               "is not a raster GDAL can read"},
                      BadInput{"truncatedPng", truncated(greyPng(200, 200, 37)), "--import input",
                               "cannot be read"},
                      BadInput{"colourPng", solidPng(64, 64, {10, 200, 30}), "--import input",
                               "colour"},
                      BadInput{"tooSmallPng", greyPng(31, 64, 5), "--import input", "too small"},
                      BadInput{"flatPng", greyPng(64, 64, 1), "--import input", "flat"},
                      BadInput{"rawWrongSize", std::vector<unsigned char>(1000, 1),
                               "--import input --raw-size 64x64", "need 8192"},
                      BadInput{"rawTooSmall", std::vector<unsigned char>(800, 1),
                               "--import input --raw-size 20x20", "too small"},
                      BadInput{"badByteOrder",
                               {},
                               "--import input --raw-size 64x64 --byte-order middle",
                               "little or big"},
                      BadInput{"unknownOption", {}, "--colour-me-surprised", "unknown option"},
                      BadInput{"unknownShortOption", {}, "-leading.tif", "unknown option '-l'"},
                      BadInput{"emptyImport", {}, "--import ''", "needs a file name"},
                      BadInput{"device", {}, "--import /dev/zero", "not a regular file"},
                      BadInput{"seedOverflow", {}, "--seed 18446744073709551616", "--seed takes"},
                      BadInput{"negativeSeed", {}, "--seed -1", "--seed takes"},
                      BadInput{"rawSizeOverflow",
                               {1, 2},
                               "--import input --raw-size 4294967297x2",
                               "--raw-size takes"},
                      BadInput{"rawTypeUnknown",
                               {1, 2},
                               "--import input --raw-size 64x64 --raw-type int64",
                               "uint8, uint16, int16 or float32"},
                      BadInput{"exaggerationNotANumber",
                               {1, 2},
                               "--import input --vertical-exaggeration lots",
                               "a finite number above 0"},
                      BadInput{"exaggerationZero",
                               {1, 2},
                               "--import input --vertical-exaggeration 0",
                               "a finite number above 0"},
                      BadInput{"exaggerationNegative",
                               {1, 2},
                               "--import input --vertical-exaggeration -2",
                               "a finite number above 0"},
                      BadInput{"exaggerationNan",
                               {1, 2},
                               "--import input --vertical-exaggeration nan",
                               "a finite number above 0"},
                      BadInput{"exaggerationInfinite",
                               {1, 2},
                               "--import input --vertical-exaggeration inf",
                               "a finite number above 0"},
                      BadInput{"exaggerationOverflow",
                               {1, 2},
                               "--import input --vertical-exaggeration 1e999",
                               "a finite number above 0"},
                      BadInput{"exaggerationWithoutImport",
                               {},
                               "--vertical-exaggeration 2",
                               "applies to a file given with --import"},
                      BadInput{"exaggerationOfAnImage", greyPng(64, 64, 37),
                               "--import input --vertical-exaggeration 2", "no ground"},
                      BadInput{"nodataNotANumber",
                               {1, 2},
                               "--import input --nodata nan",
                               "--nodata takes a finite number"},
                      BadInput{"nodataInfinite",
                               {1, 2},
                               "--import input --nodata -inf",
                               "--nodata takes a finite number"},
                      BadInput{"nodataBeyondADouble",
                               {1, 2},
                               "--import input --nodata 1e999",
                               "--nodata takes a finite number"},
                      BadInput{"nodataWithoutImport",
                               {},
                               "--nodata -9999",
                               "--nodata applies to a file given with --import"},
                      BadInput{"stray", {}, "stray", "unexpected argument"}),
    [](const auto &info) { return std::string(info.param.name); });

// The library gives the same refusal to code that links it, without a field to build from.
TEST(ImportHeightmapTest, RefusesAColourPngWithAReasonAndNoHeights) {
    TempDirectory folder;
    writeFile("colour.png", solidPng(64, 64, {200, 40, 40}));
    // Used in process, the library needs GDAL's drivers registered before it opens the file.
    GDALAllRegister();
    std::ostringstream progress;
    // Progress text goes to a stream the test never reads.
    const ImportedHeights imported = importHeightmap({"colour.png"}, ImportSettings{}, progress);
    EXPECT_EQ(imported.error, "'colour.png' is a colour image; a greyscale heightmap or "
                              "elevation model is needed");
    // A refusal carries no samples with it.
    EXPECT_TRUE(imported.field.samples.empty());
}

TEST(ImportHeightmapTest, RefusesAMapOfNodataOnly) {
    TempDirectory folder;
    // Every sample equals the nodata value set below, -9999, over a 64 x 64 grid of 30 m pixels.
    Raster raster = projected(makeRaster(64, 64, [](int, int) { return -9999.0; }), 30.0);
    raster.hasNoData = true;
    raster.noData = -9999.0;
    writeRaster("empty.tif", "GTiff", raster);
    const CommandResult run = runGenerator("--import empty.tif --output out");
    EXPECT_NE(run.status, 0);
    // The whole output is this one line: the importer's name, a colon, then the reason.
    EXPECT_EQ(run.output, std::string(importerName) +
                              ": 'empty.tif' holds no heights: every sample is nodata\n");
    // No output folder existed before this run, and the refusal creates none.
    EXPECT_FALSE(fs::exists("out"));
}

// A FIFO would block a reader forever, and nobody may be writing to it.
TEST(ImportHeightmapTest, RefusesAFifoWithoutReadingIt) {
    TempDirectory folder;
    // Nobody opens the other end, so opening it for reading would wait for a writer; runGenerator
    // has no time limit, so such a read would hang this test instead of failing it.
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    const CommandResult run = runGenerator("--import pipe --output out");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("'pipe' is not a regular file"), std::string::npos) << run.output;
}

// A file of 3 GiB that is no raster is refused from its first bytes, never read into memory.
TEST(ImportHeightmapTest, RefusesAHugeFileThatIsNoRasterWithoutReadingIt) {
    TempDirectory folder;
    writeFile("huge.bin", std::string("not a raster"));
    // The file grows to 3 GiB after its text, without the test writing any of those bytes.
    fs::resize_file("huge.bin", std::uintmax_t(3) << 30);
    // Spawned directly so wait4 can report its peak resident size, in KiB as compared below.
    const auto [peakKiB, status] = peakOfRun({"--import", "huge.bin", "--output", "out"});
    // Exactly 1: a crash or a failed spawn would give -1.
    EXPECT_EQ(status, 1);
    // 300 MiB, a tenth of the file's size.
    EXPECT_LT(peakKiB, 300 * 1024);
    EXPECT_FALSE(fs::exists("out"));
}

// The viewer's own heightmap goes back in as 8-bit raw samples.
TEST(ImportHeightmapTest, TakesTheViewersOwnHeightmapBack) {
    TempDirectory folder;
    const CommandResult run =
        runGenerator("--import " + sourceDirectory() +
                     "/Resources/Textures/HeightMap.raw --raw-size 256x256 --raw-type uint8 "
                     "--output out");
    ASSERT_EQ(run.status, 0) << run.output;
    const Box box = mapBox(readImportedScene("out"));
    // A square source fills the square, about 252 samples each way, as wide as the ramp's box.
    EXPECT_NEAR(box.width(), 252, 2);
    EXPECT_NEAR(box.height(), 252, 2);
}

} // namespace
