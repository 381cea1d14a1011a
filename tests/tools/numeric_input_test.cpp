// Numbers an elevation model may hold that are no numbers or no elevations: NaN, infinities and
// absurd values in samples, the band's scale and offset, pixel sizes and the geotransform; voids
// by the hundred thousand; a nodata value the file does not declare; grids in degrees without a
// coordinate system. Each is one raster written with GDAL's own drivers, and each either refuses
// in one line that names the fault or imports with a summary that tells the truth.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <sys/stat.h>

#include "elevation_raster.h"
#include "generator_run.h"
#include "temp_directory.h"
#include "text_lines.h"

namespace fs = std::filesystem;

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

Raster slope(int width = 64, int height = 64) {
    return projected(
        makeRaster(width, height, [](int column, int row) { return 100.0 + 2.0 * column + row; }),
        30.0);
}

Raster withScale(Raster raster, double scale, double offset) {
    raster.scale = scale;
    raster.offset = offset;
    return raster;
}

Raster withPixel(Raster raster, double pixel) {
    raster.geoTransform[1] = pixel;
    raster.geoTransform[5] = -pixel;
    return raster;
}

Raster withTransformTerm(Raster raster, int term, double value) {
    raster.geoTransform[std::size_t(term)] = value;
    return raster;
}

Raster asType(Raster raster, GDALDataType type) {
    raster.type = type;
    return raster;
}

// Samples of `value` in a band of columns at the west edge.
Raster withWestBand(Raster raster, double value) {
    for (std::size_t i = 0; i < raster.values.size(); ++i) {
        raster.values[i] = i % std::size_t(raster.width) < 5 ? value : raster.values[i];
    }
    return raster;
}

Raster everySample(Raster raster, double value) {
    std::fill(raster.values.begin(), raster.values.end(), value);
    return raster;
}

struct NumericCase {
    const char *name;
    Raster raster;
    std::string reason; // part of the one line of the refusal
};

void PrintTo(const NumericCase &numericCase, std::ostream *out) {
    *out << numericCase.name;
}

class NumericRefusalTest : public ::testing::TestWithParam<NumericCase> {};

TEST_P(NumericRefusalTest, NamesTheFaultInOneLineAndWritesNothing) {
    TempDirectory folder;
    const NumericCase &c = GetParam();
    writeRaster("map.tif", "GTiff", c.raster);
    writeFile("out/HeightMap.raw", std::string("old"));
    const CommandResult run = runGenerator("--import map.tif --output out");
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(lineCount(run.output), 1) << run.output;
    EXPECT_NE(run.output.find("'map.tif' "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.reason), std::string::npos) << run.output;
    EXPECT_FALSE(showsNonFiniteNumber(run.output)) << run.output;
    EXPECT_EQ(readFile("out/HeightMap.raw"), "old");
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, NumericRefusalTest,
    ::testing::Values(
        NumericCase{"nanScale", withScale(slope(), nan, 0.0),
                    "has a band scale that is not a number"},
        NumericCase{"nanOffset", withScale(slope(), 1.0, nan),
                    "has a band offset that is not a number"},
        NumericCase{"infiniteScale", withScale(slope(), infinity, 0.0),
                    "has a band scale that is infinite"},
        NumericCase{"zeroScale", withScale(slope(), 0.0, 5.0), "has a band scale of 0"},
        NumericCase{"absurdScale", withScale(slope(), 1e300, 0.0),
                    "scale (1e+300) and offset (0) make a height beyond any elevation"},
        NumericCase{"hugePixels", withPixel(slope(), 1e307),
                    "has pixels of 1e+307 x 1e+307 m: no map of the Earth"},
        // Each pixel is sound, but all of them together are no map of the Earth.
        NumericCase{"hugeGround", withPixel(slope(), 2e6), "has pixels of 2e+06 x 2e+06 m"},
        NumericCase{"zeroPixels", withPixel(slope(), 0.0), "has pixels of 0 x 0"},
        NumericCase{"vanishingPixels", withPixel(slope(), 1e-300),
                    "has pixels of 1e-300 x 1e-300 m: no map of the Earth"},
        NumericCase{"nanOrigin", withTransformTerm(slope(), 0, nan),
                    "has a geotransform term that is not a number"},
        NumericCase{"infiniteOrigin", withTransformTerm(slope(), 3, infinity),
                    "has a geotransform term that is infinite"},
        NumericCase{"geographicBeyondThePole",
                    withTransformTerm(geographic(slope(), 0.01, 45.0), 3, 150.0),
                    "has its centre at latitude 149.68, beyond the poles"},
        // Beyond a float's range: read as floats they would turn infinite and pass for nodata.
        NumericCase{"float64Samples1e300", asType(everySample(slope(), 1e300), GDT_Float64),
                    "holds a sample of 1e+300, beyond any elevation"},
        // An undeclared nodata value, quoted so that --nodata takes it back exactly.
        NumericCase{"undeclaredFloatNodata", withWestBand(slope(), -3.4028234663852886e38),
                    "(--nodata -3.4028235e+38 declares it)"},
        NumericCase{"undeclaredIntegerNodata",
                    asType(withWestBand(slope(), -2147483648.0), GDT_Int32),
                    "(--nodata -2147483648 declares it)"},
        NumericCase{"reliefBelowAMicrometre", withScale(slope(), 1e-12, 0.0),
                    "is flat: its heights differ by only "}),
    [](const auto &info) { return std::string(info.param.name); });

