/*
 * Loads a raster band into a MapGrid of heights plus a per-sample valid flag, then offers edits
 * and checks on it. readMapGrid resamples the band and its mask to the requested size, applies the
 * band's scale and offset, and sets missing heights to zero. flipRows and flipColumns mirror
 * heights and flags together so the two stay aligned. outsideOutline finds the missing samples
 * joined to the grid's edge, countVoids counts the other missing regions, and fillMissing
 * interpolates missing heights through in-memory GDAL datasets; failures come back through an
 * error string the caller supplies.
 */
#include "map_grid.h"

#include <algorithm>
#include <cmath>
#include <gdal_alg.h>
#include <utility>

namespace {

// 4096 × 4096 is 16,777,216 source samples; larger reads print GDAL's terminal progress.
constexpr std::int64_t progressThreshold = 4096LL * 4096; // samples; smaller reads are quick

// Reads the whole band, resampled into a width × height buffer of the given type, in one RasterIO
// call; true only when GDAL reports no error.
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

// Calls visit for each edge-sharing neighbour inside the grid, so a corner sample gets two calls,
// an edge sample three and an inner one four.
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
void floodMissing(const MapGrid &grid, std::vector<std::pair<int, int>> pending,
                  std::vector<std::uint8_t> &marked) {
    const int width = grid.heights.width;
    const int height = grid.heights.height;
    // Works as a depth-first search with an explicit stack; seeds are not marked here, so callers
    // mark them first, and each sample is marked before it is pushed so it is never queued twice.
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        visitNeighbours(x, y, width, height, [&](int nx, int ny) {
            const std::size_t index = std::size_t(ny) * width + nx;
            if (!grid.valid[index] && !marked[index]) {
                marked[index] = 1;
                pending.emplace_back(nx, ny);
            }
        });
    }
}

// Copies data into a new one-band in-memory GDAL dataset; returns an empty pointer if creation or
// the write fails.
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

MapGrid readMapGrid(GDALRasterBand &band, int width, int height, std::string *error) {
    MapGrid grid;
    grid.heights = makeHeightField(width, height);
    // Starting every flag at 255 keeps all samples valid when the mask read below is skipped.
    grid.valid.assign(grid.heights.samples.size(), 255);
    // The progress choice uses the source size, not the requested one.
    const bool large = std::int64_t(band.GetXSize()) * band.GetYSize() > progressThreshold;
    if (!readBand(band, width, height, GDT_Float32, grid.heights.samples.data(), large)) {
        *error = "cannot be read: " + std::string(CPLGetLastErrorMsg());
        // Any read failure yields an empty grid with the reason in *error, which must not be null.
        return {};
    }
    // The mask is read only when GDAL does not flag every pixel valid.
    if (!(band.GetMaskFlags() & GMF_ALL_VALID) &&
        !readBand(*band.GetMaskBand(), width, height, GDT_Byte, grid.valid.data(), large)) {
        *error = "cannot be read (its mask): " + std::string(CPLGetLastErrorMsg());
        return {};
    }
    int hasScale = 0;
    int hasOffset = 0;
    // Without a stored scale or offset GDAL returns 1 and 0, which leave heights unchanged.
    const double scale = band.GetScale(&hasScale);
    const double offset = band.GetOffset(&hasOffset);
    for (std::size_t i = 0; i < grid.valid.size(); ++i) {
        float &sample = grid.heights.samples[i];
        // Averaging a mask gives the valid share of the area: most of it must hold data.
        grid.valid[i] = grid.valid[i] >= 128 && std::isfinite(sample) ? 1 : 0;
        // Missing samples hold 0 rather than their raw value.
        sample = grid.valid[i] ? float(sample * scale + offset) : 0.0f;
    }
    return grid;
}

void flipRows(MapGrid &grid) {
    const int width = grid.heights.width;
    // Swaps the top and bottom rows, moving inwards; with an odd height the middle row stays put.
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
            // Missing samples on any of the four edges seed the flood, so every missing sample
            // joined to an edge by a chain of missing neighbours ends up marked as outside.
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

VoidCount countVoids(const MapGrid &grid, const std::vector<std::uint8_t> &outside) {
    // Starting from the outside marks keeps edge-joined gaps from being counted as voids.
    std::vector<std::uint8_t> seen = outside;
    VoidCount count;
    for (std::size_t index = 0; index < seen.size(); ++index) {
        if (grid.valid[index] || seen[index]) {
            continue;
        }
        const int x = int(index % grid.heights.width);
        const int y = int(index / grid.heights.width);
        seen[index] = 1;
        // Each unseen missing sample starts a new region, and its flood marks the rest of that
        // region so it is counted once; two separate holes of 3 and 5 samples give 2 regions and 8
        // samples.
        floodMissing(grid, {{x, y}}, seen);
        ++count.regions;
    }
    for (std::size_t index = 0; index < seen.size(); ++index) {
        count.samples += !grid.valid[index] && !outside[index];
    }
    return count;
}

bool fillMissing(MapGrid &grid, std::string *error) {
    const int width = grid.heights.width;
    const int height = grid.heights.height;
    GDALDatasetUniquePtr heights =
        memoryDataset(width, height, GDT_Float32, grid.heights.samples.data());
    GDALDatasetUniquePtr valid = memoryDataset(width, height, GDT_Byte, grid.valid.data());
    const double searchDistance = std::max(width, height); // far enough for any void
    // GDALFillNodata treats zero in the valid band as samples to fill and interpolates them from
    // valid samples within range, with no smoothing passes; the filled heights are then read back
    // into the grid, while the valid flags are left as they were.
    if (!heights || !valid ||
        GDALFillNodata(heights->GetRasterBand(1), valid->GetRasterBand(1), searchDistance, 0, 0,
                       nullptr, nullptr, nullptr) != CE_None ||
        heights->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, width, height,
                                            grid.heights.samples.data(), width, height, GDT_Float32,
                                            0, 0, nullptr) != CE_None) {
        *error = "cannot have its voids filled: " + std::string(CPLGetLastErrorMsg());
        return false;
    }
    return true;
}
