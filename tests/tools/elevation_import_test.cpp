// Importing real elevation models: one raster per trap, written with GDAL's own drivers, and the
// property at stake checked in the written heightmap and texture: voids filled without spikes,
// the outside of an outline at the plinth's base, the order of negative and fractional heights,
// north up, ground proportions, the stated scale and footprint, and the summary.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <utility>

#include "elevation_raster.h"
#include "generator_run.h"
#include "temp_directory.h"
#include "text_lines.h"

namespace {

constexpr double voidValue = -32768.0;

class ElevationImportTest : public ::testing::Test {
protected:
    CommandResult run;

    ImportedScene import(const std::string &file, const std::string &extra = "") {
        run = runGenerator("--import " + file + " --output out " + extra);
        EXPECT_EQ(run.status, 0) << run.output;
        ImportedScene scene = readImportedScene("out");
        expectPlinth(scene);
        return scene;
    }

    // Every border sample at the base, so the mesh's joined far edges meet without a cliff.
    static void expectPlinth(const ImportedScene &scene) {
        for (int i = 0; i < heightmapSize; ++i) {
            ASSERT_EQ(scene.at(i, 0), 0) << "north border at column " << i;
            ASSERT_EQ(scene.at(i, heightmapSize - 1), 0) << "south border at column " << i;
            ASSERT_EQ(scene.at(0, i), 0) << "west border at row " << i;
            ASSERT_EQ(scene.at(heightmapSize - 1, i), 0) << "east border at row " << i;
        }
    }

public:
    // Along every row of the map's inside, heights that rise eastwards in the file do so in
    // the heightmap too, within a rounding step.
    static void expectRisingEastwards(const ImportedScene &scene) {
        const Box box = mapBox(scene);
        ASSERT_GT(box.width(), 100);
        for (int z = box.top + 2; z <= box.bottom - 2; ++z) {
            for (int x = box.left + 2; x < box.right - 2; ++x) {
                ASSERT_GE(scene.at(x + 1, z), scene.at(x, z) - 1) << "at " << x << ", " << z;
            }
            ASSERT_GT(scene.at(box.right - 2, z), scene.at(box.left + 2, z) + 100) << "row " << z;
        }
    }

protected:
    TempDirectory folder;
};

TEST_F(ElevationImportTest, KeepsLowHillsGreenWhereAnImageWouldBeSnowy) {
    const auto hills = [](int column, int row) {
        return 100.0 +
               400.0 * std::exp(-(std::pow(column - 100, 2) + std::pow(row - 100, 2)) / 800.0);
    };
    Raster image = makeRaster(200, 200, hills);
    image.type = GDT_UInt16;
    writeRaster("hills.tif", "GTiff", projected(makeRaster(200, 200, hills), 30.0));
    writeRaster("hills.png", "PNG", image);
    const auto snowyShare = [](const ImportedScene &scene) {
        int snowy = 0;
        for (int z = 0; z < heightmapSize; ++z) {
            for (int x = 0; x < heightmapSize; ++x) {
                const glm::vec3 colour = scene.colourAt(x, z);
                snowy += std::min({colour.r, colour.g, colour.b}) > 200.0f ? 1 : 0;
            }
        }
        return double(snowy) / (heightmapSize * heightmapSize);
    };
    // Metres: a 500 m hill has no snow. An image's heights have no unit: its top is white.
    EXPECT_EQ(snowyShare(import("hills.tif")), 0.0);
    EXPECT_GT(snowyShare(import("hills.png")), 0.005);
}

struct VoidCase {
    const char *name;
    const char *driver;
    const char *file;
    GDALDataType type;
    double noData;
    bool declared = true; // the file says which value is nodata
};

void PrintTo(const VoidCase &voidCase, std::ostream *out) {
    *out << voidCase.name;
}

class VoidFillingTest : public ::testing::TestWithParam<VoidCase> {};

TEST_P(VoidFillingTest, FillsAVoidInsideFromItsSurroundings) {
    TempDirectory folder;
    const VoidCase &c = GetParam();
    Raster raster = makeRaster(200, 200, [](int column, int) { return 100 + column; });
    if (std::string(c.driver) != "PNG") {
        raster = projected(raster, 30.0);
    }
    raster.type = c.type;
    raster.hasNoData = c.declared;
    raster.noData = c.noData;
    for (int row = 80; row < 120; ++row) {
        for (int column = 80; column < 130; ++column) {
            raster.values[std::size_t(row) * raster.width + column] = c.noData;
        }
    }
    writeRaster(c.file, c.driver, raster);
    const CommandResult run = runGenerator(std::string("--import ") + c.file + " --output out");
    ASSERT_EQ(run.status, 0) << run.output;
    ElevationImportTest::expectRisingEastwards(readImportedScene("out"));
    EXPECT_NE(run.output.find(" in 1 void, filled"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    NodataKinds, VoidFillingTest,
    ::testing::Values(VoidCase{"geoTiffNodata", "GTiff", "void.tif", GDT_Int16, voidValue},
                      // An SRTM void is -32768, which read unsigned would be a 32 km spike.
                      VoidCase{"srtmStyleFloat", "GTiff", "void32.tif", GDT_Float32, voidValue},
                      VoidCase{"asciiGridNodata", "AAIGrid", "void.asc", GDT_Int32, -9999.0},
                      // Signed 16-bit voids are -32768 even where no nodata is declared.
                      VoidCase{"int16Undeclared", "GTiff", "void16.tif", GDT_Int16, voidValue,
                               false},
                      // A PNG marks it with its transparent grey value.
                      VoidCase{"pngTransparent", "PNG", "void.png", GDT_UInt16, 0.0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ElevationImportTest, LaysTheOutsideOfAnOutlineAtThePlinthsBase) {
    constexpr int side = 200;
    constexpr double radius = 90.0;
    Raster raster = projected(makeRaster(side, side,
                                         [&](int column, int row) {
                                             const double r = std::hypot(column - 99.5, row - 99.5);
                                             return r > radius ? -9999.0 : 500.0 + 2.0 * r;
                                         }),
                              50.0);
    raster.hasNoData = true;
    raster.noData = -9999.0;
    writeRaster("island.tif", "GTiff", raster);
    const ImportedScene scene = import("island.tif");
    // The disc touches the map's square at its four sides; the corners outside it lie at base.
    int atBase = 0;
    int inside = 0;
    for (int z = 0; z < heightmapSize; ++z) {
        for (int x = 0; x < heightmapSize; ++x) {
            const double r = std::hypot(x - 127.5, z - 127.5) / 126.0 * 100.0;
            if (r < radius - 3.0) {
                ASSERT_GT(scene.at(x, z), 0) << "inside the outline at " << x << ", " << z;
                ++inside;
            } else if (r > radius + 3.0) {
                ASSERT_EQ(scene.at(x, z), 0) << "outside the outline at " << x << ", " << z;
                ++atBase;
            }
        }
    }
    EXPECT_GT(atBase, 10000);
    EXPECT_GT(inside, 30000);
    EXPECT_NE(run.output.find("outside the map's outline"), std::string::npos) << run.output;
}

TEST_F(ElevationImportTest, KeepsTheOrderOfNegativeAndFractionalHeights) {
    // -50.25 m to 26.25 m in steps of 0.3 m: wraps if read unsigned, collapses if rounded.
    writeRaster(
        "coast.tif", "GTiff",
        projected(makeRaster(256, 64, [](int column, int) { return -50.25 + 0.3 * column; }),
                  100.0));
    // Exaggerated so that the heights span most of the range: a wrap or a collapse then shows.
    const ImportedScene scene = import("coast.tif", "--vertical-exaggeration 30");
    expectRisingEastwards(scene);
    // Heights in metres: below sea level is water, above it green land.
    const Box box = mapBox(scene);
    const int z = (box.top + box.bottom) / 2;
    const glm::vec3 sea = scene.colourAt(box.left + 4, z);
    const glm::vec3 land = scene.colourAt(box.right - 4, z);
    EXPECT_GT(sea.b, sea.g) << "west, 50 m deep";
    EXPECT_GT(sea.b, sea.r) << "west, 50 m deep";
    EXPECT_GT(land.g, land.b) << "east, 26 m high";
    EXPECT_GT(land.g, land.r) << "east, 26 m high";
}

// A peak in the north-west of the ground, stored however each format stores its rows.
double northWestPeak(int column, int row, int side) {
    const double x = double(column) / side - 0.25;
    const double y = double(row) / side - 0.2;
    return 200.0 + 800.0 * std::exp(-(x * x + y * y) / 0.01);
}

struct Orientation {
    const char *name;
    const char *driver;
    const char *file;
    int side;
    bool southUp;  // rows stored from the south
    bool eastLeft; // columns stored from the east
    bool georeferenced;
};

void PrintTo(const Orientation &orientation, std::ostream *out) {
    *out << orientation.name;
}

Raster storedAs(const Orientation &o) {
    Raster raster = makeRaster(o.side, o.side, [&](int column, int row) {
        return northWestPeak(o.eastLeft ? o.side - 1 - column : column,
                             o.southUp ? o.side - 1 - row : row, o.side);
    });
    raster.type = std::string(o.driver) == "PNG" ? GDT_UInt16 : GDT_Int16;
    if (o.georeferenced) {
        raster = geographic(raster, 1.0 / (o.side - 1), 45.5);
        std::array<double, 6> &t = raster.geoTransform;
        if (o.southUp) {
            t[3] -= o.side * -t[5];
            t[5] = -t[5];
        }
        if (o.eastLeft) {
            t[0] += o.side * t[1];
            t[1] = -t[1];
        }
    }
    return raster;
}

class ElevationOrientationTest : public ::testing::TestWithParam<Orientation> {};

TEST_P(ElevationOrientationTest, PutsNorthAtTheFarSide) {
    TempDirectory folder;
    const Orientation &o = GetParam();
    writeRaster(o.file, o.driver, storedAs(o));
    const CommandResult run = runGenerator(std::string("--import ") + o.file + " --output out");
    ASSERT_EQ(run.status, 0) << run.output;
    const ImportedScene scene = readImportedScene("out");
    int peakX = 0;
    int peakZ = 0;
    for (int z = 0; z < heightmapSize; ++z) {
        for (int x = 0; x < heightmapSize; ++x) {
            if (scene.at(x, z) > scene.at(peakX, peakZ)) {
                peakX = x;
                peakZ = z;
            }
        }
    }
    // Heightmap row 0 is the far side at the start pose, column 0 the left.
    EXPECT_LT(peakX, 128) << "the peak is not in the west";
    EXPECT_LT(peakZ, 128) << "the peak is not in the north";
}

INSTANTIATE_TEST_SUITE_P(
    Storage, ElevationOrientationTest,
    ::testing::Values(Orientation{"geoTiffNorthUp", "GTiff", "n.tif", 128, false, false, true},
                      Orientation{"geoTiffSouthUp", "GTiff", "s.tif", 128, true, false, true},
                      Orientation{"geoTiffEastLeft", "GTiff", "e.tif", 128, false, true, true},
                      Orientation{"srtmTile", "SRTMHGT", "N45E010.hgt", 1201, false, false, true},
                      Orientation{"asciiGrid", "AAIGrid", "grid.asc", 128, false, false, true},
                      Orientation{"png16Image", "PNG", "image.png", 128, false, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

struct Proportions {
    const char *name;
    const char *driver;
    const char *file;
    Raster raster;
    double groundAspect; // width over height on the ground
};

void PrintTo(const Proportions &proportions, std::ostream *out) {
    *out << proportions.name;
}

Raster rolling(int width, int height) {
    Raster raster = makeRaster(width, height, [](int column, int row) {
        return 300.0 + 100.0 * std::sin(column * 0.1) * std::cos(row * 0.13);
    });
    return raster;
}

Raster asUInt16(Raster raster) {
    raster.type = GDT_UInt16;
    return raster;
}

Raster withoutCrs(Raster raster) {
    raster.epsg = 0;
    return raster;
}

class ElevationProportionsTest : public ::testing::TestWithParam<Proportions> {};

TEST_P(ElevationProportionsTest, KeepTheGroundsShapeCentred) {
    TempDirectory folder;
    const Proportions &p = GetParam();
    writeRaster(p.file, p.driver, p.raster);
    const CommandResult run = runGenerator(std::string("--import ") + p.file + " --output out");
    ASSERT_EQ(run.status, 0) << run.output;
    const Box box = mapBox(readImportedScene("out"));
    EXPECT_NEAR(double(box.width()) / box.height(), p.groundAspect, 0.04 * p.groundAspect)
        << box.width() << " x " << box.height();
    EXPECT_NEAR(box.left, heightmapSize - 1 - box.right, 1);
    EXPECT_NEAR(box.top, heightmapSize - 1 - box.bottom, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Maps, ElevationProportionsTest,
    ::testing::Values(
        // Square degrees at 60 degrees north are half as wide as high on the ground.
        Proportions{"degreesAt60North", "GTiff", "sixty.tif",
                    geographic(rolling(200, 100), 0.01, 60.0), 1.0},
        // An ASCII grid without its .prj: degrees judged from its coordinates.
        Proportions{"degreesAt60NorthWithoutCrs", "AAIGrid", "sixty.asc",
                    withoutCrs(geographic(rolling(200, 100), 0.01, 60.0)), 1.0},
        Proportions{"degreesAtTheEquator", "GTiff", "equator.tif",
                    geographic(rolling(200, 100), 0.01, 0.0), 2.0},
        Proportions{"projectedWide", "GTiff", "wide.tif", projected(rolling(300, 150), 25.0), 2.0},
        Proportions{"projectedTall", "AAIGrid", "tall.asc", projected(rolling(100, 250), 10.0),
                    0.4},
        Proportions{"imageWide", "PNG", "wide.png", asUInt16(rolling(300, 150)), 2.0},
        // Pixels of no size say nothing of the ground: the raster is taken as an image.
        Proportions{"zeroPixelSize", "GTiff", "zero.tif", projected(rolling(300, 150), 0.0), 2.0}),
    [](const auto &info) { return std::string(info.param.name); });

double reportedNumber(const std::string &output, const std::string &label) {
    const std::size_t at = output.find(label);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no '" << label << "' in: " << output;
        return 0.0;
    }
    return std::strtod(output.c_str() + at + label.size(), nullptr);
}

// The map's size in world units, from the texture: the plinth around it is one plain colour.
struct Footprint {
    double width;
    double height;
};

Footprint texturedFootprint(const ImportedScene &scene) {
    const int side = scene.textureSide;
    int left = side;
    int right = -1;
    int top = side;
    int bottom = -1;
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            const std::uint8_t *pixel = &scene.texture[(std::size_t(row) * side + column) * 3];
            if (!std::equal(pixel, pixel + 3, scene.texture.data())) {
                left = std::min(left, column);
                right = std::max(right, column);
                top = std::min(top, row);
                bottom = std::max(bottom, row);
            }
        }
    }
    const double unitsPerTexel = double(heightmapSize) / side;
    return {(right - left + 1) * unitsPerTexel, (bottom - top + 1) * unitsPerTexel};
}

// A flat floor in the west, a steep rise across the middle and a flat top in the east: both flat
// parts keep their heights through every filter, so the relief can be measured to a level.
Raster mesa(int side, double pixel, double floor, double top) {
    return projected(makeRaster(side, side,
                                [&](int column, int) {
                                    const double across = double(column) / side;
                                    const double rise = std::clamp((across - 0.3) / 0.4, 0.0, 1.0);
                                    return floor + (top - floor) * rise;
                                }),
                     pixel);
}

struct ScaleCase {
    const char *name;
    Raster raster;
    const char *arguments;
    double exaggeration; // the one expected; 0: whatever fills the 0-255 range
    double footprint;    // world units across the longer side; 0: smaller than the whole square
};

void PrintTo(const ScaleCase &scaleCase, std::ostream *out) {
    *out << scaleCase.name;
}

class ElevationScaleTest : public ::testing::TestWithParam<ScaleCase> {};

// The stated exaggeration, footprint and size of a unit hold in the scene: the map covers the
// stated part of the square and its relief in world units is the ground's times the exaggeration.
TEST_P(ElevationScaleTest, ShowsTheReliefAtTheStatedScale) {
    TempDirectory folder;
    const ScaleCase &c = GetParam();
    writeRaster("map.tif", "GTiff", c.raster);
    const CommandResult run =
        runGenerator(std::string("--import map.tif --output out ") + c.arguments);
    ASSERT_EQ(run.status, 0) << run.output;
    const ImportedScene scene = readImportedScene("out");
    const double exaggeration = reportedNumber(run.output, "Vertical exaggeration: ");
    const double footprint = reportedNumber(run.output, "Footprint: ");
    const double metresPerUnit = reportedNumber(run.output, " world units, one unit ");
    if (c.exaggeration > 0.0) {
        EXPECT_NEAR(exaggeration, c.exaggeration, 0.005) << run.output;
    }
    if (c.footprint > 0.0) {
        EXPECT_NEAR(footprint, c.footprint, 0.01) << run.output;
    } else {
        EXPECT_LT(footprint, 250.0) << run.output;
        EXPECT_NE(run.output.find("smaller than the whole square"), std::string::npos)
            << run.output;
    }
    const Footprint textured = texturedFootprint(scene);
    EXPECT_NEAR(textured.width, footprint, 0.5);
    EXPECT_NEAR(textured.height, footprint, 0.5);
    EXPECT_NEAR(metresPerUnit, c.raster.width * c.raster.geoTransform[1] / footprint,
                0.001 * metresPerUnit);
    // Inside the flat floor and the flat top, clear of the map's edges and of the rise.
    const int floorLevel = scene.at(int(std::lround(128.0 - 0.35 * footprint)), 128);
    const int topLevel = scene.at(int(std::lround(128.0 + 0.35 * footprint)), 128);
    const auto [floor, top] = std::minmax_element(c.raster.values.begin(), c.raster.values.end());
    const double groundRelief = (*top - *floor) / metresPerUnit;
    EXPECT_NEAR((topLevel - floorLevel) / heightmapBytesPerUnit, exaggeration * groundRelief,
                1.0 / heightmapBytesPerUnit);
    if (c.exaggeration == 0.0) {
        EXPECT_GE(topLevel, 254);
    }
}

// A 4 km hill 20 m high, a 20 km ridge 1200 m high, a 2 km crag 1200 m high, a 200 m cliff.
INSTANTIATE_TEST_SUITE_P(
    Maps, ElevationScaleTest,
    ::testing::Values(
        // The default grows with the square root of the extent: sqrt(4 km / 2 km).
        ScaleCase{"lowHillByDefault", mesa(200, 20.0, 100.0, 120.0), "", std::sqrt(2.0), 252.0},
        ScaleCase{"lowHillAt10x", mesa(200, 20.0, 100.0, 120.0), "--vertical-exaggeration 10", 10.0,
                  252.0},
        // 50x would need 50 units of relief over 252 units: the map shrinks to fit.
        ScaleCase{"lowHillAt50x", mesa(200, 20.0, 100.0, 120.0), "--vertical-exaggeration 50", 50.0,
                  0.0},
        // sqrt(20 km / 2 km) would not fit: the default fills the range instead.
        ScaleCase{"ridgeByDefault", mesa(200, 100.0, 100.0, 1300.0), "", 0.0, 252.0},
        ScaleCase{"ridgeAt10x", mesa(200, 100.0, 100.0, 1300.0), "--vertical-exaggeration 10", 10.0,
                  0.0},
        // True scale fits the crag only on a smaller map; the default keeps to true scale too.
        ScaleCase{"cragAtTrueScale", mesa(200, 10.0, 1000.0, 2200.0), "--vertical-exaggeration 1",
                  1.0, 0.0},
        ScaleCase{"cragByDefault", mesa(200, 10.0, 1000.0, 2200.0), "", 1.0, 0.0},
        ScaleCase{"cragAtHalf", mesa(200, 10.0, 1000.0, 2200.0), "--vertical-exaggeration 0.5", 0.5,
                  0.0},
        // At true scale the cliff would be a speck: the default stops at an eighth of the square.
        ScaleCase{"cliffByDefault", mesa(200, 1.0, 1000.0, 2200.0), "", 0.0, 252.0 / 8.0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ElevationImportTest, ShrinksTheMapAsTheExaggerationGrows) {
    writeRaster("crag.tif", "GTiff", mesa(200, 10.0, 1000.0, 2200.0));
    double previous = 256.0;
    for (const char *exaggeration : {"0.1", "0.5", "1", "4"}) {
        import("crag.tif", std::string("--vertical-exaggeration ") + exaggeration);
        const double footprint = reportedNumber(run.output, "Footprint: ");
        EXPECT_LT(footprint, previous) << exaggeration << "x";
        previous = footprint;
    }
}

// An exaggeration that leaves nothing to see is refused rather than written.
TEST_F(ElevationImportTest, RefusesAnExaggerationThatLeavesNoMap) {
    writeRaster("crag.tif", "GTiff", mesa(200, 10.0, 1000.0, 2200.0));
    writeFile("out/HeightMap.raw", std::string("old"));
    for (const auto &[exaggeration, reason] :
         {std::pair{"1e9", "world units across"}, std::pair{"1e-9", "would be flat"}}) {
        const CommandResult refused = runGenerator(
            std::string("--import crag.tif --output out --vertical-exaggeration ") + exaggeration);
        EXPECT_NE(refused.status, 0) << exaggeration;
        EXPECT_EQ(lineCount(refused.output), 1) << refused.output;
        EXPECT_NE(refused.output.find(reason), std::string::npos) << refused.output;
        EXPECT_EQ(readFile("out/HeightMap.raw"), "old");
    }
}

TEST_F(ElevationImportTest, SummarisesTheFileAndWarnsOfSpikes) {
    Raster raster = geographic(rolling(1201, 1201), 1.0 / 1200, 46.5);
    raster.type = GDT_Int16;
    raster.geoTransform[0] = 6.0 - 0.5 / 1200;
    for (int spike = 0; spike < 3; ++spike) {
        raster.values[std::size_t(300 + 200 * spike) * 1201 + 400] = 8000.0;
    }
    for (int row = 600; row < 620; ++row) {
        for (int column = 900; column < 920; ++column) {
            raster.values[std::size_t(row) * 1201 + column] = voidValue;
        }
    }
    writeRaster("N46E006.hgt", "SRTMHGT", raster);
    import("N46E006.hgt");
    const std::string absoluteOut = folder.path + "/out";
    for (const std::string &expected :
         {"File: " + folder.path + "/N46E006.hgt\n", std::string("Format: SRTMHGT"),
          std::string("Size: 1201x1201 samples of Int16"), std::string(" m, coloured by elevation"),
          std::string(" in 1 void, filled"), std::string("Orientation: north-up\n"),
          std::string("Ground: "), std::string(" km x "), std::string("Vertical exaggeration: "),
          std::string("samples read lie far outside the rest"), "Output: " + absoluteOut + "\n",
          "Wrote 8 files to " + absoluteOut}) {
        EXPECT_NE(run.output.find(expected), std::string::npos) << "no '" << expected << "' in:\n"
                                                                << run.output;
    }
}

// A large raster is read from its overview, not from every sample: here the overview, and only
// it, holds a ramp.
TEST_F(ElevationImportTest, ReadsALargeRasterFromItsOverview) {
    constexpr int side = 2048;
    writeRaster(
        "pyramid.tif", "GTiff",
        projected(makeRaster(side, side, [](int column, int row) { return (column + row) % 2; }),
                  10.0),
        {"TILED=YES"});
    {
        GDALDatasetUniquePtr dataset(
            GDALDataset::Open("pyramid.tif", GDAL_OF_RASTER | GDAL_OF_UPDATE));
        ASSERT_NE(dataset, nullptr);
        const int level = 2;
        ASSERT_EQ(dataset->BuildOverviews("AVERAGE", 1, &level, 0, nullptr, nullptr, nullptr),
                  CE_None);
        GDALRasterBand *overview = dataset->GetRasterBand(1)->GetOverview(0);
        ASSERT_NE(overview, nullptr);
        std::vector<float> ramp(std::size_t(side / 2) * (side / 2));
        for (std::size_t i = 0; i < ramp.size(); ++i) {
            ramp[i] = float(i % (side / 2));
        }
        ASSERT_EQ(overview->RasterIO(GF_Write, 0, 0, side / 2, side / 2, ramp.data(), side / 2,
                                     side / 2, GDT_Float32, 0, 0, nullptr),
                  CE_None);
    }
    expectRisingEastwards(import("pyramid.tif"));
}

TEST_F(ElevationImportTest, ConvertsHeightsInFeetToMetres) {
    Raster raster =
        projected(makeRaster(100, 100, [](int column, int) { return 10.0 * column; }), 30.0);
    raster.unit = "ft";
    writeRaster("feet.tif", "GTiff", raster);
    import("feet.tif");
    EXPECT_NE(run.output.find("Heights: 0.0 to 301.8 m"), std::string::npos) << run.output;
}

TEST_F(ElevationImportTest, WarnsWhenMostOfTheMapIsNodata) {
    Raster raster = projected(
        makeRaster(100, 100, [](int column, int row) { return column < 30 ? 100.0 + row : -1.0; }),
        30.0);
    raster.hasNoData = true;
    raster.noData = -1.0;
    writeRaster("sparse.tif", "GTiff", raster);
    import("sparse.tif");
    EXPECT_NE(run.output.find("Warning: most of the map is nodata"), std::string::npos)
        << run.output;
}

} // namespace