// Where a sound file holds odd numbers, the import goes on and its summary says what it found.
class NumericSummaryTest : public ::testing::TestWithParam<NumericCase> {};

TEST_P(NumericSummaryTest, ImportsAndSaysWhatItFound) {
    TempDirectory folder;
    const NumericCase &c = GetParam();
    writeRaster("map.tif", "GTiff", c.raster);
    const CommandResult run = runGenerator("--import map.tif --output out");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(c.reason), std::string::npos) << run.output;
    EXPECT_FALSE(showsNonFiniteNumber(run.output)) << run.output;
    EXPECT_GT(mapBox(readImportedScene("out")).width(), 150);
}

Raster withInfiniteSamples(Raster raster) {
    for (int row = 20; row < 30; ++row) {
        for (int column = 20; column < 30; ++column) {
            raster.values[std::size_t(row) * raster.width + column] = infinity;
        }
    }
    raster.values[std::size_t(40) * raster.width + 40] = -infinity;
    raster.values[std::size_t(50) * raster.width + 10] = nan;
    return raster;
}

// The grid turned clockwise about its first corner, its pixels staying square.
Raster rotated(Raster raster, double degrees) {
    const double pixel = raster.geoTransform[1];
    const double turn = degrees * M_PI / 180.0;
    raster.geoTransform[1] = pixel * std::cos(turn);
    raster.geoTransform[2] = -pixel * std::sin(turn);
    raster.geoTransform[4] = -pixel * std::sin(turn);
    raster.geoTransform[5] = -pixel * std::cos(turn);
    return raster;
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, NumericSummaryTest,
    ::testing::Values(
        // The infinite and NaN samples are voids, filled; the heights are the others'.
        NumericCase{"infiniteAndNanSamples", withInfiniteSamples(slope()),
                    "Heights: 100.0 to 289.0 m, coloured by elevation\nNodata: 102 of 4096 "
                    "samples read (2.5 %): 0 outside the map's outline, at the plinth's base; "
                    "102 in 3 voids"},
        NumericCase{"rotated45Degrees", rotated(slope(), 45.0),
                    "Orientation: rotated: its first row faces 45.0 degrees clockwise from north"},
        NumericCase{"sheared", withTransformTerm(slope(), 2, 30.0),
                    "Orientation: sheared: its rows and columns meet at 45.0 degrees"},
        // Turned by half a circle, the grid is only stored upside down: it is turned back.
        NumericCase{"rotated180Degrees", rotated(slope(), 180.0),
                    "Orientation: stored south-up, turned north-up, columns turned west to "
                    "east"},
        // A nodata value that is no number marks nothing here: every sample is a height.
        NumericCase{"nanNodata",
                    [] {
                        Raster raster = slope();
                        raster.hasNoData = true;
                        raster.noData = nan;
                        return raster;
                    }(),
                    "Nodata: none in the 4096 samples read"}),
    [](const auto &info) { return std::string(info.param.name); });

