#include "map_grid.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <gdal_alg.h>
#include <utility>

#include "number_text.h"
#include "raster_source.h"

namespace {

// Quick work stays silent; work that takes longer says how far it is every tenth of the way.
struct StepProgress {
    std::ostream &out;
    const char *what; // e.g. "Reading"
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    int tenthsShown = 0;
};

int CPL_STDCALL reportProgress(double done, const char *, void *data) {
    StepProgress &progress = *static_cast<StepProgress *>(data);
    const int tenths = int(done * 10.0);
    if (tenths > progress.tenthsShown &&
        std::chrono::steady_clock::now() - progress.start > std::chrono::seconds(1)) {
        progress.tenthsShown = tenths;
        progress.out << progress.what << ": " << tenths * 10 << " %" << std::endl;
    }
    return TRUE;
}

bool readBand(GDALRasterBand &band, int width, int height, GDALDataType type, void *buffer,
              StepProgress &progress) {
    GDALRasterIOExtraArg extra;
    INIT_RASTERIO_EXTRA_ARG(extra);
    // GDAL's average leaves nodata out of each mean; its cubic would blend it in.
    extra.eResampleAlg = GRIORA_Average;
    extra.pfnProgress = reportProgress;
    extra.pProgressData = &progress;
    return band.RasterIO(GF_Read, 0, 0, band.GetXSize(), band.GetYSize(), buffer, width, height,
                         type, 0, 0, &extra) == CE_None;
}

template <typename Visit> void visitNeighbours(int x, int y, int width, int height, Visit visit) {
    if (x > 0) {
        visit(x - 1, y);
    }
    if (x + 1 < width) {
        visit(x + 1, y);
    }
    if (y > 0) {
        visit(x, y - 1);
    }
    if (y + 1 < height) {
        visit(x, y + 1);
    }
}

// Marks every missing sample 4-connected to the seeds; hand-written because GDAL's region tools
// (sieve, polygonize) answer other questions and would cost a dataset round trip.
// Gives the bounds of the seeds and the samples marked.
GridBox floodMissing(const MapGrid &grid, std::vector<std::pair<int, int>> pending,
                     std::vector<std::uint8_t> &marked) {
    const int width = grid.heights.width;
    const int height = grid.heights.height;
    GridBox box{width, height, -1, -1};
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
               std::max(box.bottom, y)};
        visitNeighbours(x, y, width, height, [&](int nx, int ny) {
            const std::size_t index = std::size_t(ny) * width + nx;
            if (!grid.valid[index] && !marked[index]) {
                marked[index] = 1;
                pending.emplace_back(nx, ny);
            }
        });
    }
    return box;
}

GDALDatasetUniquePtr memoryDataset(int width, int height, GDALDataType type, void *data) {
    GDALDriver *memory = GetGDALDriverManager()->GetDriverByName("MEM");
    GDALDatasetUniquePtr dataset(memory->Create("", width, height, 1, type, nullptr));
    if (dataset && dataset->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, width, height, data, width,
                                                       height, type, 0, 0, nullptr) != CE_None) {
        dataset.reset();
    }
    return dataset;
}

// Heights beyond this, in any unit elevation models use (a hundred kilometres in millimetres),
// are no elevation: most likely an undeclared nodata value such as -3.4e38 or -2147483648.
constexpr double largestHeight = 1.0e8;

std::string valueScaleProblem(GDALRasterBand &band) {
    const double scale = band.GetScale();
    const double offset = band.GetOffset();
    if (!std::isfinite(scale)) {
        return "has a band scale that is " + nonFiniteName(scale);
    }
    if (scale == 0.0) {
        return "has a band scale of 0, which would make every height the same";
    }
    if (!std::isfinite(offset)) {
        return "has a band offset that is " + nonFiniteName(offset);
    }
    return "";
}

std::string sampleText(GDALRasterBand &band, double value) {
    return band.GetRasterDataType() == GDT_Float32 ? exactNumber(float(value)) : exactNumber(value);
}

// Samples through the band's scale and offset into heights; NaN and infinite ones are nodata.
std::string takeHeights(GDALRasterBand &band, const std::vector<double> &values, MapGrid &grid) {
    const double scale = band.GetScale();
    const double offset = band.GetOffset();
    for (std::size_t i = 0; i < grid.valid.size(); ++i) {
        // Averaging a mask gives the valid share of the area: most of it must hold data.
        grid.valid[i] = grid.valid[i] >= 128 && std::isfinite(values[i]) ? 1 : 0;
        const double height = values[i] * scale + offset;
        if (grid.valid[i] && !(std::abs(height) <= largestHeight)) {
            const std::string sample = sampleText(band, values[i]);
            return scale == 1.0 && offset == 0.0
                       ? "holds a sample of " + sample +
                             ", beyond any elevation: an undeclared nodata value? (--nodata " +
                             sample + " declares it)"
                       : "holds a sample of " + sample + " that its band's scale (" +
                             exactNumber(scale) + ") and offset (" + exactNumber(offset) +
                             ") make a height beyond any elevation";
        }
        grid.heights.samples[i] = grid.valid[i] ? float(height) : 0.0f;
    }
    return "";
}

} // namespace

