/*
 * Test helpers that build synthetic elevation rasters and images in memory, write them through
 * GDAL drivers, and read back the generator's heightmap and texture. makeRaster fills samples row
 * by row. projected, geographic and degreeGrid then attach a geotransform and EPSG code.
 * writeRaster and writeImage load a MEM dataset and hand it to writeGeoreferenced, which copies it
 * into the requested driver's format. readImportedScene loads the raw heightmap and the RGB
 * texture, which colourAt, mapBox and expectRisingEastwards then examine.
 */
#include "elevation_raster.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cpl_string.h>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

// Samples are stored row-major from row 0, at values[row * width + column], the index the tests
// use to punch voids.
Raster makeRaster(int width, int height, const std::function<double(int, int)> &heightAt) {
    Raster raster;
    raster.width = width;
    raster.height = height;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            raster.values.push_back(heightAt(column, row));
        }
    }
    return raster;
}

Raster projected(Raster raster, double pixel) {
    raster.georeferenced = true;
    raster.epsg = 32632;
    // The origin is the top-left corner with a negative y step, so row 0 is the northern edge. A
    // pixel of 0 gives zero-size pixels.
    raster.geoTransform = {500000.0, pixel, 0.0, 5000000.0, 0.0, -pixel};
    return raster;
}

Raster geographic(Raster raster, double pixelDegrees, double latitude) {
    raster.georeferenced = true;
    raster.epsg = 4326;
    // Centres the rows on `latitude`: 100 rows of 0.01 degrees at 60 put the top edge at 60.5 and
    // the bottom at 59.5. The western edge is always 10 degrees.
    const double north = latitude + 0.5 * raster.height * pixelDegrees;
    raster.geoTransform = {10.0, pixelDegrees, 0.0, north, 0.0, -pixelDegrees};
    return raster;
}

// Makes cells + 1 samples per side, so samples lie on both edges of the span. Heights are rounded
// to whole numbers for the Int16 type.
Raster degreeGrid(double west, double north, double degrees, int cells,
                  const std::function<double(double, double)> &heightAt) {
    const double pixel = degrees / cells;
    Raster raster = makeRaster(cells + 1, cells + 1, [&](int column, int row) {
        return std::round(heightAt(west + column * pixel, north - row * pixel));
    });
    raster.type = GDT_Int16;
    raster.georeferenced = true;
    raster.epsg = 4326;
    // Shifts the origin back by half a pixel so each sample's centre falls on west + column *
    // pixel and north - row * pixel. The first sample is centred exactly on west and north.
    raster.geoTransform = {west - pixel / 2, pixel, 0.0, north + pixel / 2, 0.0, -pixel};
    return raster;
}

// (46, 6) gives N46E006.hgt; (-3, -70) gives S03W070.hgt.
std::string srtmTileName(int latitude, int longitude) {
    char name[32];
    std::snprintf(name, sizeof name, "%c%02d%c%03d.hgt", latitude < 0 ? 'S' : 'N',
                  std::abs(latitude), longitude < 0 ? 'W' : 'E', std::abs(longitude));
    return name;
}

namespace {

// A MEM dataset given its georeference and written by `driver`'s CreateCopy.
void writeGeoreferenced(GDALDataset &dataset, const std::string &path, const char *driver,
                        bool georeferenced, std::array<double, 6> transform, int epsg,
                        const std::vector<std::string> &options) {
    // An ungeoreferenced raster gets no transform, and an epsg of 0 gets no CRS; the tests use
    // this to write files without them.
    if (georeferenced) {
        dataset.SetGeoTransform(transform.data());
    }
    if (epsg != 0) {
        OGRSpatialReference crs;
        crs.importFromEPSG(epsg);
        // Keeps x as longitude and y as latitude for geographic CRSs, matching the transforms
        // built above.
        crs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        dataset.SetSpatialRef(&crs);
    }
    CPLStringList creationOptions;
    for (const std::string &option : options) {
        creationOptions.AddString(option.c_str());
    }
    GDALDriver *writer = GetGDALDriverManager()->GetDriverByName(driver);
    ASSERT_NE(writer, nullptr) << driver;
    // With strict set to FALSE, a driver that cannot hold every property writes what it can rather
    // than failing. An ASSERT failure returns from this helper only.
    GDALDatasetUniquePtr copy(writer->CreateCopy(path.c_str(), &dataset, FALSE,
                                                 creationOptions.List(), nullptr, nullptr));
    ASSERT_NE(copy, nullptr) << "cannot write " << path << ": " << CPLGetLastErrorMsg();
}

} // namespace