// Half a million voids, each a single sample, filled in seconds by one fill over the grid,
// with GDAL's work datasets in memory: nothing is written in the current folder, which a daemon
// started from / could not write.
TEST(ManyVoidsTest, FillInSecondsWritingNothingInTheCurrentFolder) {
    TempDirectory folder;
    constexpr int side = 1000;
    Raster raster = projected(makeRaster(side, side,
                                         [](int column, int row) {
                                             return (column + row) % 2 ? -9999.0 : 100.0 + column;
                                         }),
                              30.0);
    raster.hasNoData = true;
    raster.noData = -9999.0;
    writeRaster("voids.tif", "GTiff", raster);
    makeDirectories("start");
    // As root this does not stop a write, hence the check of the folder afterwards.
    ASSERT_EQ(chmod("start", 0555), 0);
    const auto begin = std::chrono::steady_clock::now();
    fs::current_path("start");
    const CommandResult run = runGenerator("--import ../voids.tif --output ../out");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    fs::current_path("..");
    chmod("start", 0755);
    ASSERT_EQ(run.status, 0) << run.output;
    // A fill per void took minutes here; the whole import takes a few seconds.
    EXPECT_LT(seconds, 30.0);
    EXPECT_TRUE(fs::is_empty("start"));
    EXPECT_NE(run.output.find(" in 498002 voids, filled"), std::string::npos) << run.output;
    expectRisingEastwards(readImportedScene("out"));
}

Raster withVoid(Raster raster, double value) {
    for (int row = 20; row < 40; ++row) {
        for (int column = 30; column < 60; ++column) {
            raster.values[std::size_t(row) * raster.width + column] = value;
        }
    }
    return raster;
}

// A nodata value named on the command line works as the file's own declaration would.
TEST(NodataOptionTest, TreatsTheValueAsTheFilesOwnNodata) {
    TempDirectory folder;
    Raster declared = withVoid(slope(100, 80), -9999.0);
    declared.hasNoData = true;
    declared.noData = -9999.0;
    Raster undeclared = declared;
    undeclared.hasNoData = false;
    writeRaster("declared.asc", "AAIGrid", declared);
    writeRaster("undeclared.asc", "AAIGrid", undeclared);
    const CommandResult own = runGenerator("--import declared.asc --output own");
    ASSERT_EQ(own.status, 0) << own.output;
    const CommandResult named =
        runGenerator("--import undeclared.asc --output named --nodata -9999");
    ASSERT_EQ(named.status, 0) << named.output;
    EXPECT_NE(named.output.find(" in 1 void, filled"), std::string::npos) << named.output;
    for (const char *file : {"/HeightMap.raw", "/Terrain.png"}) {
        EXPECT_EQ(readFile(std::string("named") + file), readFile(std::string("own") + file))
            << file;
    }
    // A value the file declares is replaced by the named one: here it marks nothing.
    const CommandResult replaced =
        runGenerator("--import declared.asc --output replaced --nodata -1");
    ASSERT_EQ(replaced.status, 0) << replaced.output;
    EXPECT_NE(replaced.output.find("Heights: -9999.0 to 377.0 m"), std::string::npos)
        << replaced.output;
    EXPECT_NE(replaced.output.find("Nodata: none in the 8000 samples read"), std::string::npos)
        << replaced.output;
}

