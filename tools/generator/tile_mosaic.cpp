/*
 * Turns the paths given into one raster to read. tilesOf expands each folder into its rasters,
 * leaving out hidden files, subfolders and companion files, opens every tile and refuses more than
 * maximumTiles. openMap then declares voids in each tile and hands a single file read whole
 * straight through. Otherwise mosaicReaching brings the tiles to the first tile's coordinate
 * system and sample type, keeps those that reach the region, and joins them with an in-memory
 * buildvrt before cutRegion cuts the region out. Every dataset read through stays owned by
 * OpenedMap::inputs, and the first failure stops everything, reported as a name plus a few words.
 */
#include "tile_mosaic.h"

#include <algorithm>
#include <cmath>
#include <cpl_string.h>
#include <filesystem>
#include <gdal_utils.h>
#include <limits>
#include <set>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t namesListed = 4; // in the summary; more are counted
// Each tile holds a file open while the map is read: this keeps well within the usual limit of
// 1024 open files.
constexpr std::size_t maximumTiles = 500;

std::string tooManyTiles() {
    return "makes more than " + std::to_string(maximumTiles) +
           " files to join; import a part at a time";
}

struct Tile {
    std::string path;
    RasterSource source;
};

// On failure `tiles` is always empty and `error` is set; an empty `error` means every tile opened.
struct TileList {
    std::vector<Tile> tiles;
    std::string name;  // the input the error concerns
    std::string error; // a few words that follow `name`
};

// A folder's files in name order, hidden ones left out; not its subfolders.
std::vector<std::string> filesIn(const std::string &folder) {
    std::vector<std::string> files;
    std::error_code error;
    // With the error code, a folder that cannot be listed yields no files instead of throwing, and
    // folderTiles then reports it as a folder without a raster.
    for (const fs::directory_entry &entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // is_regular_file follows symbolic links, so links to files are kept while subfolders fail
        // the test.
        if (name.front() != '.' && entry.is_regular_file(error)) {
            // Normalised so the paths compare equal to the companion names, which companionFiles
            // normalises the same way.
            files.push_back(entry.path().lexically_normal().string());
        }
    }
    // Name order fixes which tile comes first, and that tile sets the coordinate system and sample
    // type of the mosaic.
    std::sort(files.begin(), files.end());
    return files;
}

// The files GDAL reads beside each raster (overviews, world files, headers): no tiles of their
// own, even where GDAL could open them.
std::set<std::string> companionFiles(const std::vector<Tile> &tiles) {
    std::set<std::string> companions;
    for (const Tile &tile : tiles) {
        const CPLStringList files(tile.source.dataset->GetFileList());
        // GDAL lists the dataset's own file first, so starting at 1 keeps each tile from striking
        // itself out.
        for (int i = 1; i < files.size(); ++i) {
            companions.insert(fs::path(files[i]).lexically_normal().string());
        }
    }
    return companions;
}

// A folder's rasters: a file no GDAL driver recognises is some other file and left out, but a
// raster that cannot be opened would leave a hole in the map, so it is refused.
TileList folderTiles(const std::string &folder, const RawLayout &raw) {
    TileList list;
    for (const std::string &file : filesIn(folder)) {
        RasterSource source = openRaster(file, raw);
        if (source.error.empty()) {
            list.tiles.push_back({file, std::move(source)});
        } else if (GDALIdentifyDriver(file.c_str(), nullptr) != nullptr) {
            return {{}, file, source.error};
        }
        // Checked after each file, so a huge folder stops opening files once it passes the limit.
        // Companions GDAL can open still count here, because they are only dropped afterwards.
        if (list.tiles.size() > maximumTiles) {
            return {{}, folder, tooManyTiles()};
        }
    }
    const std::set<std::string> companions = companionFiles(list.tiles);
    // A companion GDAL could open on its own would otherwise become a tile of its own beside its
    // raster.
    list.tiles.erase(std::remove_if(list.tiles.begin(), list.tiles.end(),
                                    [&](const Tile &tile) { return companions.count(tile.path); }),
                     list.tiles.end());
    // Also reached when the folder could not be listed, or held only unrecognised files and
    // companions.
    if (list.tiles.empty()) {
        list.name = folder;
        list.error = "is a folder without a raster GDAL can read; " + std::string(acceptedInputs);
    }
    return list;
}

