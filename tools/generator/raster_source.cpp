/*
 * Opens a height raster and measures how it lies on the ground. openRaster checks the input files
 * and wraps raw samples in an inline VRT before opening. It then refuses the dataset at the first
 * problem found: unchecked files, subdatasets without a band, colour or complex data, or oversized
 * blocks. After those checks, signed bytes are copied into an in-memory 16-bit dataset. Whenever a
 * derived dataset replaces `dataset`, the one it replaces is kept in `file`. groundGeometryOf and
 * metresPerHeightUnit turn the geotransform and band unit into metres, and readingProblem is
 * called after the heights are read.
 */
#include "raster_source.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cpl_string.h>
#include <cstring>
#include <ogr_spatialref.h>
#include <sys/stat.h>

#include "number_text.h"

namespace {

std::string rawSizeProblem(const RawLayout &raw, std::uint64_t fileSize) {
    // A raw file must match exactly: 1201x1201 samples of 2 bytes need 1201*1201*2 = 2884802
    // bytes, and any other size is refused with both counts.
    const std::uint64_t expected =
        std::uint64_t(raw.width) * std::uint64_t(raw.height) * rawSampleKind(raw.type).bytes;
    if (fileSize == expected) {
        return "";
    }
    return "has " + std::to_string(fileSize) + " bytes, but " + std::to_string(raw.width) + "x" +
           std::to_string(raw.height) + " " + rawSampleKind(raw.type).name + " samples need " +
           std::to_string(expected);
}

// A VRT over the raw file lets GDAL read it in pieces, like any raster, instead of whole.
std::string rawVrt(const std::string &path, const RawLayout &raw) {
    // The path goes inside XML text, so it is escaped; CPLEscapeString allocates, so the copy is
    // taken before CPLFree.
    char *escaped = CPLEscapeString(path.c_str(), -1, CPLES_XML);
    const std::string file = escaped;
    CPLFree(escaped);
    const int sampleBytes = rawSampleKind(raw.type).bytes;
    // SRTM's voids are -32768 in raw signed 16-bit tiles too.
    const std::string noData =
        raw.type == RawSampleType::int16 ? "<NoDataValue>-32768</NoDataValue>" : "";
    // The VRT text itself is passed to GDALDataset::Open in place of a file name. Samples are
    // contiguous from offset 0: PixelOffset is the sample size, and LineOffset is the width times
    // it.
    return "<VRTDataset rasterXSize=\"" + std::to_string(raw.width) + "\" rasterYSize=\"" +
           std::to_string(raw.height) + "\"><VRTRasterBand dataType=\"" +
           GDALGetDataTypeName(rawSampleKind(raw.type).gdalType) +
           "\" band=\"1\" subClass=\"VRTRawRasterBand\">" + noData +
           "<SourceFilename relativeToVRT=\"0\">" + file +
           "</SourceFilename><ImageOffset>0</ImageOffset><PixelOffset>" +
           std::to_string(sampleBytes) + "</PixelOffset><LineOffset>" +
           std::to_string(std::uint64_t(sampleBytes) * raw.width) + "</LineOffset><ByteOrder>" +
           (raw.bigEndian ? "MSB" : "LSB") + "</ByteOrder></VRTRasterBand></VRTDataset>";
}

bool isColour(GDALDataset &dataset) {
    // Three or more bands whose first is grey or undefined still count as heights; only band 1 is
    // ever read.
    const GDALColorInterp first = dataset.GetRasterBand(1)->GetColorInterpretation();
    return first == GCI_PaletteIndex || first == GCI_RedBand ||
           (dataset.GetRasterCount() >= 3 && first != GCI_GrayIndex && first != GCI_Undefined);
}

// A file of several rasters (netCDF variables, HDF5 datasets) has no band of its own: the user
// names one as GDAL does.
std::string subdatasetsProblem(GDALDataset &dataset) {
    char **subdatasets = dataset.GetMetadata("SUBDATASETS");
    std::string names;
    int count = 0;
    // GDAL numbers subdatasets from 1 as SUBDATASET_n_NAME; the loop stops at the first missing n
    // and collects the names separated by commas.
    while (const char *name = CSLFetchNameValue(
               subdatasets, ("SUBDATASET_" + std::to_string(count + 1) + "_NAME").c_str())) {
        names += (count++ == 0 ? "" : ", ") + std::string(name);
    }
    // Subdatasets alone are no problem: a file with bands of its own, or with no subdatasets
    // listed, passes here and is left to bandProblem.
    if (dataset.GetRasterCount() > 0 || count == 0) {
        return "";
    }
    return "holds " + std::to_string(count) +
           " rasters and no band of its own; name one with --import: " + names;
}

std::string bandProblem(GDALDataset &dataset) {
    if (dataset.GetRasterCount() < 1) {
        return "holds no raster band";
    }
    if (isColour(dataset)) {
        return "is a colour image; a greyscale heightmap or elevation model is needed";
    }
    if (GDALDataTypeIsComplex(dataset.GetRasterBand(1)->GetRasterDataType())) {
        return "holds complex numbers, not heights";
    }
    return "";
}

// 64 << 20 bytes is 64 MiB; 4096x4096 float blocks are exactly that size and still pass.
constexpr std::int64_t largestBlockBytes = std::int64_t(64) << 20;

std::int64_t blockBytes(GDALRasterBand &band) {
    int width = 0;
    int height = 0;
    band.GetBlockSize(&width, &height);
    // Computed in 64 bits, because a whole-raster strip of 20000x20000 floats is 1.6e9 bytes.
    return std::int64_t(width) * height * GDALGetDataTypeSizeBytes(band.GetRasterDataType());
}

// GDAL reads a block whole at any resolution asked: one compressed strip of 20000x20000 floats
// would take 1.6 GB. An overview in small blocks spares the read of the full resolution.
std::string blockProblem(GDALRasterBand &band) {
    if (blockBytes(band) <= largestBlockBytes) {
        return "";
    }
    // A band passes when it, or any one of its overviews, stores blocks within the limit.
    for (int i = 0; i < band.GetOverviewCount(); ++i) {
        if (GDALRasterBand *overview = band.GetOverview(i);
            overview != nullptr && blockBytes(*overview) <= largestBlockBytes) {
            return "";
        }
    }
    int width = 0;
    int height = 0;
    band.GetBlockSize(&width, &height);
    return "stores its samples in blocks of " + std::to_string(width) + "x" +
           std::to_string(height) + " (" + std::to_string(blockBytes(band) >> 20) +
           " MiB each), too large to read in bounded memory; a tiled copy (gdal_translate -co "
           "TILED=YES) is read in pieces";
}

constexpr std::int64_t largestSignedByteSamples = std::int64_t(64) << 20; // 128 MiB as Int16

bool holdsSignedBytes(GDALRasterBand &band) {
    // GDAL marks signed 8-bit data held as GDT_Byte with PIXELTYPE=SIGNEDBYTE in the
    // IMAGE_STRUCTURE domain; EQUAL ignores case.
    const char *pixelType = band.GetMetadataItem("PIXELTYPE", "IMAGE_STRUCTURE");
    return band.GetRasterDataType() == GDT_Byte && pixelType != nullptr &&
           EQUAL(pixelType, "SIGNEDBYTE");
}

GDALDatasetUniquePtr emptyCopyOf(GDALDataset &dataset, GDALDataType type) {
    GDALRasterBand &band = *dataset.GetRasterBand(1);
    // This makes an in-memory dataset of the same size, with one band of the given type. It
    // carries over the geotransform, spatial reference, unit, scale and offset, so the steps after
    // it see the same map.
    GDALDriver *memory = GetGDALDriverManager()->GetDriverByName("MEM");
    GDALDatasetUniquePtr copy(
        memory->Create("", band.GetXSize(), band.GetYSize(), 1, type, nullptr));
    double transform[6];
    if (dataset.GetGeoTransform(transform) == CE_None) {
        copy->SetGeoTransform(transform);
    }
    copy->SetSpatialRef(dataset.GetSpatialRef());
    GDALRasterBand &copied = *copy->GetRasterBand(1);
    copied.SetUnitType(band.GetUnitType());
    int has = 0;
    if (const double scale = band.GetScale(&has); has) {
        copied.SetScale(scale);
    }
    if (const double offset = band.GetOffset(&has); has) {
        copied.SetOffset(offset);
    }
    if (const double noData = band.GetNoDataValue(&has); has) {
        // The nodata value is reread the same way as the samples: a stored 255 is -1 as a signed
        // byte, since 255 - 256 = -1, while values up to 127 are kept.
        copied.SetNoDataValue(noData > 127.0 ? noData - 256.0 : noData);
    }
    return copy;
}

// GDAL 3.6 reads signed bytes as unsigned, and its average of -1 and 1 would be 128: they are
// read once, row by row, into an in-memory copy of 16-bit integers.
std::string readSignedBytes(RasterSource &source) {
    GDALRasterBand &band = *source.dataset->GetRasterBand(1);
    const int width = band.GetXSize();
    const int height = band.GetYSize();
    // This is checked before the copy is allocated: 10000x10000 gives 1e8 samples, which is above
    // 67108864 and is refused.
    if (std::int64_t(width) * height > largestSignedByteSamples) {
        return "holds " + std::to_string(std::int64_t(width) * height) +
               " signed bytes, more than the " + std::to_string(largestSignedByteSamples) +
               " read in bounded memory";
    }
    GDALDatasetUniquePtr copy = emptyCopyOf(*source.dataset, GDT_Int16);
    std::vector<std::uint8_t> stored(std::size_t(width), 0);
    std::vector<std::int16_t> heights(std::size_t(width), 0);
    // The copy is made one row at a time, so only two row buffers are held besides the copy
    // itself.
    for (int row = 0; row < height; ++row) {
        if (band.RasterIO(GF_Read, 0, row, width, 1, stored.data(), width, 1, GDT_Byte, 0, 0,
                          nullptr) != CE_None) {
            return "cannot be read: " + lastGdalMessage();
        }
        std::transform(stored.begin(), stored.end(), heights.begin(),
                       [](std::uint8_t byte) { return std::int16_t(std::int8_t(byte)); });
        if (copy->GetRasterBand(1)->RasterIO(GF_Write, 0, row, width, 1, heights.data(), width, 1,
                                             GDT_Int16, 0, 0, nullptr) != CE_None) {
            return "cannot be read: " + lastGdalMessage();
        }
    }
    // The original moves into `file` and the copy becomes `dataset`; openRaster then takes band 1
    // of the copy.
    source.file = std::move(source.dataset);
    source.dataset = std::move(copy);
    return "";
}

} // namespace

