#include "raster_source.h"

#include <cerrno>
#include <cmath>
#include <cpl_string.h>
#include <cstring>
#include <ogr_spatialref.h>
#include <sys/stat.h>

namespace {

// What the refusal of an unreadable file says would be taken.
constexpr const char *acceptedInputs =
    "taken are GeoTIFF, SRTM .hgt, ESRI ASCII grid, greyscale PNG and every other raster GDAL "
    "reads, or raw samples with --raw-size";

std::string fileTypeProblem(const std::string &path, std::uint64_t *size) {
    struct stat status {};
    if (path.empty()) {
        return "is no file name";
    }
    if (stat(path.c_str(), &status) != 0) {
        return std::string("cannot be opened: ") + std::strerror(errno);
    }
    if (S_ISDIR(status.st_mode)) {
        return "is a folder, not a file";
    }
    if (!S_ISREG(status.st_mode)) {
        return "is not a regular file (a device, FIFO or socket is not read)";
    }
    *size = std::uint64_t(status.st_size);
    return "";
}

std::string rawSizeProblem(const RawLayout &raw, std::uint64_t fileSize) {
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
    char *escaped = CPLEscapeString(path.c_str(), -1, CPLES_XML);
    const std::string file = escaped;
    CPLFree(escaped);
    const int sampleBytes = rawSampleKind(raw.type).bytes;
    // SRTM's voids are -32768 in raw signed 16-bit tiles too.
    const std::string noData =
        raw.type == RawSampleType::int16 ? "<NoDataValue>-32768</NoDataValue>" : "";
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
    const GDALColorInterp first = dataset.GetRasterBand(1)->GetColorInterpretation();
    return first == GCI_PaletteIndex || first == GCI_RedBand ||
           (dataset.GetRasterCount() >= 3 && first != GCI_GrayIndex && first != GCI_Undefined);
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

} // namespace

std::string lastGdalMessage() {
    const std::string message = CPLGetLastErrorMsg();
    return message.substr(0, message.find('\n'));
}

RasterSource openRaster(const std::string &path, const RawLayout &raw) {
    RasterSource source;
    std::uint64_t fileSize = 0;
    source.error = fileTypeProblem(path, &fileSize);
    if (source.error.empty() && raw.width > 0) {
        source.error = rawSizeProblem(raw, fileSize);
    }
    if (!source.error.empty()) {
        return source;
    }
    CPLErrorReset();
    const bool isRaw = raw.width > 0;
    const std::string name = isRaw ? rawVrt(path, raw) : path;
    source.dataset.reset(GDALDataset::Open(name.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    if (!source.dataset) {
        source.error = isRaw ? "cannot be read as raw samples: " + lastGdalMessage()
                             : "is not a raster GDAL can read; " + std::string(acceptedInputs);
        return source;
    }
    source.error = bandProblem(*source.dataset);
    if (source.error.empty()) {
        source.format = isRaw ? std::string("raw samples")
                              : source.dataset->GetDriver()->GetMetadataItem(GDAL_DMD_LONGNAME);
        source.band = source.dataset->GetRasterBand(1);
    }
    return source;
}

namespace {

constexpr double wgs84SemiMajor = 6378137.0; // metres
constexpr double largestDegreePixel = 0.1;   // larger pixels are not taken for degrees

// Without a coordinate system, small pixels whose corners all lie within longitude and latitude
// bounds are degrees: many ASCII grids come without their .prj.
bool looksLikeDegrees(GDALDataset &dataset, const double transform[6]) {
    const double columns = dataset.GetRasterXSize();
    const double rows = dataset.GetRasterYSize();
    for (const auto &[column, row] : {std::pair{0.0, 0.0}, std::pair{columns, rows}}) {
        const double x = transform[0] + column * transform[1] + row * transform[2];
        const double y = transform[3] + column * transform[4] + row * transform[5];
        if (std::abs(x) > 180.0 || std::abs(y) > 90.0) {
            return false;
        }
    }
    return std::abs(transform[1]) <= largestDegreePixel &&
           std::abs(transform[5]) <= largestDegreePixel;
}

} // namespace

GroundGeometry groundGeometryOf(GDALDataset &dataset) {
    GroundGeometry geometry;
    double transform[6] = {0, 1, 0, 0, 0, 1};
    if (dataset.GetGeoTransform(transform) != CE_None) {
        return geometry;
    }
    geometry.georeferenced = true;
    geometry.eastLeft = transform[1] < 0.0;
    geometry.southUp = transform[5] > 0.0;
    // A rotated grid is taken by the lengths of its pixel's sides.
    double width = std::hypot(transform[1], transform[4]);
    double height = std::hypot(transform[2], transform[5]);
    const OGRSpatialReference *crs = dataset.GetSpatialRef();
    geometry.degreesAssumed = crs == nullptr && looksLikeDegrees(dataset, transform);
    if ((crs != nullptr && crs->IsGeographic()) || geometry.degreesAssumed) {
        geometry.geographic = true;
        const double centreRow = 0.5 * dataset.GetRasterYSize();
        const double centreColumn = 0.5 * dataset.GetRasterXSize();
        geometry.latitude = transform[3] + centreColumn * transform[4] + centreRow * transform[5];
        // Metres per degree on the ellipsoid's meridian and parallel at that latitude.
        const double radius = crs != nullptr ? crs->GetSemiMajor() : wgs84SemiMajor;
        const double metresPerDegree = radius * M_PI / 180.0;
        width *= metresPerDegree * std::cos(geometry.latitude * M_PI / 180.0);
        height *= metresPerDegree;
    } else if (crs != nullptr) {
        const double metresPerUnit = crs->GetLinearUnits();
        width *= metresPerUnit;
        height *= metresPerUnit;
    }
    // A broken geotransform says nothing about the ground: take the raster as an image.
    if (!(std::isfinite(width) && std::isfinite(height) && width > 0.0 && height > 0.0)) {
        return GroundGeometry{};
    }
    geometry.pixelWidth = width;
    geometry.pixelHeight = height;
    return geometry;
}

double metresPerHeightUnit(GDALRasterBand &band, const GroundGeometry &geometry) {
    const std::string unit = CPLString(band.GetUnitType()).tolower();
    if (unit == "m" || unit == "metre" || unit == "meter" || unit == "metres" || unit == "meters") {
        return 1.0;
    }
    if (unit == "ft" || unit == "foot" || unit == "feet") {
        return 0.3048;
    }
    if (unit == "us-ft" || unit == "us survey foot") {
        return 1200.0 / 3937.0;
    }
    return unit.empty() && geometry.georeferenced ? 1.0 : 0.0;
}

constexpr double srtmVoid = -32768.0;

bool declareSrtmVoids(RasterSource &source) {
    GDALRasterBand &band = *source.dataset->GetRasterBand(1);
    int hasNoData = 0;
    band.GetNoDataValue(&hasNoData);
    if (band.GetRasterDataType() != GDT_Int16 || hasNoData ||
        !(band.GetMaskFlags() & GMF_ALL_VALID)) {
        return false;
    }
    GDALDriver *vrt = GetGDALDriverManager()->GetDriverByName("VRT");
    GDALDatasetUniquePtr copy(
        vrt->CreateCopy("", source.dataset.get(), FALSE, nullptr, nullptr, nullptr));
    if (!copy || copy->GetRasterBand(1)->SetNoDataValue(srtmVoid) != CE_None) {
        return false;
    }
    source.file = std::move(source.dataset);
    source.dataset = std::move(copy);
    source.band = source.dataset->GetRasterBand(1);
    return true;
}