MapGrid readMapGrid(GDALRasterBand &band, int width, int height, std::ostream &progress) {
    MapGrid grid;
    grid.heights = makeHeightField(width, height);
    grid.valid.assign(grid.heights.samples.size(), 255);
    if (std::string problem = valueScaleProblem(band); !problem.empty()) {
        return {{}, {}, problem};
    }
    StepProgress shown{progress, "Reading"};
    StepProgress maskShown{progress, "Reading its mask"};
    // Read as doubles: in floats a Float64 file's absurd samples would turn infinite, and be
    // taken for nodata.
    std::vector<double> values(grid.valid.size());
    if (!readBand(band, width, height, GDT_Float64, values.data(), shown)) {
        return {{}, {}, "cannot be read: " + lastGdalMessage()};
    }
    int hasNoData = 0;
    const float noData = float(band.GetNoDataValue(&hasNoData));
    // GDAL's mean leaves nodata out and gives nodata only where all of a cell is: a mask that
    // merely marks the nodata value need not be read again.
    const bool maskFromValues = band.GetMaskFlags() == GMF_NODATA && hasNoData;
    if (maskFromValues) {
        for (std::size_t i = 0; i < grid.valid.size(); ++i) {
            const float sample = float(values[i]);
            grid.valid[i] = sample == noData || std::isnan(sample) ? 0 : 255;
        }
    } else if (!(band.GetMaskFlags() & GMF_ALL_VALID) &&
               !readBand(*band.GetMaskBand(), width, height, GDT_Byte, grid.valid.data(),
                         maskShown)) {
        return {{}, {}, "cannot be read (its mask): " + lastGdalMessage()};
    }
    if (std::string problem = takeHeights(band, values, grid); !problem.empty()) {
        return {{}, {}, problem};
    }
    return grid;
}

void flipRows(MapGrid &grid) {
    const int width = grid.heights.width;
    for (int top = 0, bottom = grid.heights.height - 1; top < bottom; ++top, --bottom) {
        std::swap_ranges(grid.heights.samples.begin() + std::ptrdiff_t(top) * width,
                         grid.heights.samples.begin() + std::ptrdiff_t(top + 1) * width,
                         grid.heights.samples.begin() + std::ptrdiff_t(bottom) * width);
        std::swap_ranges(grid.valid.begin() + std::ptrdiff_t(top) * width,
                         grid.valid.begin() + std::ptrdiff_t(top + 1) * width,
                         grid.valid.begin() + std::ptrdiff_t(bottom) * width);
    }
}

void flipColumns(MapGrid &grid) {
    const int width = grid.heights.width;
    for (int y = 0; y < grid.heights.height; ++y) {
        const std::ptrdiff_t row = std::ptrdiff_t(y) * width;
        std::reverse(grid.heights.samples.begin() + row,
                     grid.heights.samples.begin() + row + width);
        std::reverse(grid.valid.begin() + row, grid.valid.begin() + row + width);
    }
}

std::vector<std::uint8_t> outsideOutline(const MapGrid &grid) {
    const int width = grid.heights.width;
    const int height = grid.heights.height;
    std::vector<std::uint8_t> outside(grid.valid.size(), 0);
    std::vector<std::pair<int, int>> border;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t index = std::size_t(y) * width + x;
            const bool onBorder = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            if (onBorder && !grid.valid[index]) {
                outside[index] = 1;
                border.emplace_back(x, y);
            }
        }
    }
    floodMissing(grid, std::move(border), outside);
    return outside;
}

Voids findVoids(const MapGrid &grid, const std::vector<std::uint8_t> &outside) {
    std::vector<std::uint8_t> seen = outside;
    Voids voids;
    for (std::size_t index = 0; index < seen.size(); ++index) {
        if (grid.valid[index] || seen[index]) {
            continue;
        }
        const int x = int(index % grid.heights.width);
        const int y = int(index / grid.heights.width);
        seen[index] = 1;
        voids.regions.push_back(floodMissing(grid, {{x, y}}, seen));
    }
    for (std::size_t index = 0; index < seen.size(); ++index) {
        voids.samples += !grid.valid[index] && !outside[index];
    }
    return voids;
}

namespace {

constexpr int smoothingPasses = 2; // as gdal_fillnodata -si 2: softens the search's streaks

// Far enough around the largest void to reach valid samples on every side of it.
double searchDistance(const Voids &voids) {
    int largest = 0;
    for (const GridBox &region : voids.regions) {
        largest = std::max({largest, region.right - region.left, region.bottom - region.top});
    }
    return 3.0 * (largest + 2);
}

} // namespace

std::string fillVoids(MapGrid &grid, const Voids &voids, const std::vector<std::uint8_t> &outside,
                      std::ostream &progress) {
    if (voids.regions.empty()) {
        return "";
    }
    const int width = grid.heights.width;
    const int height = grid.heights.height;
    std::vector<float> heights = grid.heights.samples;
    std::vector<std::uint8_t> valid = grid.valid;
    GDALDatasetUniquePtr heightSet = memoryDataset(width, height, GDT_Float32, heights.data());
    GDALDatasetUniquePtr validSet = memoryDataset(width, height, GDT_Byte, valid.data());
    // GDAL's work datasets in memory too: by default they are files in the current folder.
    const char *options[] = {"TEMP_FILE_DRIVER=MEM", nullptr};
    StepProgress shown{progress, "Filling voids"};
    if (!heightSet || !validSet ||
        GDALFillNodata(heightSet->GetRasterBand(1), validSet->GetRasterBand(1),
                       searchDistance(voids), 0, smoothingPasses, const_cast<char **>(options),
                       reportProgress, &shown) != CE_None ||
        heightSet->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, width, height, heights.data(), width,
                                              height, GDT_Float32, 0, 0, nullptr) != CE_None) {
        return "cannot have its voids filled: " + std::string(CPLGetLastErrorMsg());
    }
    // The outside of the outline was filled too, but is laid at the base instead.
    for (std::size_t i = 0; i < heights.size(); ++i) {
        if (!grid.valid[i] && !outside[i]) {
            grid.heights.samples[i] = heights[i];
        }
    }
    return "";
}