void writeRaster(const std::string &path, const char *driver, const Raster &raster,
                 const std::vector<std::string> &options) {
    GDALAllRegister();
    GDALDriver *memory = GetGDALDriverManager()->GetDriverByName("MEM");
    // Values go in as Float64, and GDAL converts them to the band's type on write, rounding and
    // clamping for integer types.
    GDALDatasetUniquePtr dataset(
        memory->Create("", raster.width, raster.height, 1, raster.type, nullptr));
    GDALRasterBand *band = dataset->GetRasterBand(1);
    ASSERT_EQ(band->RasterIO(GF_Write, 0, 0, raster.width, raster.height,
                             const_cast<double *>(raster.values.data()), raster.width,
                             raster.height, GDT_Float64, 0, 0, nullptr),
              CE_None);
    band->SetUnitType(raster.unit.c_str());
    // Scale and offset are set only when they differ from 1 and 0, so plain rasters carry none.
    if (raster.scale != 1.0 || raster.offset != 0.0) {
        band->SetScale(raster.scale);
        band->SetOffset(raster.offset);
    }
    if (raster.hasNoData) {
        band->SetNoDataValue(raster.noData);
    }
    writeGeoreferenced(*dataset, path, driver, raster.georeferenced, raster.geoTransform,
                       raster.epsg, options);
}

// Case-insensitive search for "nan" or "inf" standing as a word. "Inf m" and "infx" match.
// "banana" and "infinite" do not, because of the letters beside them.
bool showsNonFiniteNumber(const std::string &text) {
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    const auto isLetter = [&](std::size_t at) {
        return at < lower.size() && std::isalpha(static_cast<unsigned char>(lower[at]));
    };
    for (const char *word : {"nan", "inf"}) {
        for (std::size_t at = lower.find(word); at != std::string::npos;
             at = lower.find(word, at + 1)) {
            const bool starts = at == 0 || !isLetter(at - 1);
            // "infx" is how an exaggeration of infinity would print.
            const bool ends = !isLetter(at + 3) || lower[at + 3] == 'x';
            if (starts && ends) {
                return true;
            }
        }
    }
    return false;
}

// colourAt supplies four channels; only the first `bands` are kept, interleaved per pixel.
Image makeImage(int width, int height, int bands,
                const std::function<std::array<std::uint8_t, 4>(int, int)> &colourAt) {
    Image image;
    image.width = width;
    image.height = height;
    image.bands = bands;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const std::array<std::uint8_t, 4> colour = colourAt(column, row);
            image.bytes.insert(image.bytes.end(), colour.begin(), colour.begin() + bands);
        }
    }
    return image;
}

void writeImage(const std::string &path, const char *driver, const Image &image,
                const std::vector<std::string> &options) {
    GDALAllRegister();
    GDALDriver *memory = GetGDALDriverManager()->GetDriverByName("MEM");
    GDALDatasetUniquePtr dataset(
        memory->Create("", image.width, image.height, image.bands, GDT_Byte, nullptr));
    // The buffer is pixel-interleaved: bands bytes between pixels, bands * width between lines, 1
    // between bands.
    ASSERT_EQ(dataset->RasterIO(GF_Write, 0, 0, image.width, image.height,
                                const_cast<std::uint8_t *>(image.bytes.data()), image.width,
                                image.height, GDT_Byte, image.bands, nullptr, image.bands,
                                std::int64_t(image.bands) * image.width, 1, nullptr),
              CE_None);
    // With two or four bands, the last band is marked as alpha, so grey-alpha and RGBA images keep
    // their transparency.
    if (image.bands == 2 || image.bands == 4) {
        dataset->GetRasterBand(image.bands)->SetColorInterpretation(GCI_AlphaBand);
    }
    writeGeoreferenced(*dataset, path, driver, image.georeferenced, image.geoTransform, image.epsg,
                       options);
}

