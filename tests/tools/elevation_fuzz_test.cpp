// The importer's readers against damaged files: valid elevation models of each format with bytes
// flipped, runs overwritten and ends cut off, for a few seconds each. Every outcome must be a
// one-line refusal or a sound field; the sanitized build turns any wild read into a failure.
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>

#include "elevation_raster.h"
#include "heightmap_import.h"
#include "temp_directory.h"

namespace {

// Wall-clock time given to each format's damaged files. The number of runs therefore depends on
// machine speed, and the test only requires at least one.
constexpr std::chrono::seconds budgetPerFormat{2};

// Returns a damaged copy of `bytes`. The generator picks one of three damages: flip 1 to 8 single
// bits at random offsets, overwrite a run of 1 to 64 bytes with all 0x00 or all 0xFF, or cut the
// string to a random length. The caller's seed is untouched because the string is taken by value.
std::string mutated(std::string bytes, std::mt19937 &random) {
    // Picks an offset uniformly in [0, size - 1]. Used for truncation, this makes the result at
    // least one byte shorter, and possibly empty.
    const auto at = [&](std::size_t size) {
        return std::uniform_int_distribution<std::size_t>(0, size - 1)(random);
    };
    switch (random() % 3) {
    case 0:
        for (int flips = 1 + int(random() % 8); flips > 0; --flips) {
            bytes[at(bytes.size())] ^= char(1u << (random() % 8));
        }
        break;
    case 1: {
        const std::size_t start = at(bytes.size());
        // Clamps the run at the string's end: with 100 bytes, start 90 and a drawn length of 40,
        // only 10 bytes are overwritten. The size stays the same.
        const std::size_t length = std::min<std::size_t>(bytes.size() - start, 1 + random() % 64);
        bytes.replace(start, length, length, char(random() % 2 ? 0xFF : 0x00));
        break;
    }
    default:
        bytes.resize(at(bytes.size()));
    }
    return bytes;
}

// Either outcome passes, but neither may print a NaN or infinity. A refusal must be one line
// starting with the quoted file name. A field must fill the import square, with a finite positive
// scale, and every sample must map to between -0.5 and 255.5 byte units, so it rounds into 0 to
// 255.
void expectSound(const ImportedHeights &imported, const std::string &name) {
    for (const std::string &line : imported.summary) {
        EXPECT_FALSE(showsNonFiniteNumber(line)) << line;
    }
    EXPECT_FALSE(showsNonFiniteNumber(imported.error)) << imported.error;
    if (!imported.error.empty()) {
        EXPECT_EQ(imported.error.find('\n'), std::string::npos) << imported.error;
        // rfind from position 0 matches only at index 0, so this is a prefix test.
        EXPECT_EQ(imported.error.rfind("'" + name + "'", 0), 0u) << imported.error;
        return;
    }
    // An ASSERT here returns on the first bad value; the caller's HasFatalFailure check then ends
    // the loop.
    ASSERT_EQ(imported.field.samples.size(), std::size_t(importSquareSize) * importSquareSize);
    ASSERT_TRUE(std::isfinite(imported.scale.factor) && imported.scale.factor > 0.0f);
    for (const float sample : imported.field.samples) {
        ASSERT_TRUE(std::isfinite(sample));
        ASSERT_GE(imported.scale.toByteUnits(sample), -0.5f);
        ASSERT_LE(imported.scale.toByteUnits(sample), 255.5f);
    }
}

struct FuzzedFormat {
    const char *name;
    const char *driver;
    const char *file;
};

void PrintTo(const FuzzedFormat &format, std::ostream *out) {
    *out << format.name;
}

class ElevationFuzzTest : public ::testing::TestWithParam<FuzzedFormat> {};

TEST_P(ElevationFuzzTest, RefusesOrReadsSoundlyEveryDamagedFile) {
    TempDirectory folder;
    // Silences GDAL's own messages on damaged files, so only the importer's error text is judged.
    CPLSetErrorHandler(CPLQuietErrorHandler);
    const FuzzedFormat &format = GetParam();
    // The seed is a 48 x 40 ramp with nodata on row 20 east of column 30, so damaged files also
    // reach void handling.
    Raster raster =
        projected(makeRaster(48, 40,
                             [](int column, int row) {
                                 return row == 20 && column > 30 ? -32768.0 : column * 3 - row;
                             }),
                  30.0);
    // PNG holds only unsigned samples, so its seed is written as UInt16.
    raster.type = std::string(format.driver) == "PNG" ? GDT_UInt16 : GDT_Int16;
    raster.hasNoData = true;
    raster.noData = -32768.0;
    writeRaster(std::string("seed.") + format.file, format.driver, raster);
    const std::string seed = readFile(std::string("seed.") + format.file);
    // A fixed seed makes the sequence of damaged files the same on every run; only how far it gets
    // depends on the time budget.
    std::mt19937 random(12345);
    int runs = 0;
    const auto end = std::chrono::steady_clock::now() + budgetPerFormat;
    // Stops once expectSound has failed an ASSERT, so one bad file is reported rather than
    // thousands.
    while (std::chrono::steady_clock::now() < end && !HasFatalFailure()) {
        writeFile(format.file, mutated(seed, random));
        std::ostringstream progress;
        expectSound(importHeightmap({format.file}, ImportSettings{}, progress), format.file);
        ++runs;
    }
    std::cout << format.name << ": " << runs << " damaged files" << std::endl;
    EXPECT_GT(runs, 0);
}

// Each test instance is named after its format's name field, e.g. the suffix "png".
INSTANTIATE_TEST_SUITE_P(Formats, ElevationFuzzTest,
                         ::testing::Values(FuzzedFormat{"geoTiff", "GTiff", "fuzz.tif"},
                                           FuzzedFormat{"png", "PNG", "fuzz.png"},
                                           FuzzedFormat{"asciiGrid", "AAIGrid", "fuzz.asc"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
