// An imported map's texture: an image draped over it, a colour table, the sea, the sun and
// colours from the data alone, each checked in the written Terrain.png at known ground points.
// Every input is written here with GDAL's own drivers; the hillshade is compared with GDAL's.
#include <cmath>
#include <filesystem>
#include <gdal_priv.h>
#include <gdal_utils.h>
#include <gtest/gtest.h>
#include <memory>
#include <ogr_spatialref.h>
#include <set>
#include <string>

#include "elevation_raster.h"
#include "generator_run.h"
#include "temp_directory.h"
#include "text_lines.h"

namespace {

// UTM zone 32 north, as elevation_raster.h's projected() places it.
constexpr double modelWest = 500000.0;
constexpr double modelNorth = 5000000.0;

const std::array<std::uint8_t, 4> yellow{255, 255, 0, 255};
const std::array<std::uint8_t, 4> blue{0, 0, 255, 255};

glm::vec3 rgb(const std::array<std::uint8_t, 4> &colour) {
    return {colour[0], colour[1], colour[2]};
}

bool near(const glm::vec3 &a, const glm::vec3 &b, float tolerance = 3.0f) {
    const glm::vec3 difference = glm::abs(a - b);
    return std::max({difference.r, difference.g, difference.b}) <= tolerance;
}

std::string text(const glm::vec3 &colour) {
    return "(" + std::to_string(int(colour.r)) + ", " + std::to_string(int(colour.g)) + ", " +
           std::to_string(int(colour.b)) + ")";
}

// Gentle hills, so that the shading of a drape or a table stays mild.
double gentleHills(int column, int row) {
    return 400.0 + 30.0 * std::sin(column * 0.07) * std::cos(row * 0.05) + 0.5 * column;
}

class MapTextureTest : public ::testing::Test {
protected:
    CommandResult run;

    ImportedScene import(const std::string &arguments) {
        run = runGenerator(arguments + " --output out");
        EXPECT_EQ(run.status, 0) << run.output;
        ImportedScene scene = readImportedScene("out");
        box = mapBox(scene);
        return scene;
    }

    // The colour shown at a share of the map's extent, from its west and north edges.
    glm::vec3 colourAtShare(const ImportedScene &scene, double east, double south) const {
        return scene.colourAt(box.left + int(std::lround(east * (box.width() - 1))),
                              box.top + int(std::lround(south * (box.height() - 1))));
    }