std::string lastGdalMessage() {
    const std::string message = CPLGetLastErrorMsg();
    // When there is no newline, find returns npos and the whole message is kept.
    return message.substr(0, message.find('\n'));
}

RasterSource openRaster(const std::string &path, const RawLayout &raw) {
    RasterSource source;
    keepGdalLocal();
    // Its result is dropped here; the later call, made right after Open, is the one whose result
    // is checked.
    takeNetworkAttempt();
    CheckedInput input = checkInput(path);
    source.error = input.error;
    if (source.error.empty() && raw.width > 0) {
        // For raw input, the size check uses the first checked file's size, before GDAL opens
        // anything.
        source.error = rawSizeProblem(raw, std::uint64_t(input.files.front().size));
    }
    if (!source.error.empty()) {
        return source;
    }
    // The error state is cleared so that lastGdalMessage reports this open's failure and not an
    // earlier one.
    CPLErrorReset();
    const bool isRaw = raw.width > 0;
    const std::string name = isRaw ? rawVrt(path, raw) : path;
    source.dataset.reset(GDALDataset::Open(name.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    if (const std::string address = takeNetworkAttempt(); !address.empty()) {
        source.error = networkRefusal(address);
        return source;
    }
    if (!source.dataset) {
        // An unreadable raw layout quotes GDAL's own message; any other failure lists what is
        // accepted.
        source.error = isRaw ? "cannot be read as raw samples: " + lastGdalMessage()
                             : "is not a raster GDAL can read; " + std::string(acceptedInputs);
        return source;
    }
    source.format = isRaw ? std::string("raw samples")
                          : source.dataset->GetDriver()->GetMetadataItem(GDAL_DMD_LONGNAME);
    // The files the opened dataset reports using are passed to checkFileList together with the
    // checks made before opening.
    char **fileList = source.dataset->GetFileList();
    source.error = checkFileList(fileList, input);
    CSLDestroy(fileList);
    // The checks run in order and stop at the first refusal. Subdatasets come first, because a
    // container with no band of its own would otherwise be reported as holding no raster band.
    for (const auto &problem : {subdatasetsProblem, bandProblem}) {
        if (source.error.empty()) {
            source.error = problem(*source.dataset);
        }
    }
    if (source.error.empty()) {
        source.error = blockProblem(*source.dataset->GetRasterBand(1));
    }
    // Signed bytes are converted only after every refusal check has passed, so no copy is made of
    // a file that would be refused.
    if (source.error.empty() && holdsSignedBytes(*source.dataset->GetRasterBand(1))) {
        source.error = readSignedBytes(source);
    }
    // `band` and `files` are set only on success; on any error, `band` stays null.
    if (source.error.empty()) {
        source.band = source.dataset->GetRasterBand(1);
        source.files = std::move(input.files);
    }
    return source;
}

std::string readingProblem(const RasterSource &source) {
    // A network attempt made during reading is reported ahead of any change to the files.
    if (const std::string address = takeNetworkAttempt(); !address.empty()) {
        return networkRefusal(address);
    }
    return changedFilesProblem(source.files);
}

namespace {

constexpr double wgs84SemiMajor = 6378137.0; // metres
constexpr double largestDegreePixel = 0.1;   // larger pixels are not taken for degrees
// Sides of the ground beyond these are no terrain: wider than any map of the Earth, even in a
// projection that stretches it, or narrower than a millimetre.
constexpr double largestGroundSide = 1.0e8; // metres
constexpr double smallestGroundSide = 1.0e-3;
// Rotations and shears below this are rounding in the file's numbers, not its layout.
constexpr double negligibleTurn = 1e-6; // of a pixel's side

// Without a coordinate system, coordinates whose corners all lie within longitude (-180 to 180
// or 0 to 360) and latitude bounds are degrees when their pixels are small or they go round the
// whole globe: many ASCII grids come without their .prj, and global ones are often stored 0-360.
bool looksLikeDegrees(GDALDataset &dataset, const double transform[6]) {
    const double columns = dataset.GetRasterXSize();
    const double rows = dataset.GetRasterYSize();
    // west starts at 360 and east at -180, so the first corner sets both.
    double west = 360.0;
    double east = -180.0;
    for (const auto &[column, row] : {std::pair{0.0, 0.0}, std::pair{columns, 0.0},
                                      std::pair{0.0, rows}, std::pair{columns, rows}}) {
        const double x = transform[0] + column * transform[1] + row * transform[2];
        const double y = transform[3] + column * transform[4] + row * transform[5];
        // Any corner beyond the poles rules out degrees at once.
        if (std::abs(y) > 90.0) {
            return false;
        }
        west = std::min(west, x);
        east = std::max(east, x);
    }
    const bool withinLongitudes =
        (west >= -180.0 && east <= 180.0) || (west >= 0.0 && east <= 360.0);
    const bool smallPixels = std::abs(transform[1]) <= largestDegreePixel &&
                             std::abs(transform[5]) <= largestDegreePixel;
    // For example, 720 columns of 0.5-degree pixels span 360 and pass despite their large pixels,
    // while 10 columns of 1-degree pixels are refused.
    return withinLongitudes && (smallPixels || east - west >= 360.0);
}

// How far the grid's rows and columns turn away from east and north, in degrees.
void measureTurn(GroundGeometry &geometry, const double transform[6]) {
    // columnSide is a pixel's step along a row and rowSide its step down a column, each taken as
    // the length of its geotransform vector.
    const double columnSide = std::hypot(transform[1], transform[4]);
    const double rowSide = std::hypot(transform[2], transform[5]);
    // A grid whose cross terms are within a millionth of its pixel sides counts as axis-aligned
    // and keeps the southUp and eastLeft flags its caller set.
    if (std::abs(transform[4]) <= negligibleTurn * columnSide &&
        std::abs(transform[2]) <= negligibleTurn * rowSide) {
        return;
    }
    // The first row lies against the rows' direction; a bearing runs clockwise from north.
    const double bearing = std::atan2(-transform[2], -transform[5]) * 180.0 / M_PI;
    geometry.rotation = bearing < 0.0 ? bearing + 360.0 : bearing;
    const double cosine =
        (transform[1] * transform[2] + transform[4] * transform[5]) / (columnSide * rowSide);
    // The cosine is that of the angle between the column and row vectors; 90 minus that angle is
    // the shear, 0 for a square grid. The clamp keeps rounding out of acos's domain.
    const double shear = 90.0 - std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / M_PI;
    geometry.shear = std::abs(shear) > negligibleTurn ? shear : 0.0;
    // Once a turn is recorded, the flip flags that were set from the transform's signs are
    // cleared.
    geometry.southUp = false;
    geometry.eastLeft = false;
}

// Pixel sides in metres; the error names what is wrong.
GroundGeometry measurePixels(GroundGeometry geometry, GDALDataset &dataset,
                             const double transform[6]) {
    // Pixel sides are taken as vector lengths, so a rotated grid keeps its true pixel size.
    double width = std::hypot(transform[1], transform[4]);
    double height = std::hypot(transform[2], transform[5]);
    if (width == 0.0 || height == 0.0) {
        geometry.error = "has pixels of " + exactNumber(width) + " x " + exactNumber(height) +
                         " in its geotransform: no size on the ground";
        return geometry;
    }
    const OGRSpatialReference *crs = dataset.GetSpatialRef();
    std::string unit = geometry.geographic ? " degrees" : "";
    if (geometry.geographic) {
        const double centreRow = 0.5 * dataset.GetRasterYSize();
        const double centreColumn = 0.5 * dataset.GetRasterXSize();
        // The latitude of the raster's centre, found through the geotransform's y terms.
        geometry.latitude = transform[3] + centreColumn * transform[4] + centreRow * transform[5];
        if (std::abs(geometry.latitude) > 90.0) {
            geometry.error = "has its centre at latitude " + exactNumber(geometry.latitude) +
                             ", beyond the poles";
            return geometry;
        }
        // Metres per degree on the ellipsoid's meridian and parallel at that latitude.
        const double radius = crs != nullptr ? crs->GetSemiMajor() : wgs84SemiMajor;
        const double metresPerDegree = radius * M_PI / 180.0;
        // At latitude 60, a 0.001-degree pixel is about 111.3 m tall but 55.7 m wide, because cos
        // 60 is 0.5.
        width *= metresPerDegree * std::cos(geometry.latitude * M_PI / 180.0);
        height *= metresPerDegree;
    } else if (crs != nullptr) {
        const double metresPerUnit = crs->GetLinearUnits();
        // The negated test also refuses a NaN unit.
        if (!(metresPerUnit > 0.0 && std::isfinite(metresPerUnit))) {
            geometry.error = "has a coordinate system whose unit is no length";
            return geometry;
        }
        width *= metresPerUnit;
        height *= metresPerUnit;
        unit = metresPerUnit == 1.0 ? " m" : " units of " + exactNumber(metresPerUnit) + " m";
    }
    // When neither branch applied (no coordinate system, not geographic), coordinates are taken as
    // metres unscaled.
    const double groundWidth = width * dataset.GetRasterXSize();
    const double groundHeight = height * dataset.GetRasterYSize();
    const auto sound = [](double side) {
        return side >= smallestGroundSide && side <= largestGroundSide;
    };
    // The ground sides are bounded, not the pixels: 1000 pixels of 1e6 m make 1e9 m, which is
    // refused.
    if (!sound(groundWidth) || !sound(groundHeight)) {
        geometry.error = "has pixels of " + exactNumber(std::hypot(transform[1], transform[4])) +
                         " x " + exactNumber(std::hypot(transform[2], transform[5])) + unit +
                         ": no map of the Earth (its sides would not lie between 1 mm and " +
                         std::to_string(int(largestGroundSide / 1000.0)) + " km)";
        return geometry;
    }
    geometry.pixelWidth = width;
    geometry.pixelHeight = height;
    return geometry;
}

} // namespace

GroundGeometry groundGeometryOf(GDALDataset &dataset) {
    GroundGeometry geometry;
    // If GetGeoTransform fails, the geometry keeps its defaults, which describe an image that is
    // not georeferenced.
    double transform[6] = {0, 1, 0, 0, 0, 1};
    if (dataset.GetGeoTransform(transform) != CE_None) {
        return geometry;
    }
    geometry.georeferenced = true;
    // Any NaN or infinite term is refused before it can reach the measurements.
    for (const double number : transform) {
        if (!std::isfinite(number)) {
            geometry.error = "has a geotransform term that is " + nonFiniteName(number);
            return geometry;
        }
    }
    // A negative x step runs the columns westward; a positive y step puts the southern edge in the
    // first row.
    geometry.eastLeft = transform[1] < 0.0;
    geometry.southUp = transform[5] > 0.0;
    const OGRSpatialReference *crs = dataset.GetSpatialRef();
    // Degrees are guessed only without a coordinate system; when one is stated, IsGeographic
    // decides.
    geometry.degreesAssumed = crs == nullptr && looksLikeDegrees(dataset, transform);
    geometry.geographic = (crs != nullptr && crs->IsGeographic()) || geometry.degreesAssumed;
    geometry = measurePixels(geometry, dataset, transform);
    if (geometry.error.empty()) {
        // The turn is measured only for pixels that passed, since it divides by their sides.
        measureTurn(geometry, transform);
    }
    return geometry;
}

double metresPerHeightUnit(GDALRasterBand &band, const GroundGeometry &geometry) {
    // The unit is lower-cased, so "Metre" and "FT" match.
    const std::string unit = CPLString(band.GetUnitType()).tolower();
    if (unit == "m" || unit == "metre" || unit == "meter" || unit == "metres" || unit == "meters") {
        return 1.0;
    }
    if (unit == "ft" || unit == "foot" || unit == "feet") {
        return 0.3048;
    }
    if (unit == "us-ft" || unit == "us survey foot") {
        // The US survey foot, 1200/3937 m, is about 0.3048006 m.
        return 1200.0 / 3937.0;
    }
    // An empty unit counts as metres only when the raster is georeferenced; any unknown unit, or
    // an empty one on an image, gives 0.
    return unit.empty() && geometry.georeferenced ? 1.0 : 0.0;
}

constexpr double srtmVoid = -32768.0;

std::string declareVoids(RasterSource &source, const std::optional<double> &noData) {
    GDALRasterBand &band = *source.band;
    int hasNoData = 0;
    band.GetNoDataValue(&hasNoData);
    // SRTM voids are assumed only for int16 data with no declared nodata, whose mask GDAL reports
    // as all valid.
    const bool srtmVoids = band.GetRasterDataType() == GDT_Int16 && !hasNoData &&
                           (band.GetMaskFlags() & GMF_ALL_VALID);
    if (!noData && !srtmVoids) {
        return "";
    }
    // The user's value takes the place of both the file's own value and the SRTM default.
    const double value = noData ? *noData : srtmVoid;
    GDALDriver *vrt = GetGDALDriverManager()->GetDriverByName("VRT");
    GDALDatasetUniquePtr copy(
        vrt->CreateCopy("", source.dataset.get(), FALSE, nullptr, nullptr, nullptr));
    if (!copy || copy->GetRasterBand(1)->SetNoDataValue(value) != CE_None) {
        return "cannot declare nodata " + exactNumber(value) + ": " + lastGdalMessage();
    }
    // The dataset being replaced moves into `file`, so the VRT's source stays open; any dataset
    // kept there before is released.
    source.file = std::move(source.dataset);
    source.dataset = std::move(copy);
    source.band = source.dataset->GetRasterBand(1);
    return "";
}
