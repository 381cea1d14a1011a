#include "input_files.h"

#include <cerrno>
#include <cpl_string.h>
#include <cstring>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "raster_source.h"
#include "tile_mosaic.h"

namespace {

struct Listing {
    InputFiles files;
    std::set<std::string> seen; // real paths: a dataset that lists itself is not opened again
};

// The kernel's own files pass for regular ones.
bool isSystemFile(const std::string &name) {
    std::error_code error;
    const std::string real = std::filesystem::canonical(name, error).string();
    for (const char *system : {"/proc/", "/sys/", "/dev/"}) {
        if (real.rfind(system, 0) == 0) {
            return true;
        }
    }
    return false;
}

// GDAL would open a virtual or remote name just to list it: only real files pass.
std::string plainFileProblem(const std::string &name) {
    if (name.rfind("/vsi", 0) == 0 || name.find("://") != std::string::npos) {
        return "is not a local file";
    }
    struct stat status {};
    if (stat(name.c_str(), &status) != 0) {
        return std::string("cannot be opened: ") + std::strerror(errno);
    }
    if (!S_ISREG(status.st_mode) || isSystemFile(name)) {
        return "is not a regular file (a device, FIFO, socket or folder is not read)";
    }
    if (access(name.c_str(), R_OK) != 0) {
        return std::string("cannot be read: ") + std::strerror(errno);
    }
    return "";
}

void addFile(const std::string &name, const std::string &listedBy, Listing &listing);

void addFilesOf(GDALDataset &dataset, const std::string &name, Listing &listing) {
    char **files = dataset.GetFileList();
    for (char **file = files; file != nullptr && *file != nullptr; ++file) {
        addFile(*file, name, listing);
    }
    CSLDestroy(files);
}

// False when the file is refused or already listed.
bool keep(const std::string &name, const std::string &listedBy, Listing &listing) {
    if (!listing.files.error.empty()) {
        return false;
    }
    if (const std::string problem = plainFileProblem(name); !problem.empty()) {
        listing.files.error = name == listedBy
                                  ? "'" + name + "' " + problem
                                  : "'" + listedBy + "' reads '" + name + "', which " + problem;
        return false;
    }
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(name, error);
    if (!listing.seen.insert(error ? name : real.string()).second) {
        return false;
    }
    listing.files.paths.push_back(std::filesystem::absolute(name).lexically_normal().string());
    return true;
}

// A file that GDAL opens as a raster adds the files it lists.
void addFile(const std::string &name, const std::string &listedBy, Listing &listing) {
    if (!keep(name, listedBy, listing)) {
        return;
    }
    const GDALDatasetUniquePtr dataset(
        GDALDataset::Open(name.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    if (dataset) {
        addFilesOf(*dataset, name, listing);
    }
}

} // namespace

InputFiles listInputFiles(const std::vector<std::string> &elevationModels, const RawLayout &raw,
                          const std::vector<std::string> &otherFiles) {
    Listing listing;
    const TileFiles tiles = tileFilesOf(elevationModels, raw);
    if (!tiles.error.empty()) {
        return {{}, "'" + tiles.name + "' " + tiles.error};
    }
    for (const std::string &elevationModel : tiles.paths) {
        const RasterSource source = openRaster(elevationModel, raw);
        if (!source.error.empty()) {
            return {{}, "'" + elevationModel + "' " + source.error};
        }
        // Raw samples come through a VRT held in memory, which lists the file but not itself; a
        // subdataset's name is no file, its dataset lists the file.
        if (plainFileProblem(elevationModel).empty()) {
            keep(elevationModel, elevationModel, listing);
        }
        addFilesOf(*source.dataset, elevationModel, listing);
    }
    for (const std::string &file : otherFiles) {
        addFile(file, file, listing);
    }
    if (!listing.files.error.empty()) {
        listing.files.paths.clear();
    }
    return listing.files;
}