// A DEM with 0 around its data, and raw samples with -9999 voids.
TEST(NodataOptionTest, LaysAFrameOfTheValueAtTheBaseAndFillsRawVoids) {
    TempDirectory folder;
    Raster framed = slope(100, 100);
    for (int row = 0; row < framed.height; ++row) {
        for (int column = 0; column < framed.width; ++column) {
            if (row < 10 || row >= 90 || column < 20 || column >= 80) {
                framed.values[std::size_t(row) * framed.width + column] = 0.0;
            }
        }
    }
    writeRaster("framed.tif", "GTiff", framed);
    const CommandResult run = runGenerator("--import framed.tif --output out --nodata 0");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Heights: 150.0 to 347.0 m"), std::string::npos) << run.output;
    const Box box = mapBox(readImportedScene("out"));
    // 60 x 80 of the 100 x 100 samples stand above the base, centred.
    EXPECT_NEAR(double(box.width()) / box.height(), 0.75, 0.04)
        << box.width() << "x" << box.height();

    const Raster ramp =
        withVoid(makeRaster(256, 64, [](int column, int) { return column; }), -9999.0);
    std::vector<float> samples(ramp.values.begin(), ramp.values.end());
    writeFile("ramp.raw", std::string(reinterpret_cast<const char *>(samples.data()),
                                      samples.size() * sizeof(float)));
    const CommandResult raw = runGenerator(
        "--import ramp.raw --raw-size 256x64 --raw-type float32 --nodata -9999 --output raw");
    ASSERT_EQ(raw.status, 0) << raw.output;
    EXPECT_NE(raw.output.find(" in 1 void, filled"), std::string::npos) << raw.output;
    expectRisingEastwards(readImportedScene("raw"));
}

struct DegreesCase {
    const char *name;
    Raster raster;
    std::string ground; // the summary's line
    double aspect;      // of the map's box in the heightmap
};

void PrintTo(const DegreesCase &degreesCase, std::ostream *out) {
    *out << degreesCase.name;
}

Raster withoutCrsAt(Raster raster, double west, double north, double cell) {
    raster.georeferenced = true;
    raster.epsg = 0;
    raster.geoTransform = {west, cell, 0.0, north, 0.0, -cell};
    return raster;
}

Raster waves(int width, int height) {
    return makeRaster(width, height, [](int column, int row) {
        return 1000.0 * std::sin(column / 30.0) * std::cos(row / 20.0);
    });
}

class GridWithoutCrsTest : public ::testing::TestWithParam<DegreesCase> {};

TEST_P(GridWithoutCrsTest, TakesDegreesWhereverTheyFit) {
    TempDirectory folder;
    const DegreesCase &c = GetParam();
    writeRaster("grid.asc", "AAIGrid", c.raster);
    const CommandResult run = runGenerator("--import grid.asc --output out");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Ground: " + c.ground + "\n"), std::string::npos) << run.output;
    const Box box = mapBox(readImportedScene("out"));
    EXPECT_NEAR(double(box.width()) / box.height(), c.aspect, 0.03 * c.aspect)
        << box.width() << "x" << box.height();
}

INSTANTIATE_TEST_SUITE_P(
    Grids, GridWithoutCrsTest,
    ::testing::Values(
        // The whole globe stored from 0 to 360 degrees east, in half-degree cells.
        DegreesCase{"global0To360", withoutCrsAt(waves(720, 360), 0.0, 90.0, 0.5),
                    "40075.02 km x 20037.51 km, pixels 55659.75 m x 55659.75 m at latitude "
                    "0.00 (no coordinate system: degrees assumed)",
                    2.0},
        // East of 180 degrees in fine cells: the Pacific of a 0-360 grid.
        DegreesCase{"pacificEastOf180", withoutCrsAt(waves(400, 200), 200.0, 20.0, 0.05),
                    "2150.53 km x 1113.19 km, pixels 5376.32 m x 5565.97 m at latitude 15.00 "
                    "(no coordinate system: degrees assumed)",
                    1.932},
        // Metre cells near the origin fit degrees' bounds too, but are too coarse for degrees.
        DegreesCase{"metresNearTheOrigin", withoutCrsAt(waves(120, 60), 0.0, 60.0, 1.0),
                    "0.12 km x 0.06 km, pixels 1.00 m x 1.00 m", 2.0}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
