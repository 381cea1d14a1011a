// Importing a region and tile sets: a region in degrees of a UTM model against GDAL's own warp
// of it, four SRTM tiles around their common corner against one merged file, nodata at a seam,
// a tile in another coordinate system, a region partly beyond the data, the companions of a
// raster in a folder, and the refusals of bad regions and folders.
#include <cmath>
#include <filesystem>
#include <gdal_utils.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>
#include <string>

#include "elevation_raster.h"
#include "generator_run.h"
#include "temp_directory.h"
#include "text_lines.h"

namespace {

namespace fs = std::filesystem;

// Hills over the Alps' degrees, the same wherever a tile samples them.
double alpineRelief(double longitude, double latitude) {
    const double dx = longitude - 8.0;
    const double dy = latitude - 47.0;
    return 800.0 + 1500.0 * std::exp(-(dx * dx + dy * dy) / 0.02) +
           150.0 * std::sin(longitude * 9.0) * std::cos(latitude * 7.0);
}

void writeSrtmTile(const std::string &folder, int latitude, int longitude) {
    writeRaster(folder + "/" + srtmTileName(latitude, longitude), "SRTMHGT",
                degreeGrid(longitude, latitude + 1, 1.0, 1200, alpineRelief));
}

CommandResult importInto(const std::string &output, const std::string &arguments) {
    const CommandResult run = runGenerator(arguments + " --output " + output);
    EXPECT_EQ(run.status, 0) << arguments << "\n" << run.output;
    return run;
}

// Within the box's rows and columns, `inset` samples in from its edges.
int largestHeightDifference(const ImportedScene &a, const ImportedScene &b, const Box &box,
                            int inset = 0) {
    int largest = 0;
    for (int z = box.top + inset; z <= box.bottom - inset; ++z) {
        for (int x = box.left + inset; x <= box.right - inset; ++x) {
            largest = std::max(largest, std::abs(a.at(x, z) - b.at(x, z)));
        }
    }
    return largest;
}

int largestColourDifference(const ImportedScene &a, const ImportedScene &b) {
    EXPECT_EQ(a.texture.size(), b.texture.size());
    int largest = 0;
    for (std::size_t i = 0; i < a.texture.size() && i < b.texture.size(); ++i) {
        largest = std::max(largest, std::abs(int(a.texture[i]) - int(b.texture[i])));
    }
    return largest;
}

// GDAL's own cut of a box of degrees out of a raster, at `pixel` metres, written as a GeoTIFF.
void writeGdalWarpOfRegion(const std::string &from, const std::string &to,
                           const std::array<double, 4> &box, double pixel) {
    GDALDatasetUniquePtr source(GDALDataset::Open(from.c_str(), GDAL_OF_RASTER));
    ASSERT_NE(source, nullptr);
    CPLStringList arguments;
    for (const std::string &argument :
         {std::string("-te"), std::to_string(box[0]), std::to_string(box[1]),
          std::to_string(box[2]), std::to_string(box[3]), std::string("-te_srs"),
          std::string("EPSG:4326"), std::string("-tr"), std::to_string(pixel),
          std::to_string(pixel)}) {
        arguments.AddString(argument.c_str());
    }
    GDALWarpAppOptions *options = GDALWarpAppOptionsNew(arguments.List(), nullptr);
    GDALDatasetH handle = GDALDataset::ToHandle(source.get());
    GDALDatasetUniquePtr warped(
        GDALDataset::FromHandle(GDALWarp(to.c_str(), nullptr, 1, &handle, options, nullptr)));
    GDALWarpAppOptionsFree(options);
    ASSERT_NE(warped, nullptr) << CPLGetLastErrorMsg();
}

// West, south, east, north in degrees of a box of UTM zone 32 north.
std::array<double, 4> utmBoxInDegrees(double minX, double minY, double maxX, double maxY) {
    OGRSpatialReference utm;
    utm.importFromEPSG(32632);
    OGRSpatialReference degrees;
    degrees.importFromEPSG(4326);
    degrees.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> toDegrees(
        OGRCreateCoordinateTransformation(&utm, &degrees));
    std::array<double, 4> box{};
    EXPECT_TRUE(
        toDegrees->TransformBounds(minX, minY, maxX, maxY, &box[0], &box[1], &box[2], &box[3], 21));
    return box;
}

std::string commaSeparated(const std::array<double, 4> &values) {
    return std::to_string(values[0]) + "," + std::to_string(values[1]) + "," +
           std::to_string(values[2]) + "," + std::to_string(values[3]);
}

TEST(RegionImportTest, ARegionInDegreesOfAUtmModelIsWhatGdalWarpCutsOut) {
    TempDirectory folder;
    // 18 km square of 30 m pixels; the region lies inside it, not on UTM's grid lines.
    writeRaster("utm.tif", "GTiff",
                projected(makeRaster(600, 600,
                                     [](int column, int row) {
                                         return 400.0 + 0.5 * column +
                                                300.0 * std::sin(column / 60.0) *
                                                    std::cos(row / 45.0);
                                     }),
                          30.0));
    const std::array<double, 4> region = utmBoxInDegrees(503000, 4985000, 515000, 4996000);
    const CommandResult run =
        importInto("out", "--import utm.tif --region " + commaSeparated(region));
    writeGdalWarpOfRegion("utm.tif", "warped.tif", region, 30.0);
    importInto("expected", "--import warped.tif");
    const ImportedScene scene = readImportedScene("out");
    const ImportedScene expected = readImportedScene("expected");
    const Box box = mapBox(scene);
    const Box expectedBox = mapBox(expected);
    EXPECT_NEAR(box.left, expectedBox.left, 1);
    EXPECT_NEAR(box.right, expectedBox.right, 1);
    EXPECT_NEAR(box.top, expectedBox.top, 1);
    EXPECT_NEAR(box.bottom, expectedBox.bottom, 1);
    // GDAL's box is a sample narrower than the region read, which rounds to the file's pixel
    // edges: the map's outline may move by a square sample, blending the plinth into the
    // heightmap's outermost samples, and the inside may differ by a rounding step more.
    EXPECT_LE(largestHeightDifference(scene, expected, box, 1), 2);
    // The region in degrees and in the file's metres.
    for (const std::string &expectedText :
         {std::string("Region: west "), std::string("(degrees, WGS 84)"),
          std::string("in the file's coordinates x "), std::string("(metre)")}) {
        EXPECT_NE(run.output.find(expectedText), std::string::npos) << run.output;
    }
}

TEST(RegionImportTest, FourTilesAroundTheirCornerAreTheMergedFilesRegion) {
    TempDirectory folder;
    makeDirectories("tiles");
    for (const auto &[latitude, longitude] :
         {std::pair{46, 7}, std::pair{46, 8}, std::pair{47, 7}, std::pair{47, 8}}) {
        writeSrtmTile("tiles", latitude, longitude);
    }
    writeRaster("merged.tif", "GTiff", degreeGrid(7.0, 48.0, 2.0, 2400, alpineRelief));
    const CommandResult tiles = importInto("fromTiles", "--import tiles --around 47,8");
    importInto("fromMerged", "--import merged.tif --around 47,8");
    const ImportedScene scene = readImportedScene("fromTiles");
    const ImportedScene merged = readImportedScene("fromMerged");
    EXPECT_LE(
        largestHeightDifference(scene, merged, Box{0, 0, heightmapSize - 1, heightmapSize - 1}), 1);
    // The tiles meet at the square's centre lines: a seam would show in the colours there.
    EXPECT_LE(largestColourDifference(scene, merged), 2);
    EXPECT_NE(tiles.output.find("Files: 4 mosaicked"), std::string::npos) << tiles.output;
    EXPECT_NE(tiles.output.find("4 of them reach the region"), std::string::npos) << tiles.output;
    // 20 km of ground both ways, around the corner.
    const Box box = mapBox(scene);
    EXPECT_NEAR(double(box.width()) / box.height(), 1.0, 0.03);
}

TEST(RegionImportTest, ARegionReadsOnlyTheTilesItReaches) {
    TempDirectory folder;
    makeDirectories("tiles");
    for (const auto &[latitude, longitude] :
         {std::pair{46, 7}, std::pair{46, 8}, std::pair{47, 7}, std::pair{47, 8}}) {
        writeSrtmTile("tiles", latitude, longitude);
    }
    const CommandResult run = importInto("out", "--import tiles --around 47.5,7.5 --size 10");
    EXPECT_NE(run.output.find("Files: 4 mosaicked"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("1 of them reach the region"), std::string::npos) << run.output;
}

// A tile whose overlap with the one before it is nodata must not punch a hole into it.
TEST(RegionImportTest, NodataOfALaterTileLeavesTheEarlierTilesDataAtTheSeam) {
    TempDirectory folder;
    const auto ramp = [](double west, int overlapVoid) {
        Raster raster =
            geographic(makeRaster(200, 200,
                                  [&](int column, int) {
                                      return column < overlapVoid
                                                 ? -9999.0
                                                 : 100.0 + 1000.0 * (west - 7.0) + 5.0 * column;
                                  }),
                       0.005, 46.5);
        raster.geoTransform[0] = west;
        raster.hasNoData = true;
        raster.noData = -9999.0;
        return raster;
    };
    // The second tile starts 0.9 degrees east of the first, 20 columns before its end.
    writeRaster("west.tif", "GTiff", ramp(7.0, 0));
    writeRaster("east.tif", "GTiff", ramp(7.9, 20));
    const CommandResult run = importInto("out", "--import west.tif --import east.tif");
    EXPECT_NE(run.output.find("Nodata: none"), std::string::npos) << run.output;
    const ImportedScene scene = readImportedScene("out");
    const Box box = mapBox(scene);
    // 1.9 degrees of longitude by one of latitude at 46.5 degrees north.
    const double groundAspect = 1.9 * std::cos(46.5 * M_PI / 180.0);
    EXPECT_NEAR(double(box.width()) / box.height(), groundAspect, 0.04 * groundAspect);
    for (int z = box.top + 2; z <= box.bottom - 2; ++z) {
        for (int x = box.left + 2; x < box.right - 2; ++x) {
            ASSERT_GE(scene.at(x + 1, z), scene.at(x, z) - 1) << "at " << x << ", " << z;
        }
    }
}

// Half a degree each way in degrees, and the next half degree east stored in UTM.
TEST(RegionImportTest, ATileInAnotherCoordinateSystemIsReprojectedToTheFirstOnes) {
    TempDirectory folder;
    const auto eastward = [](double west) {
        Raster raster =
            geographic(makeRaster(250, 250,
                                  [&](int column, int) {
                                      return 200.0 + 2000.0 * (west - 7.0) + 4.0 * column;
                                  }),
                       0.002, 46.25);
        raster.geoTransform[0] = west;
        return raster;
    };
    writeRaster("west.tif", "GTiff", eastward(7.0));
    writeRaster("eastInDegrees.tif", "GTiff", eastward(7.5));
    {
        GDALDatasetUniquePtr degrees(GDALDataset::Open("eastInDegrees.tif", GDAL_OF_RASTER));
        const char *arguments[] = {"-t_srs", "EPSG:32632", "-dstnodata", "-9999", nullptr};
        GDALWarpAppOptions *options =
            GDALWarpAppOptionsNew(const_cast<char **>(arguments), nullptr);
        GDALDatasetH handle = GDALDataset::ToHandle(degrees.get());
        GDALDatasetUniquePtr utm(GDALDataset::FromHandle(
            GDALWarp("eastInUtm.tif", nullptr, 1, &handle, options, nullptr)));
        GDALWarpAppOptionsFree(options);
        ASSERT_NE(utm, nullptr) << CPLGetLastErrorMsg();
    }
    const CommandResult run = importInto("out", "--import west.tif --import eastInUtm.tif");
    EXPECT_NE(run.output.find("Files: 2 mosaicked"), std::string::npos) << run.output;
    const ImportedScene scene = readImportedScene("out");
    const Box box = mapBox(scene);
    // One degree of longitude by half a degree of latitude at 46.25 degrees north.
    const double groundAspect = std::cos(46.25 * M_PI / 180.0) * 2.0;
    EXPECT_NEAR(double(box.width()) / box.height(), groundAspect, 0.05 * groundAspect);
    // The heights rise eastwards through both tiles; the reprojected one's corners beyond its
    // turned outline may lie on the plinth.
    const int z = (box.top + box.bottom) / 2;
    for (int x = box.left + 2; x < box.right - 6; ++x) {
        ASSERT_GE(scene.at(x + 1, z), scene.at(x, z) - 1) << "at " << x << ", " << z;
    }
    EXPECT_GT(scene.at(box.right - 6, z), scene.at(box.left + 2, z) + 150);
}

TEST(RegionImportTest, ARegionPartlyBeyondTheDataKeepsItsShapeOnThePlinth) {
    TempDirectory folder;
    writeSrtmTile(".", 46, 7);
    // The square's east half lies beyond the tile's east edge.
    const CommandResult run = importInto("out", "--import N46E007.hgt --around 46.5,8.0 --size 20");
    EXPECT_NE(run.output.find("partly beyond the data"), std::string::npos) << run.output;
    const ImportedScene scene = readImportedScene("out");
    const Box box = mapBox(scene);
    // The map stands in the west half of the square, its full height.
    EXPECT_NEAR(box.left, 2, 1);
    EXPECT_NEAR(box.right, 127, 2);
    EXPECT_NEAR(box.top, 2, 1);
    EXPECT_NEAR(box.bottom, heightmapSize - 3, 1);
    for (int z = 0; z < heightmapSize; ++z) {
        for (int x = 131; x < heightmapSize; ++x) {
            ASSERT_EQ(scene.at(x, z), 0) << "beyond the data at " << x << ", " << z;
        }
    }
}

// GDAL opens an external overview as a raster of its own: it is its tile's, no tile beside it.
TEST(RegionImportTest, AFoldersTileKeepsItsCompanionFilesToItself) {
    TempDirectory folder;
    makeDirectories("tiles");
    writeRaster("tiles/hills.tif", "GTiff",
                projected(makeRaster(200, 200,
                                     [](int column, int row) {
                                         return 300.0 + 100.0 * std::sin(column * 0.1) *
                                                            std::cos(row * 0.13);
                                     }),
                          30.0));
    {
        GDALDatasetUniquePtr tile(GDALDataset::Open("tiles/hills.tif", GDAL_OF_RASTER));
        const int level = 2;
        ASSERT_EQ(tile->BuildOverviews("AVERAGE", 1, &level, 0, nullptr, nullptr, nullptr),
                  CE_None);
    }
    ASSERT_TRUE(fs::exists("tiles/hills.tif.ovr"));
    writeFile("tiles/README.txt", std::string("Survey of 2024\n"));
    const CommandResult run = importInto("out", "--import tiles");
    EXPECT_EQ(run.output.find("mosaicked"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Size: 200x200 samples"), std::string::npos) << run.output;
}

TEST(RegionImportTest, RefusesMoreFilesThanItCanHoldOpen) {
    TempDirectory folder;
    makeDirectories("many");
    Raster tiny = projected(makeRaster(1, 1, [](int, int) { return 1.0; }), 30.0);
    for (int i = 0; i <= 500; ++i) {
        tiny.geoTransform[0] = 500000.0 + 30.0 * i;
        writeRaster("many/" + std::to_string(i) + ".tif", "GTiff", tiny);
    }
    const CommandResult run = runGenerator("--import many --output out");
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(lineCount(run.output), 1) << run.output;
    EXPECT_NE(run.output.find("'many' makes more than 500 files to join"), std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists("out"));
}

struct BadRegion {
    const char *name;
    std::string arguments;
    std::string reason; // part of the one line that explains the refusal
};

void PrintTo(const BadRegion &bad, std::ostream *out) {
    *out << bad.name;
}

class BadRegionTest : public ::testing::TestWithParam<BadRegion> {};

TEST_P(BadRegionTest, PrintsOneLineFailsAndLeavesTheOutputAlone) {
    TempDirectory folder;
    writeSrtmTile(".", 46, 7);
    makeDirectories("tiles");
    writeSrtmTile("tiles", 46, 7);
    writeSrtmTile("tiles", 46, 8);
    makeDirectories("papers");
    writeFile("papers/notes.txt", std::string("no raster here\n"));
    makeDirectories("broken");
    writeSrtmTile("broken", 46, 7);
    writeFile("broken/N46E008.tif", std::string("II*\0 and then nothing of a TIFF"));
    writeFile("out/HeightMap.raw", std::string("old"));
    const BadRegion &bad = GetParam();
    const CommandResult run = runGenerator(bad.arguments + " --output out");
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(lineCount(run.output), 1) << run.output;
    EXPECT_NE(run.output.find(bad.reason), std::string::npos) << run.output;
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator("out")) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"HeightMap.raw"});
    EXPECT_EQ(readFile("out/HeightMap.raw"), "old");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadRegionTest,
    ::testing::Values(
        BadRegion{"westBeyondEast", "--import N46E007.hgt --region 7.8,46.1,7.2,46.6",
                  "west less than east"},
        BadRegion{"southBeyondNorth", "--import N46E007.hgt --region 7.2,46.6,7.8,46.1",
                  "south less than north"},
        BadRegion{"latitudeBeyondThePole", "--import N46E007.hgt --around 91,7.5",
                  "--around takes LATITUDE,LONGITUDE"},
        BadRegion{"regionLatitudeBeyondThePole", "--import N46E007.hgt --region 7,46,8,90.5",
                  "latitudes from -90 to 90"},
        BadRegion{"longitudesSwappedForLatitudes", "--import N46E007.hgt --around 7.5,46.5",
                  "does not reach the region"},
        BadRegion{"sizeZero", "--import N46E007.hgt --around 46.5,7.5 --size 0", "--size takes"},
        BadRegion{"sizeNotANumber", "--import N46E007.hgt --around 46.5,7.5 --size nan",
                  "--size takes"},
        BadRegion{"threeNumbers", "--import N46E007.hgt --region 7,46,8", "four numbers"},
        BadRegion{"sizeWithoutAround", "--import N46E007.hgt --size 10", "--size is the side"},
        BadRegion{"regionAndAround", "--import N46E007.hgt --region 7,46,8,47 --around 46.5,7.5",
                  "give one of them"},
        BadRegion{"regionWithoutImport", "--around 46.5,7.5", "given with --import"},
        BadRegion{"regionTooSmall", "--import N46E007.hgt --around 46.5,7.5 --size 1",
                  "samples in the region"},
        BadRegion{"folderWithoutRaster", "--import papers",
                  "is a folder without a raster GDAL can read"},
        BadRegion{"folderWithoutRasterBesideTiles", "--import tiles --import papers",
                  "'papers' is a folder without a raster"},
        // Left out, it would leave a hole in the map.
        BadRegion{"unreadableRasterInAFolder", "--import broken",
                  "'broken/N46E008.tif' is not a raster GDAL can read"},
        BadRegion{"tilesBesideTheRegion", "--import tiles --around 40,7.5",
                  "do not reach the region"},
        BadRegion{"fileBesideTheRegion", "--import N46E007.hgt --region 9,46,10,47",
                  "its data lies at west 6.99958, south 45.99958, east 8.00042, north "
                  "47.00042 (degrees"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