    TempDirectory folder;
    Box box;
};

// A model of 10 km square in UTM, and a checkerboard in degrees over all of it and more: the
// image is reprojected, each cell's centre shows the cell's colour, and the plinth stays bare.
TEST_F(MapTextureTest, DrapesAnImageInDegreesOnAModelInMetres) {
    writeRaster("model.tif", "GTiff", projected(makeRaster(200, 200, gentleHills), 50.0));
    constexpr double cell = 0.01; // degrees; about 0.8 km east and 1.1 km north
    constexpr double west = 8.98;
    constexpr double north = 45.17;
    Image checkerboard = makeImage(200, 200, 3, [](int column, int row) {
        return (column / 10 + row / 10) % 2 ? yellow : blue;
    });
    checkerboard.georeferenced = true;
    checkerboard.epsg = 4326;
    checkerboard.geoTransform = {west, cell / 10, 0.0, north, 0.0, -cell / 10};
    writeImage("checkerboard.tif", "GTiff", checkerboard);
    const ImportedScene scene = import("--import model.tif --drape checkerboard.tif");
    ASSERT_GT(box.width(), 240);

    OGRSpatialReference degrees;
    degrees.importFromEPSG(4326);
    degrees.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    OGRSpatialReference utm;
    utm.importFromEPSG(32632);
    utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    const std::unique_ptr<OGRCoordinateTransformation> toUtm(
        OGRCreateCoordinateTransformation(&degrees, &utm));
    int checked = 0;
    for (int cellRow = 0; cellRow < 20; ++cellRow) {
        for (int cellColumn = 0; cellColumn < 20; ++cellColumn) {
            double x = west + (cellColumn + 0.5) * cell;
            double y = north - (cellRow + 0.5) * cell;
            ASSERT_TRUE(toUtm->Transform(1, &x, &y));
            const double east = (x - modelWest) / 10000.0;
            const double south = (modelNorth - y) / 10000.0;
            if (east < 0.05 || east > 0.95 || south < 0.05 || south > 0.95) {
                continue;
            }
            const glm::vec3 expected = rgb((cellColumn + cellRow) % 2 ? yellow : blue);
            const glm::vec3 shown = colourAtShare(scene, east, south);
            EXPECT_TRUE(near(shown, expected))
                << "cell " << cellColumn << ", " << cellRow << " shows " << text(shown);
            ++checked;
        }
    }
    EXPECT_GT(checked, 60);
    // Beyond the map the image has more cells, but the plinth shows none of them.
    const glm::vec3 plinth = scene.colourAt(1, 1);
    EXPECT_FALSE(near(plinth, rgb(yellow), 60.0f) || near(plinth, rgb(blue), 60.0f))
        << text(plinth);
    EXPECT_NE(run.output.find("Drape: checkerboard.tif, covering 100 % of the map"),
              std::string::npos)
        << run.output;
}

// A PNG with a world file and no coordinate system covers the west half of the model in the
// model's own metres: red there, the elevation colours east of it.
TEST_F(MapTextureTest, DrapesAWorldFilePngInTheModelsCoordinates) {
    writeRaster("model.tif", "GTiff", projected(makeRaster(200, 200, gentleHills), 50.0));
    Image red = makeImage(50, 100, 3, [](int, int) {
        return std::array<std::uint8_t, 4>{200, 0, 0, 255};
    });
    red.georeferenced = true;
    red.geoTransform = {modelWest, 100.0, 0.0, modelNorth, 0.0, -100.0};
    writeImage("west.png", "PNG", red, {"WORLDFILE=YES"});
    ASSERT_TRUE(readFile("west.wld").size() > 0);
    const ImportedScene scene = import("--import model.tif --drape west.png");
    for (double south : {0.1, 0.5, 0.9}) {
        for (double east : {0.1, 0.4}) {
            EXPECT_TRUE(near(colourAtShare(scene, east, south), {200, 0, 0}))
                << east << ", " << south << ": " << text(colourAtShare(scene, east, south));
        }
        const glm::vec3 land = colourAtShare(scene, 0.8, south);
        EXPECT_GT(land.g, land.r) << "east of the image, elevation colours: " << text(land);
    }
}

// Without georeference an image covers the map exactly, whatever its size: quarters of a picture
// the size of a heightmap PNG land on the map's quarters, north up.
TEST_F(MapTextureTest, LaysAnUnreferencedImageOverTheWholeMap) {
    Raster heights =
        makeRaster(160, 120, [](int column, int row) { return 60.0 + column % 7 + row % 5; });
    heights.type = GDT_Byte;
    writeRaster("heights.png", "PNG", heights);
    const std::array<std::array<std::uint8_t, 4>, 4> quarters{
        {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}}};
    writeImage("colours.png", "PNG", makeImage(160, 120, 3, [&](int column, int row) {
                   return quarters[(row < 60 ? 0 : 2) + (column < 80 ? 0 : 1)];
               }));
    const ImportedScene scene = import("--import heights.png --drape colours.png");
    EXPECT_NEAR(box.width() * 3 / 4, box.height(), 1) << "ground proportions";
    const std::pair<double, double> centres[] = {
        {0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};
    for (int quarter = 0; quarter < 4; ++quarter) {
        const auto [east, south] = centres[quarter];
        for (double step : {-0.2, 0.0, 0.2}) {
            const glm::vec3 shown = colourAtShare(scene, east + step, south + step);
            EXPECT_TRUE(near(shown, rgb(quarters[quarter])))
                << "quarter " << quarter << " at " << east + step << ", " << south + step
                << " shows " << text(shown);
        }
    }
}

// Through a transparent hole the elevation colours show, hillshaded; the image is shown as it
// is, unless --shade lays the hillshade over it too.
TEST_F(MapTextureTest, ShowsTheElevationColoursThroughATransparentHole) {
    writeRaster("model.tif", "GTiff", projected(makeRaster(200, 200, gentleHills), 50.0));
    writeImage("holed.png", "PNG", makeImage(100, 100, 4, [](int column, int row) {
                   const bool hole = std::abs(column - 50) < 20 && std::abs(row - 50) < 20;
                   return std::array<std::uint8_t, 4>{240, 240, 240, std::uint8_t(hole ? 0 : 255)};
               }));
    ImportedScene scene = import("--import model.tif --drape holed.png");
    const glm::vec3 hole = colourAtShare(scene, 0.5, 0.5);
    EXPECT_GT(hole.g, hole.r + 20) << "elevation colours in the hole: " << text(hole);
    std::set<int> imageShades;
    for (int step = 0; step < 20; ++step) {
        const glm::vec3 shown = colourAtShare(scene, 0.05 + step * 0.01, 0.1);
        EXPECT_TRUE(near(shown, {240, 240, 240}, 1.0f)) << text(shown);
        imageShades.insert(int(shown.r));
    }
    scene = import("--import model.tif --drape holed.png --shade");
    std::set<int> shadedShades;
    for (int step = 0; step < 20; ++step) {
        shadedShades.insert(int(colourAtShare(scene, 0.05 + step * 0.01, 0.1).r));
    }
    EXPECT_GT(shadedShades.size(), 5u) << "the hills' light and shade over the image";
    EXPECT_GT(colourAtShare(scene, 0.5, 0.5).g, colourAtShare(scene, 0.5, 0.5).r + 20);
}

// Terraces of one height each are flat, so the table's colours show exactly: an entry's own
// colour at its height, the mean of two halfway, a percentage of the map's range.
TEST_F(MapTextureTest, ColoursByATableWithPercentagesAndNodata) {
    const double terraces[] = {100.0, 150.0, 300.0};
    writeRaster(
        "terraces.tif", "GTiff",
        projected(makeRaster(240, 80, [&](int column, int) { return terraces[column / 80]; }),
                  50.0));
    writeFile("relief.txt", "# heights and colours\n"
                            "\n"
                            "nv 0 0 0 0\n"
                            "50% 0 0 200\n"
                            "100,200,0,0\n"
                            "300\t0 200 0 255\n");
    const ImportedScene scene = import("--import terraces.tif --colours relief.txt");
    const glm::vec3 expected[] = {{200, 0, 0}, {100, 0, 100}, {0, 200, 0}};
    for (int terrace = 0; terrace < 3; ++terrace) {
        for (double south : {0.3, 0.5, 0.7}) {
            const glm::vec3 shown = colourAtShare(scene, (terrace + 0.5) / 3.0, south);
            EXPECT_TRUE(near(shown, expected[terrace], 1.0f))
                << terraces[terrace] << " m shows " << text(shown);
        }
    }
    EXPECT_NE(run.output.find("Colours: relief.txt, 3 entries"), std::string::npos) << run.output;
}

// A plain of one height with a hill in a corner: the plain is one colour, with no invented
// mottling, whether its heights are metres or have no unit.
TEST_F(MapTextureTest, ColoursAFlatPlainAsOne) {
    const auto plainWithHill = [](int column, int row) {
        const double x = column - 112.0;
        const double y = row - 16.0;
        return 120.0 + 100.0 * std::exp(-(x * x + y * y) / 40.0);
    };
    Raster metres = projected(makeRaster(128, 128, plainWithHill), 30.0);
    writeRaster("plain.tif", "GTiff", metres);
    Raster image = makeRaster(128, 128, plainWithHill);
    image.type = GDT_Byte;
    writeRaster("plain.png", "PNG", image);
    for (const char *file : {"plain.tif", "plain.png"}) {
        const ImportedScene scene = import(std::string("--import ") + file);
        std::set<std::array<int, 3>> colours;
        for (int z = box.top + box.height() * 4 / 10; z < box.bottom - 8; ++z) {
            for (int x = box.left + 8; x < box.left + box.width() * 6 / 10; ++x) {
                const glm::vec3 colour = scene.colourAt(x, z);
                colours.insert({int(colour.r), int(colour.g), int(colour.b)});
            }
        }
        EXPECT_EQ(colours.size(), 1u) << file;
    }
}

// Ocean stored as 0 m beside a coast rising from 1 m: sea level 0 makes the ocean water, one
// colour since it is all of one depth, and the shore green, with no sand between.
TEST_F(MapTextureTest, ColoursTheOceanAtSeaLevelAsWater) {
    writeRaster(
        "coast.tif", "GTiff",
        projected(makeRaster(200, 100,
                             [](int column, int) { return column < 100 ? 0.0 : column - 99.0; }),
                  50.0));
    const ImportedScene scene = import("--import coast.tif --sea-level 0");
    const glm::vec3 ocean = colourAtShare(scene, 0.1, 0.5);
    EXPECT_GT(ocean.b, ocean.g) << text(ocean);
    EXPECT_GT(ocean.b, ocean.r) << text(ocean);
    for (double east : {0.05, 0.2, 0.3, 0.45}) {
        for (double south : {0.2, 0.5, 0.8}) {
            EXPECT_EQ(colourAtShare(scene, east, south), ocean) << east << ", " << south;
        }
    }
    for (double east : {0.53, 0.6, 0.7}) {
        const glm::vec3 shore = colourAtShare(scene, east, 0.5);
        EXPECT_GT(shore.g, shore.r + 30) << "at " << east << ": " << text(shore);
        EXPECT_GT(shore.g, shore.b + 30) << "at " << east << ": " << text(shore);
    }
}

double brightness(const glm::vec3 &colour) {
    return colour.r + colour.g + colour.b;
}

// Terraces of the sea floor from 20 m to 6000 m deep: each darker than the one above, the
// deepest darkest, whether the sea level is 0 m by default or named.
TEST_F(MapTextureTest, DarkensTheSeaWithDepthToTheDeepestPoint) {
    const double floors[] = {-20.0, -300.0, -1500.0, -3000.0, -6000.0};
    writeRaster(
        "sea.tif", "GTiff",
        projected(makeRaster(250, 100, [&](int column, int) { return floors[column / 50]; }),
                  1000.0));
    for (const char *seaLevel : {"", " --sea-level 0"}) {
        const ImportedScene scene = import(std::string("--import sea.tif") + seaLevel);
        double above = 1e9;
        for (int terrace = 0; terrace < 5; ++terrace) {
            const glm::vec3 water = colourAtShare(scene, (terrace + 0.5) / 5.0, 0.5);
            EXPECT_GT(water.b, water.r) << floors[terrace] << " m: " << text(water);
            EXPECT_LT(brightness(water), above - 5.0) << floors[terrace] << " m: " << text(water);
            above = brightness(water);
        }
        // Slopes turned from the sun are darker still; of the level ground, the deepest is.
        double darkest = 1e9;
        for (int z = box.top + 2; z <= box.bottom - 2; ++z) {
            for (int x = box.left + 2; x <= box.right - 2; ++x) {
                const int height = scene.at(x, z);
                if (scene.at(x - 1, z) == height && scene.at(x + 1, z) == height &&
                    scene.at(x, z - 1) == height && scene.at(x, z + 1) == height) {
                    darkest = std::min(darkest, brightness(scene.colourAt(x, z)));
                }
            }
        }
        EXPECT_EQ(darkest, above) << "the deepest floor is the darkest level ground" << seaLevel;
    }
}

// Correlation of two equally long series.
double correlation(const std::vector<double> &a, const std::vector<double> &b) {
    double meanA = 0.0;
    double meanB = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        meanA += a[i] / a.size();
        meanB += b[i] / b.size();
    }
    double ab = 0.0;
    double aa = 0.0;
    double bb = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ab += (a[i] - meanA) * (b[i] - meanB);
        aa += (a[i] - meanA) * (a[i] - meanA);
        bb += (b[i] - meanB) * (b[i] - meanB);
    }
    return ab / std::sqrt(aa * bb);
}