glm::vec3 ImportedScene::colourAt(int x, int z) const {
    // The texture covers the heightmap's square; the viewer's loader flips it vertically, so its
    // top row lies at the mesh's near, southern edge.
    const int column = std::min(textureSide - 1, (2 * x + 1) * textureSide / (2 * heightmapSize));
    const int row = textureSide - 1 -
                    std::min(textureSide - 1, (2 * z + 1) * textureSide / (2 * heightmapSize));
    const std::uint8_t *pixel = &texture[(std::size_t(row) * textureSide + column) * 3];
    return {pixel[0], pixel[1], pixel[2]};
}

ImportedScene readImportedScene(const std::string &folder) {
    GDALAllRegister();
    ImportedScene scene;
    const std::string raw = folder + "/HeightMap.raw";
    FILE *file = std::fopen(raw.c_str(), "rb");
    scene.heights.resize(std::size_t(heightmapSize) * heightmapSize);
    // Requires exactly heightmapSize squared bytes, failing on a short read or any trailing byte.
    // The heights stay zero-filled on failure, so at() remains in bounds.
    const bool whole =
        file != nullptr &&
        std::fread(scene.heights.data(), 1, scene.heights.size(), file) == scene.heights.size() &&
        std::fgetc(file) == EOF;
    if (file != nullptr) {
        std::fclose(file);
    }
    EXPECT_TRUE(whole) << raw << " is missing or not 256 x 256 bytes";
    const std::string png = folder + "/Terrain.png";
    GDALDatasetUniquePtr texture(GDALDataset::Open(png.c_str(), GDAL_OF_RASTER));
    // Only three-band pictures are accepted; otherwise the texture stays empty.
    if (texture == nullptr || texture->GetRasterCount() != 3) {
        ADD_FAILURE() << "cannot read " << png << " as an RGB picture";
        return scene;
    }
    scene.textureSide = texture->GetRasterXSize();
    scene.texture.resize(std::size_t(scene.textureSide) * scene.textureSide * 3);
    // Reads into the same pixel-interleaved RGB layout that colourAt and texturedFootprint index.
    const CPLErr read =
        texture->RasterIO(GF_Read, 0, 0, scene.textureSide, scene.textureSide, scene.texture.data(),
                          scene.textureSide, scene.textureSide, GDT_Byte, 3, nullptr, 3,
                          3 * scene.textureSide, 1, nullptr);
    EXPECT_EQ(read, CE_None) << png;
    return scene;
}

// Bounds every sample above 0, the plinth's base level.
Box mapBox(const ImportedScene &scene) {
    Box box;
    for (int z = 0; z < heightmapSize; ++z) {
        for (int x = 0; x < heightmapSize; ++x) {
            if (scene.at(x, z) > 0) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, z);
                box.bottom = std::max(box.bottom, z);
            }
        }
    }
    return box;
}

// Each step east may fall by at most one byte, for rounding. Samples within two of the box's edge
// are skipped. Each row must also climb by more than 100 overall.
void expectRisingEastwards(const ImportedScene &scene) {
    const Box box = mapBox(scene);
    ASSERT_GT(box.width(), 100);
    for (int z = box.top + 2; z <= box.bottom - 2; ++z) {
        for (int x = box.left + 2; x < box.right - 2; ++x) {
            ASSERT_GE(scene.at(x + 1, z), scene.at(x, z) - 1) << "at " << x << ", " << z;
        }
        ASSERT_GT(scene.at(box.right - 2, z), scene.at(box.left + 2, z) + 100) << "row " << z;
    }
}
