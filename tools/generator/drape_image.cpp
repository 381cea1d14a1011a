/*
 * Turns any raster GDAL reads into a side-by-side RGBA texture that lines up with the terrain
 * texture's texels. warpDrape opens the image through openDrape, which checks every file the image
 * reads and refuses any network access. It then has gdal_translate build an in-memory VRT of byte
 * RGB or RGBA bands placed on the map's ground, and warps that VRT into a MEM dataset using the
 * texels' geotransform. Finally it reads the result as interleaved bytes and measures how much of
 * the map the image covers. Any failure clears the bytes and returns one error that names the
 * image.
 */
#include "drape_image.h"

#include <cpl_string.h>
#include <gdal_priv.h>
#include <gdal_utils.h>
#include <ogr_spatialref.h>

#include "raster_source.h"

namespace {

bool hasAlpha(GDALDataset &image, int band) {
    // A band number past the count gives false without calling GetRasterBand.
    return band <= image.GetRasterCount() &&
           image.GetRasterBand(band)->GetColorInterpretation() == GCI_AlphaBand;
}

// gdal_translate's arguments that turn the image into red, green, blue and, when it has one,
// alpha bands of bytes, placed on the map's ground.
struct PictureArguments {
    CPLStringList arguments;
    std::string error;
};

PictureArguments pictureArguments(GDALDataset &image, const TextureGround &ground) {
    PictureArguments result;
    CPLStringList &arguments = result.arguments;
    arguments.AddString("-of");
    arguments.AddString("VRT");
    const int bands = image.GetRasterCount();
    GDALRasterBand &first = *image.GetRasterBand(1);
    // A palette image is expanded to four RGBA bands, so no band list is needed.
    if (first.GetColorInterpretation() == GCI_PaletteIndex || first.GetColorTable() != nullptr) {
        arguments.AddString("-expand");
        arguments.AddString("rgba");
    } else {
        // A grey image with one or two bands repeats band 1 into red, green and blue, and its
        // alpha can only be band 2. A colour image's alpha can only be band 4. A two-band
        // grey-plus-alpha image gives -b 1 -b 1 -b 1 -b 2.
        const bool grey = bands < 3;
        for (int band : {1, grey ? 1 : 2, grey ? 1 : 3}) {
            arguments.AddString("-b");
            arguments.AddString(std::to_string(band).c_str());
        }
        if (const int alpha = grey ? 2 : 4; hasAlpha(image, alpha)) {
            arguments.AddString("-b");
            arguments.AddString(std::to_string(alpha).c_str());
        }
        if (first.GetRasterDataType() != GDT_Byte) {
            arguments.AddString("-ot");
            arguments.AddString("Byte");
            // -scale with no values stretches the source's range of values onto 0 to 255.
            arguments.AddString("-scale");
        }
    }
    double transform[6];
    // Ground control points count as georeference just as a geotransform does.
    const bool referenced = image.GetGeoTransform(transform) == CE_None || image.GetGCPCount() > 0;
    if (referenced && !ground.georeferenced) {
        result.error = "is georeferenced, but the map is not: nothing tells where it lies on it";
        return result;
    }
    if (!referenced) {
        const auto &[west, south, east, north] = ground.mapExtent;
        arguments.AddString("-a_ullr");
        // -a_ullr takes the upper-left x and y, then the lower-right x and y, which gives west,
        // north, east, south. %.17g keeps each double exact.
        for (double value : {west, north, east, south}) {
            arguments.AddString(CPLSPrintf("%.17g", value));
        }
    }
    // The map's CRS is assigned when the image has none of its own. An image that has its own CRS
    // keeps it, so the warp can transform between the two.
    if (!ground.crs.empty() && (!referenced || image.GetSpatialRef() == nullptr)) {
        arguments.AddString("-a_srs");
        arguments.AddString(ground.crs.c_str());
    } else if (ground.crs.empty() && referenced && image.GetSpatialRef() != nullptr) {
        result.error = "has a coordinate system, but the map has none to transform it to";
    }
    return result;
}

// The image as bytes of colour and coverage over the texture's texels, or null.
GDALDatasetUniquePtr warpedPicture(GDALDataset &picture, const TextureGround &ground, int side) {
    GDALDriver *memory = GetGDALDriverManager()->GetDriverByName("MEM");
    // Four byte bands of side by side texels, the last one holding coverage.
    GDALDatasetUniquePtr target(memory->Create("", side, side, 4, GDT_Byte, nullptr));
    std::array<double, 6> transform = ground.texelTransform;
    target->SetGeoTransform(transform.data());
    if (!ground.crs.empty()) {
        OGRSpatialReference crs;
        crs.importFromWkt(ground.crs.c_str());
        // Traditional GIS order keeps x as easting or longitude, as the geotransform expects.
        crs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
        target->SetSpatialRef(&crs);
    }
    target->GetRasterBand(4)->SetColorInterpretation(GCI_AlphaBand);
    // Bilinear: GDAL widens its kernel when it shrinks a large image, so nothing aliases.
    const char *arguments[] = {"-r", "bilinear", "-dstalpha", nullptr};
    GDALWarpAppOptions *options = GDALWarpAppOptionsNew(const_cast<char **>(arguments), nullptr);
    GDALDatasetH source = GDALDataset::ToHandle(&picture);
    int usageError = 0;
    const GDALDatasetH warped =
        GDALWarp(nullptr, GDALDataset::ToHandle(target.get()), 1, &source, options, &usageError);
    GDALWarpAppOptionsFree(options);
    return warped == nullptr ? nullptr : std::move(target);
}

double coveredShare(const DrapeImage &drape, const TextureGround &ground, int side) {
    const auto &t = ground.texelTransform;
    const auto &[west, south, east, north] = ground.mapExtent;
    std::size_t inside = 0;
    std::size_t covered = 0;
    for (int row = 0; row < side; ++row) {
        // Each texel is tested at its centre. With the default transform {0,1,0,0,0,-1}, texel
        // (0,0) has its centre at x 0.5, y -0.5.
        const double y = t[3] + (row + 0.5) * t[5];
        for (int column = 0; column < side; ++column) {
            const double x = t[0] + (column + 0.5) * t[1];
            // The test is strict, so a texel centred exactly on the map's edge is not counted as
            // inside.
            if (x > west && x < east && y > south && y < north) {
                ++inside;
                // Byte 3 of each four is the coverage written by -dstalpha.
                covered += drape.rgba[(std::size_t(row) * side + column) * 4 + 3] > 0 ? 1 : 0;
            }
        }
    }
    return inside == 0 ? 0.0 : double(covered) / double(inside);
}

} // namespace