// gdaldem hillshade of the file, through GDAL's API, one value per sample.
std::vector<float> gdalHillshade(const std::string &file, const std::string &azimuth,
                                 const std::string &altitude, const std::string &exaggeration) {
    GDALDatasetUniquePtr model(GDALDataset::Open(file.c_str(), GDAL_OF_RASTER));
    const char *arguments[] = {"-az",
                               azimuth.c_str(),
                               "-alt",
                               altitude.c_str(),
                               "-z",
                               exaggeration.c_str(),
                               "-compute_edges",
                               "-of",
                               "MEM",
                               nullptr};
    GDALDEMProcessingOptions *options =
        GDALDEMProcessingOptionsNew(const_cast<char **>(arguments), nullptr);
    GDALDatasetUniquePtr shade(GDALDataset::FromHandle(GDALDEMProcessing(
        "", GDALDataset::ToHandle(model.get()), "hillshade", nullptr, options, nullptr)));
    GDALDEMProcessingOptionsFree(options);
    std::vector<float> values;
    if (shade == nullptr) {
        ADD_FAILURE() << "GDALDEMProcessing: " << CPLGetLastErrorMsg();
        return values;
    }
    const int width = shade->GetRasterXSize();
    const int height = shade->GetRasterYSize();
    values.resize(std::size_t(width) * height);
    EXPECT_EQ(shade->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, width, height, values.data(), width,
                                                height, GDT_Float32, 0, 0, nullptr),
              CE_None);
    return values;
}