TileList tilesOf(const std::vector<std::string> &paths, const RawLayout &raw) {
    TileList all;
    for (const std::string &path : paths) {
        std::error_code error;
        if (fs::is_directory(path, error)) {
            TileList inFolder = folderTiles(path, raw);
            // A folder's error, naming either a file in it or the folder itself, is passed up
            // unchanged.
            if (!inFolder.error.empty()) {
                return inFolder;
            }
            for (Tile &tile : inFolder.tiles) {
                all.tiles.push_back(std::move(tile));
            }
            // The limit applies to the running total over every input, not to each folder alone.
            if (all.tiles.size() > maximumTiles) {
                return {{}, path, tooManyTiles()};
            }
            continue;
        }
        // A file named directly must open, unlike a folder's unrecognised files, which are
        // skipped.
        RasterSource source = openRaster(path, raw);
        if (!source.error.empty()) {
            return {{}, path, source.error};
        }
        all.tiles.push_back({path, std::move(source)});
    }
    // Catches single files pushing the total over the limit; the refusal then names the first
    // path.
    if (all.tiles.size() > maximumTiles) {
        return {{}, paths.front(), tooManyTiles()};
    }
    return all;
}

bool sameCrs(const OGRSpatialReference *a, const OGRSpatialReference *b) {
    // Two tiles without a coordinate system count as alike, so plain images can still be joined;
    // one with and one without never do.
    return (a == nullptr && b == nullptr) || (a != nullptr && b != nullptr && a->IsSame(b));
}

// Where a reprojected tile has no data: its own nodata, or a value its type never holds in an
// elevation model.
std::string reprojectedNoData(GDALRasterBand &band, GDALDataType type) {
    int hasNoData = 0;
    const double noData = band.GetNoDataValue(&hasNoData);
    // The tile's own nodata is kept when finite, written with 17 significant digits so that the
    // double survives the trip through text.
    if (hasNoData && std::isfinite(noData)) {
        return CPLSPrintf("%.17g", noData);
    }
    // Floating types use NaN, which no real height takes.
    if (GDALDataTypeIsFloating(type)) {
        return "nan";
    }
    int clamped = 0;
    int rounded = 0;
    const double lowest = -std::numeric_limits<double>::max();
    // Integer types take the extreme value the type holds, found by clamping the largest double to
    // it: signed types take the lowest, e.g. -32768 for Int16, and unsigned types the highest,
    // e.g. 65535 for UInt16.
    const double value = GDALDataTypeIsSigned(type)
                             ? GDALAdjustValueToDataType(type, lowest, &clamped, &rounded)
                             : GDALAdjustValueToDataType(type, -lowest, &clamped, &rounded);
    return CPLSPrintf("%.17g", value);
}

// buildvrt takes only tiles of the first one's coordinate system and sample type.
GDALDatasetUniquePtr conformed(GDALDataset &tile, GDALDataset &first) {
    // The output type is the first tile's, so the nodata value chosen must fit that type, not the
    // tile's own.
    const GDALDataType type = first.GetRasterBand(1)->GetRasterDataType();
    CPLStringList arguments;
    for (const char *argument :
         {"-of", "VRT", "-r", "bilinear", "-ot", GDALGetDataTypeName(type), "-dstnodata"}) {
        arguments.AddString(argument);
    }
    arguments.AddString(reprojectedNoData(*tile.GetRasterBand(1), type).c_str());
    // The target system is only set when the two differ, so a tile that differs only in sample
    // type is converted without being reprojected.
    if (!sameCrs(tile.GetSpatialRef(), first.GetSpatialRef())) {
        char *wkt = nullptr;
        first.GetSpatialRef()->exportToWkt(&wkt);
        arguments.AddString("-t_srs");
        arguments.AddString(wkt);
        // exportToWkt allocates the text with GDAL's allocator; AddString has already copied it,
        // so it is freed here.
        CPLFree(wkt);
    }
    return warpInMemory(tile, arguments);
}

