/*
 * Lists every file an import would read by opening each elevation model tile and the drape the way
 * the import does and collecting the files that opening checked; the colour table is checked as a
 * plain file. Each file goes into one Listing, kept once per device and inode, as an absolute
 * normalised path. The first input that fails ends the listing with an empty path list and one
 * line naming it.
 */
#include "input_files.h"

#include <filesystem>
#include <set>
#include <utility>

#include "drape_image.h"
#include "input_checks.h"
#include "raster_source.h"
#include "tile_mosaic.h"

namespace {

struct Listing {
    std::vector<std::string> paths;
    std::set<std::pair<dev_t, ino_t>> seen; // a file reached twice is listed once
};

// The files as the opening checked them, which covers what GDAL's own lists leave out (the
// sidecars of a VRT's sources).
void add(const std::vector<FileState> &files, Listing &listing) {
    for (const FileState &file : files) {
        // Keyed by device and inode, so a file reached under two names keeps only the first name
        // met.
        if (listing.seen.insert({file.device, file.inode}).second) {
            listing.paths.push_back(
                std::filesystem::absolute(file.path).lexically_normal().string());
        }
    }
}

} // namespace

InputFiles listInputFiles(const std::vector<std::string> &elevationModels, const RawLayout &raw,
                          const std::string &drapePath, const std::string &colourTablePath) {
    Listing listing;
    const TileFiles tiles = tileFilesOf(elevationModels, raw);
    // Every error path returns no paths, so a partial listing is never taken for a whole one.
    if (!tiles.error.empty()) {
        return {{}, "'" + tiles.name + "' " + tiles.error};
    }
    for (const std::string &elevationModel : tiles.paths) {
        const RasterSource source = openRaster(elevationModel, raw);
        if (!source.error.empty()) {
            return {{}, "'" + elevationModel + "' " + source.error};
        }
        add(source.files, listing);
    }
    if (!drapePath.empty()) {
        const OpenedDrape drape = openDrape(drapePath);
        if (!drape.error.empty()) {
            return {{}, "image '" + drapePath + "' " + drape.error};
        }
        add(drape.files, listing);
    }
    if (!colourTablePath.empty()) {
        const CheckedFile table = checkLocalFile(colourTablePath);
        if (!table.error.empty()) {
            return {{}, "colour table '" + colourTablePath + "' " + table.error};
        }
        // The table is not opened through GDAL, so its own file is all there is to list.
        add({table.state}, listing);
    }
    return {listing.paths, ""};
}
