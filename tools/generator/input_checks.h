// What an elevation model may make the importer read. Every file is untrusted, and so is every
// file it names: a VRT's sources, nested VRTs, the sidecars GDAL looks for beside a file, the
// file under a subdataset's name. Each must be a regular local file, checked before GDAL opens
// it, since opening a FIFO blocks and a device or /proc never ends or lies. Nothing an input
// names reaches the network: only local raster formats can open a file, and every request GDAL
// would send is refused.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// Unregisters every GDAL driver but the local raster formats and turns GDAL's HTTP requests and
// network file systems into failures that are noted (see takeNetworkAttempt). Call it after
// GDALAllRegister, which would register the others again; calling it again is cheap.
void keepGdalLocal();

// The address of the first network request refused since the last call, or empty.
std::string takeNetworkAttempt();
// The refusal of an input through which GDAL tried that address, as a phrase after its name.
std::string networkRefusal(const std::string &address);

// A file as it was when checked, to tell whether it changed while it was read.
struct FileState {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0; // nanoseconds
};

struct CheckedInput {
    std::vector<FileState> files; // the file itself, then everything it pulls in
    std::string error;            // a few words that follow the input's name; empty when sound
};

struct CheckedFile {
    FileState state;
    std::string error; // a few words that follow the file's name; empty when sound
};

// Checks one regular local file that is read as it is, not through GDAL (a text file).
CheckedFile checkLocalFile(const std::string &path);

// Checks a name GDAL would open (a path, or a subdataset such as NETCDF:"a.nc":z) and everything
// it pulls in, reading nothing but VRTs' XML and the names in its folder.
CheckedInput checkInput(const std::string &name);

// Adds the files GDAL says a dataset reads (a second look after opening), checked the same way.
std::string checkFileList(char **fileList, CheckedInput &input);

// The refusal when one of the files changed since it was checked (shrunk, grown, replaced), as
// a file written or cut while it is read; empty when none did.
std::string changedFilesProblem(const std::vector<FileState> &files);