// Under one grey, the texture is its shading alone: it matches GDAL's hillshade of the same
// ground at the same sun and vertical exaggeration.
struct Sun {
    const char *azimuth;
    const char *altitude;
    const char *option; // empty: the default sun
};

class MapHillshadeTest : public MapTextureTest, public ::testing::WithParamInterface<Sun> {};

TEST_P(MapHillshadeTest, MatchesGdalsHillshade) {
    constexpr int side = 300;
    writeRaster("hills.tif", "GTiff",
                projected(makeRaster(side, side,
                                     [](int column, int row) {
                                         const double x = column / 30.0;
                                         const double y = row / 23.0;
                                         return 500.0 + 120.0 * std::sin(x) * std::cos(y) +
                                                60.0 * std::sin(0.7 * x + 1.3 * y) + 0.8 * row;
                                     }),
                          40.0));
    writeFile("grey.txt", "0% 100 100 100\n100% 100 100 100\n");
    const Sun sun = GetParam();
    const ImportedScene scene =
        import(std::string("--import hills.tif --colours grey.txt --vertical-exaggeration 2") +
               sun.option);
    const std::vector<float> reference = gdalHillshade("hills.tif", sun.azimuth, sun.altitude, "2");
    ASSERT_EQ(reference.size(), std::size_t(side) * side);
    std::vector<double> ours;
    std::vector<double> gdal;
    for (int z = box.top + 3; z <= box.bottom - 3; ++z) {
        for (int x = box.left + 3; x <= box.right - 3; ++x) {
            const double east = double(x - box.left) / (box.width() - 1);
            const double south = double(z - box.top) / (box.height() - 1);
            const int column = std::min(side - 1, int(east * side));
            const int row = std::min(side - 1, int(south * side));
            ours.push_back(scene.colourAt(x, z).g);
            gdal.push_back(reference[std::size_t(row) * side + column]);
        }
    }
    const double agreement = correlation(ours, gdal);
    RecordProperty("correlation", std::to_string(agreement));
    EXPECT_GE(agreement, 0.95);
}

