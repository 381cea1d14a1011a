#include "map_grid.h"

#include <algorithm>
#include <cmath>
#include <gdal_alg.h>
#include <utility>

#include "raster_source.h"

namespace {

constexpr std::int64_t progressThreshold = 4096LL * 4096; // samples; smaller reads are quick

bool readBand(GDALRasterBand &band, int width, int height, GDALDataType type, void *buffer,
              bool withProgress) {
    GDALRasterIOExtraArg extra;
    INIT_RASTERIO_EXTRA_ARG(extra);
    // GDAL's average leaves nodata out of each mean; its cubic would blend it in.
    extra.eResampleAlg = GRIORA_Average;
    if (withProgress) {
        extra.pfnProgress = GDALTermProgress;
    }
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

} // namespace

MapGrid readMapGrid(GDALRasterBand &band, int width, int height) {
    MapGrid grid;
    grid.heights = makeHeightField(width, height);
    grid.valid.assign(grid.heights.samples.size(), 255);
    const bool large = std::int64_t(band.GetXSize()) * band.GetYSize() > progressThreshold;
    if (!readBand(band, width, height, GDT_Float32, grid.heights.samples.data(), large)) {
        return {{}, {}, "cannot be read: " + lastGdalMessage()};
    }
    int hasNoData = 0;
    const float noData = float(band.GetNoDataValue(&hasNoData));
    // GDAL's mean leaves nodata out and gives nodata only where all of a cell is: a mask that
    // merely marks the nodata value need not be read again.
    const bool maskFromValues = band.GetMaskFlags() == GMF_NODATA && hasNoData;
    if (maskFromValues) {
        for (std::size_t i = 0; i < grid.valid.size(); ++i) {
            const float sample = grid.heights.samples[i];
            grid.valid[i] = sample == noData || std::isnan(sample) ? 0 : 255;
        }
    } else if (!(band.GetMaskFlags() & GMF_ALL_VALID) &&
               !readBand(*band.GetMaskBand(), width, height, GDT_Byte, grid.valid.data(), large)) {
        return {{}, {}, "cannot be read (its mask): " + lastGdalMessage()};
    }
    int hasScale = 0;
    int hasOffset = 0;
    const double scale = band.GetScale(&hasScale);
    const double offset = band.GetOffset(&hasOffset);
    for (std::size_t i = 0; i < grid.valid.size(); ++i) {
        float &sample = grid.heights.samples[i];
        // Averaging a mask gives the valid share of the area: most of it must hold data.
        grid.valid[i] = grid.valid[i] >= 128 && std::isfinite(sample) ? 1 : 0;
        sample = grid.valid[i] ? float(sample * scale + offset) : 0.0f;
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

// A copy of part of a grid, row by row.
template <typename Sample>
std::vector<Sample> cropOf(const std::vector<Sample> &samples, int width, const GridBox &box) {
    std::vector<Sample> crop;
    for (int y = box.top; y <= box.bottom; ++y) {
        const auto row = samples.begin() + std::ptrdiff_t(y) * width;
        crop.insert(crop.end(), row + box.left, row + box.right + 1);
    }
    return crop;
}

constexpr int smoothingPasses = 2; // as gdal_fillnodata -si 2: softens the search's streaks

bool fillRegion(MapGrid &grid, const GridBox &region, const std::vector<std::uint8_t> &outside) {
    const int width = grid.heights.width;
    // Far enough around the void to reach valid samples on every side.
    const int reach = std::max(region.right - region.left, region.bottom - region.top) + 2;
    const GridBox box{std::max(0, region.left - reach), std::max(0, region.top - reach),
                      std::min(width - 1, region.right + reach),
                      std::min(grid.heights.height - 1, region.bottom + reach)};
    const int cropWidth = box.right - box.left + 1;
    const int cropHeight = box.bottom - box.top + 1;
    std::vector<float> heights = cropOf(grid.heights.samples, width, box);
    std::vector<std::uint8_t> valid = cropOf(grid.valid, width, box);
    GDALDatasetUniquePtr heightSet =
        memoryDataset(cropWidth, cropHeight, GDT_Float32, heights.data());
    GDALDatasetUniquePtr validSet = memoryDataset(cropWidth, cropHeight, GDT_Byte, valid.data());
    if (!heightSet || !validSet ||
        GDALFillNodata(heightSet->GetRasterBand(1), validSet->GetRasterBand(1), 3.0 * reach, 0,
                       smoothingPasses, nullptr, nullptr, nullptr) != CE_None ||
        heightSet->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, cropWidth, cropHeight, heights.data(),
                                              cropWidth, cropHeight, GDT_Float32, 0, 0,
                                              nullptr) != CE_None) {
        return false;
    }
    for (int y = region.top; y <= region.bottom; ++y) {
        for (int x = region.left; x <= region.right; ++x) {
            const std::size_t index = std::size_t(y) * width + x;
            if (!grid.valid[index] && !outside[index]) {
                grid.heights.samples[index] =
                    heights[std::size_t(y - box.top) * cropWidth + (x - box.left)];
            }
        }
    }
    return true;
}

} // namespace

bool fillVoids(MapGrid &grid, const Voids &voids, const std::vector<std::uint8_t> &outside,
               std::string *error) {
    for (const GridBox &region : voids.regions) {
        if (!fillRegion(grid, region, outside)) {
            *error = "cannot have its voids filled: " + std::string(CPLGetLastErrorMsg());
            return false;
        }
    }
    return true;
}
