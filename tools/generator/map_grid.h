// A map's heights at the resolution the scene needs, with which samples hold data, and the
// repairs of the missing ones: voids inside the map are filled from their surroundings, the
// area outside the map's outline is told apart from them.
#pragma once

#include <cstdint>
#include <gdal_priv.h>
#include <ostream>
#include <string>
#include <vector>

#include "height_field.h"

struct MapGrid {
    HeightField heights;
    std::vector<std::uint8_t> valid; // 1 where `heights` holds data, per sample
    std::string error;               // GDAL's reason when the band cannot be read
};

// The whole band read into a grid of at most its own size, each sample the mean of the valid
// ones it covers (GDAL takes overviews where the file has them). Values go through the band's
// scale and offset. A read that takes longer than a second reports its progress.
MapGrid readMapGrid(GDALRasterBand &band, int width, int height, std::ostream &progress);

void flipRows(MapGrid &grid);
void flipColumns(MapGrid &grid);

// 1 for each missing sample joined to the grid's border through missing samples: the land
// outside the map's outline rather than a void inside it.
std::vector<std::uint8_t> outsideOutline(const MapGrid &grid);

// Samples' bounds, inclusive.
struct GridBox {
    int left;
    int top;
    int right;
    int bottom;
};

struct Voids {
    std::size_t samples = 0;
    std::vector<GridBox> regions; // one per connected void
};

// Missing samples that are not outside the outline, by connected region.
Voids findVoids(const MapGrid &grid, const std::vector<std::uint8_t> &outside);

// Interpolates every void from the valid samples around it, as gdal_fillnodata does, in memory
// and in one pass over the grid however many voids there are. Work that takes longer than a
// second reports its progress. Returns why it failed, or an empty text.
std::string fillVoids(MapGrid &grid, const Voids &voids, const std::vector<std::uint8_t> &outside,
                      std::ostream &progress);