GDALDatasetUniquePtr mosaicOf(std::vector<GDALDatasetH> &tiles) {
    // -b 1 takes only the first band of each tile, and the empty output name keeps the VRT in
    // memory.
    const char *arguments[] = {"-b", "1", nullptr};
    GDALBuildVRTOptions *options = GDALBuildVRTOptionsNew(const_cast<char **>(arguments), nullptr);
    GDALDatasetUniquePtr mosaic(GDALDataset::FromHandle(
        GDALBuildVRT("", int(tiles.size()), tiles.data(), nullptr, options, nullptr)));
    // GDALBuildVRT returns null on failure; reporting that is left to the caller.
    GDALBuildVRTOptionsFree(options);
    return mosaic;
}

std::string filesLine(const std::vector<Tile> &tiles, std::size_t used, const MapRegion &region) {
    std::string names;
    // Names at most namesListed files, e.g. six tiles read "a.tif, b.tif, c.tif, d.tif and 2
    // more".
    for (std::size_t i = 0; i < tiles.size() && i < namesListed; ++i) {
        names += (i > 0 ? ", " : "") + fs::path(tiles[i].path).filename().string();
    }
    if (tiles.size() > namesListed) {
        names += " and " + std::to_string(tiles.size() - namesListed) + " more";
    }
    // With the whole map every tile is read, so the count of tiles used is left out.
    const std::string touched =
        region.kind == MapRegion::Kind::whole
            ? ""
            : "; " + std::to_string(used) + " of them reach the region and are read";
    return "Files: " + std::to_string(tiles.size()) + " mosaicked (" + names + ")" + touched;
}

std::string inputName(const std::vector<std::string> &paths) {
    // Three paths give "first and 2 more".
    return paths.size() == 1 ? paths.front()
                             : paths.front() + " and " + std::to_string(paths.size() - 1) + " more";
}

// The tiles as one raster in the first one's coordinate system, of those that reach the region.
// Fills the opened map's inputs, name and summary, or its error.
GDALDataset *mosaicReaching(std::vector<Tile> &tiles, const MapRegion &region, OpenedMap &opened) {
    // The first tile sets the frame; it is always alike with itself, so it is never reprojected.
    GDALDataset &first = *tiles.front().source.dataset;
    std::vector<GDALDataset *> conformedTiles;
    for (Tile &tile : tiles) {
        GDALDataset &dataset = *tile.source.dataset;
        const bool alike = sameCrs(dataset.GetSpatialRef(), first.GetSpatialRef()) &&
                           dataset.GetRasterBand(1)->GetRasterDataType() ==
                               first.GetRasterBand(1)->GetRasterDataType();
        if (alike) {
            conformedTiles.push_back(&dataset);
            continue;
        }
        // A system cannot be warped to or from a tile that states none, so such a mix is refused.
        if (dataset.GetSpatialRef() == nullptr || first.GetSpatialRef() == nullptr) {
            opened.name = tile.path;
            opened.error = "cannot join '" + tiles.front().path +
                           "': only one of them states its coordinate system";
            return nullptr;
        }
        // Errors are reset first so that lastGdalMessage reports this warp's failure and not an
        // older message.
        CPLErrorReset();
        // The warped dataset is owned by opened.inputs, so the raw pointer kept in conformedTiles
        // lives as long as the opened map does; a failed warp leaves a null entry there.
        opened.inputs.reprojected.push_back(conformed(dataset, first));
        if (!opened.inputs.reprojected.back()) {
            opened.name = tile.path;
            opened.error =
                "cannot be reprojected to the first file's coordinate system: " + lastGdalMessage();
            return nullptr;
        }
        conformedTiles.push_back(opened.inputs.reprojected.back().get());
    }
    std::vector<GDALDatasetH> reaching;
    CrsBox box;
    if (region.kind != MapRegion::Kind::whole) {
        // The region is placed in the first tile's coordinate system, which every conformed tile
        // now shares, so one box tests them all.
        const PlacedRegion placed = placeRegion(first, region);
        if (!placed.error.empty()) {
            opened.error = placed.error;
            return nullptr;
        }
        box = placed.box;
    }
    // Starts inverted at infinity so that the first extent replaces it. The union only serves to
    // say where the data lies when no tile reaches the region.
    CrsBox all{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    // Exactly one conformed tile was pushed for each tile, so tiles[i].path names
    // conformedTiles[i].
    for (std::size_t i = 0; i < conformedTiles.size(); ++i) {
        GDALDataset *tile = conformedTiles[i];
        CrsBox extent;
        if (!extentOf(*tile, extent)) {
            opened.name = tiles[i].path;
            opened.error = "has no georeference, so it has no place beside the other files";
            return nullptr;
        }
        all = {std::min(all.minX, extent.minX), std::min(all.minY, extent.minY),
               std::max(all.maxX, extent.maxX), std::max(all.maxY, extent.maxY)};
        if (region.kind == MapRegion::Kind::whole || extent.overlaps(box)) {
            reaching.push_back(GDALDataset::ToHandle(tile));
        }
    }
    if (reaching.empty()) {
        opened.error = "do not reach the region " + regionText(region) + ": their data lies at " +
                       degreesText(first, all);
        return nullptr;
    }
    opened.summary.push_back(filesLine(tiles, reaching.size(), region));
    // A single reaching tile is used as it is, without a VRT, and opened.inputs.mosaic stays null.
    if (reaching.size() == 1) {
        return GDALDataset::FromHandle(reaching.front());
    }
    CPLErrorReset();
    // On failure the error is set and get() of the empty pointer returns null, so callers see the
    // failure as nullptr.
    opened.inputs.mosaic = mosaicOf(reaching);
    if (!opened.inputs.mosaic) {
        opened.error = "cannot be mosaicked: " + lastGdalMessage();
    }
    return opened.inputs.mosaic.get();
}

} // namespace