OpenedDrape openDrape(const std::string &path) {
    OpenedDrape drape;
    keepGdalLocal();
    // The result of this call is dropped, so the call after Open reports only what Open itself
    // tried.
    takeNetworkAttempt();
    CheckedInput input = checkInput(path);
    if (!input.error.empty()) {
        drape.error = input.error;
        return drape;
    }
    CPLErrorReset();
    drape.image.reset(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    if (const std::string address = takeNetworkAttempt(); !address.empty()) {
        drape.image.reset();
        drape.error = networkRefusal(address);
        return drape;
    }
    if (!drape.image || drape.image->GetRasterCount() < 1) {
        drape.image.reset();
        drape.error = "is not an image GDAL can read";
        return drape;
    }
    // GetFileList returns a list the caller owns, freed by CSLDestroy.
    char **fileList = drape.image->GetFileList();
    drape.error = checkFileList(fileList, input);
    CSLDestroy(fileList);
    if (!drape.error.empty()) {
        drape.image.reset();
        return drape;
    }
    // The checked files are handed over only when the image is kept.
    drape.files = std::move(input.files);
    return drape;
}

DrapeImage warpDrape(const std::string &path, const TextureGround &ground, int side) {
    DrapeImage drape;
    const auto refuse = [&](const std::string &reason) {
        drape.rgba.clear();
        drape.error = "image '" + path + "' " + reason;
        return drape;
    };
    OpenedDrape opened = openDrape(path);
    if (!opened.error.empty()) {
        return refuse(opened.error);
    }
    GDALDatasetUniquePtr &image = opened.image;
    PictureArguments arguments = pictureArguments(*image, ground);
    if (!arguments.error.empty()) {
        return refuse(arguments.error);
    }
    GDALTranslateOptions *options = GDALTranslateOptionsNew(arguments.arguments.List(), nullptr);
    // An empty name with the VRT format builds the picture in memory, and nothing is written.
    GDALDatasetUniquePtr picture(GDALDataset::FromHandle(
        GDALTranslate("", GDALDataset::ToHandle(image.get()), options, nullptr)));
    GDALTranslateOptionsFree(options);
    if (!picture) {
        return refuse("cannot be read as a picture: " + lastGdalMessage());
    }
    GDALDatasetUniquePtr warped = warpedPicture(*picture, ground, side);
    if (!warped) {
        return refuse("cannot be placed on the map: " + lastGdalMessage());
    }
    // A side of 2048 needs 2048 × 2048 × 4 = 16,777,216 bytes.
    drape.rgba.resize(std::size_t(side) * side * 4);
    // A pixel spacing of 4, a line spacing of 4 × side and a band spacing of 1 interleave all four
    // bands texel by texel, row after row.
    if (warped->RasterIO(GF_Read, 0, 0, side, side, drape.rgba.data(), side, side, GDT_Byte, 4,
                         nullptr, 4, 4 * side, 1, nullptr) != CE_None) {
        return refuse("cannot be read: " + lastGdalMessage());
    }
    drape.mapShare = coveredShare(drape, ground, side);
    // An image that lies wholly outside the map is refused rather than draped.
    if (drape.mapShare == 0.0) {
        return refuse("does not overlap the map");
    }
    return drape;
}