INSTANTIATE_TEST_SUITE_P(TwoSuns, MapHillshadeTest,
                         ::testing::Values(Sun{"315", "45", ""}, Sun{"200", "25", " --sun 200,25"}),
                         [](const auto &info) { return std::string(info.param.azimuth); });

// Each refusal is one line naming the fault, a non-zero exit, and nothing written.
struct BadTexture {
    const char *name;
    const char *arguments;
    const char *says;
};

class MapTextureRefusalTest : public MapTextureTest,
                              public ::testing::WithParamInterface<BadTexture> {};

TEST_P(MapTextureRefusalTest, RefusesInOneLineAndWritesNothing) {
    writeRaster("model.tif", "GTiff", projected(makeRaster(64, 64, gentleHills), 50.0));
    writeFile("notes.txt", "not a picture\n");
    writeFile("short.txt", "# fine so far\n0 0 0 255\n100 255 0\n");
    writeFile("bright.txt", "0 0 0 255\n100 256 0 0\n");
    writeFile("word.txt", "low 10 20 30\n");
    writeFile("empty.txt", "# nothing\nnv 0 0 0\n");
    Image faraway = makeImage(10, 10, 3, [](int, int) { return yellow; });
    faraway.georeferenced = true;
    faraway.epsg = 4326;
    faraway.geoTransform = {100.0, 0.01, 0.0, 10.0, 0.0, -0.01};
    writeImage("faraway.tif", "GTiff", faraway);
    const BadTexture bad = GetParam();
    run = runGenerator(std::string(bad.arguments) + " --output out");
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(lineCount(run.output), 1u) << run.output;
    EXPECT_NE(run.output.find(bad.says), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists("out"));
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, MapTextureRefusalTest,
    ::testing::Values(
        BadTexture{"UnreadableImage", "--import model.tif --drape notes.txt",
                   "image 'notes.txt' is not an image GDAL can read"},
        BadTexture{"MissingImage", "--import model.tif --drape missing.tif",
                   "image 'missing.tif' cannot be opened"},
        BadTexture{"ImageElsewhere", "--import model.tif --drape faraway.tif",
                   "image 'faraway.tif' does not overlap the map"},
        BadTexture{"TableLineTooShort", "--import model.tif --colours short.txt",
                   "colour table 'short.txt' line 3: takes an elevation and 3 or 4 colour values"},
        BadTexture{"TableColourTooBright", "--import model.tif --colours bright.txt",
                   "colour table 'bright.txt' line 2: '256' is not a colour value"},
        BadTexture{"TableElevationNotANumber", "--import model.tif --colours word.txt",
                   "colour table 'word.txt' line 1: 'low' is not an elevation"},
        BadTexture{"TableWithoutColours", "--import model.tif --colours empty.txt",
                   "colour table 'empty.txt' holds no colour entries"},
        BadTexture{"SunBeyondTheCompass", "--import model.tif --sun 400,10", "--sun takes"},
        BadTexture{"SunBelowTheHorizon", "--import model.tif --sun 315,-5", "--sun takes"},
        BadTexture{"SunWithoutAltitude", "--import model.tif --sun 315", "--sun takes"},
        BadTexture{"SeaLevelNotANumber", "--import model.tif --sea-level nan", "--sea-level takes"},
        BadTexture{"ShadeWithoutDrape", "--import model.tif --shade", "--shade lays"},
        BadTexture{"DrapeWithoutImport", "--drape notes.txt",
                   "apply to a file given with --import"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