// Opens every tile exactly as openMap does, so the list matches what it would read, but hands back
// only the paths.
TileFiles tileFilesOf(const std::vector<std::string> &paths, const RawLayout &raw) {
    const TileList list = tilesOf(paths, raw);
    TileFiles files{{}, list.name, list.error};
    for (const Tile &tile : list.tiles) {
        files.paths.push_back(tile.path);
    }
    return files;
}

OpenedMap openMap(const std::vector<std::string> &paths, const RawLayout &raw,
                  const MapRegion &region, const std::optional<double> &noData) {
    OpenedMap opened;
    // Refusals name all the inputs unless a later step names a single file or folder.
    opened.name = inputName(paths);
    TileList list = tilesOf(paths, raw);
    if (!list.error.empty()) {
        opened.name = list.name;
        opened.error = list.error;
        return opened;
    }
    for (Tile &tile : list.tiles) {
        // Each tile's voids are declared before anything is read; the first refusal stops the map
        // and names that tile.
        if (std::string problem = declareVoids(tile.source, noData); !problem.empty()) {
            opened.name = tile.path;
            opened.error = problem;
            return opened;
        }
    }
    const bool oneFile = list.tiles.size() == 1;
    // One file read whole needs neither mosaic nor cut: its own source is handed over and `inputs`
    // stays empty.
    if (oneFile && region.kind == MapRegion::Kind::whole) {
        opened.source = std::move(list.tiles.front().source);
        return opened;
    }
    // Taken now, before the tiles' sources are moved into `inputs` below.
    const std::string format = list.tiles.front().source.format;
    // A single file that reaches here has a region to cut, so it skips mosaicking and goes
    // straight to cutRegion.
    GDALDataset *whole = oneFile ? list.tiles.front().source.dataset.get()
                                 : mosaicReaching(list.tiles, region, opened);
    // Moved even on failure, so the reprojected and mosaic datasets close before the tiles they
    // read. The datasets change owner, not place, so `whole` still points at a live dataset.
    for (Tile &tile : list.tiles) {
        opened.inputs.tiles.push_back(std::move(tile.source));
    }
    if (whole == nullptr) {
        return opened;
    }
    opened.source.format =
        oneFile ? format : format + ", " + std::to_string(list.tiles.size()) + " files mosaicked";
    if (region.kind == MapRegion::Kind::whole) {
        // A whole map reaching here has several files, all of them reaching, so mosaicReaching
        // built a VRT; it moves into `source`, which OpenedMap destroys before `inputs`.
        opened.source.dataset = std::move(opened.inputs.mosaic);
    } else {
        RegionCut cut = cutRegion(*whole, region);
        if (!cut.error.empty()) {
            opened.error = cut.error;
            return opened;
        }
        opened.source.dataset = std::move(cut.dataset);
        opened.summary.insert(opened.summary.end(), cut.summary.begin(), cut.summary.end());
    }
    // Only band 1 is read, matching the -b 1 given to buildvrt.
    opened.source.band = opened.source.dataset->GetRasterBand(1);
    return opened;
}
