#include "input_checks.h"

#include <algorithm>
#include <cerrno>
#include <cpl_http.h>
#include <cpl_minixml.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <cpl_vsi_virtual.h>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <gdal_priv.h>
#include <linux/magic.h>
#include <mutex>
#include <ogr_srs_api.h>
#include <set>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <utility>

namespace {

// Formats an elevation model comes in, and GDAL's own in-memory and virtual ones. Every other
// driver is unregistered: several reach servers (WMS, WMTS, WCS, HTTP, EEDA, OGCAPI, STAC,
// PLMosaic, DAAS, PostGISRaster) and none of the rest holds elevation.
const char *const localDrivers[] = {
    "GTiff",   "COG",     "VRT",   "MEM",       "SRTMHGT",    "AAIGrid",   "GRASSASCIIGrid",
    "XYZ",     "USGSDEM", "DTED",  "EHdr",      "ENVI",       "GenBin",    "BT",
    "GSAG",    "GSBG",    "GS7BG", "AIG",       "HFA",        "ERS",       "RMF",
    "SAGA",    "RST",     "ILWIS", "NWT_GRD",   "Leveller",   "Terragen",  "ISG",
    "RRASTER", "netCDF",  "HDF5",  "HDF5Image", "HDF4",       "HDF4Image", "PNG",
    "JPEG",    "GIF",     "BMP",   "PNM",       "JP2OpenJPEG"};

// GDAL's file systems that reach other machines, with their _streaming and other variants.
const char *const networkFileSystems[] = {"/vsicurl",  "/vsis3",      "/vsigs",
                                          "/vsiaz",    "/vsiadls",    "/vsioss",
                                          "/vsiswift", "/vsiwebhdfs", "/vsihdfs"};

// Connection names of drivers that talk to servers.
const char *const networkConnections[] = {
    "PG:",        "WMS:",    "WMTS:",   "WCS:",   "EEDA:",     "EEDAI:",
    "OGCAPI:",    "STACIT:", "STACTA:", "DAAS:",  "PLMOSAIC:", "NGW:",
    "GEORASTER:", "MYSQL:",  "ODBC:",   "MSSQL:", "OCI:",      "TILEDB:"};

// Roots of the XML files in which GDAL finds a web service to read from.
const char *const networkServiceRoots[] = {
    "GDAL_WMS",         "GDAL_WMTS",           "WCS_GDAL",        "Capabilities",
    "WMS_Capabilities", "WMT_MS_Capabilities", "WCS_Capabilities"};

// Names GDAL gives a dataset inside a file, and the file is their first quoted part or the text
// after the prefix (up to the last colon for the unquoted forms of netCDF and HDF5).
const char *const subdatasetPrefixes[] = {
    "NETCDF:", "HDF5:", "HDF4_SDS:", "HDF4_EOS:", "HDF4_GR:", "GTIFF_DIR:", "GTIFF_RAW:"};

constexpr int deepestNesting = 16;            // VRTs within VRTs
constexpr std::int64_t largestXml = 16 << 20; // bytes; a VRT of many sources is far less
constexpr std::size_t headerBytes = 1024;     // read to tell XML from other formats

bool startsWith(const std::string &text, const char *prefix) {
    return EQUALN(text.c_str(), prefix, std::strlen(prefix));
}

std::mutex attemptMutex;
std::string networkAttempt; // the first refused request since the last take

void noteAttempt(const char *address) {
    const std::lock_guard<std::mutex> lock(attemptMutex);
    if (networkAttempt.empty()) {
        networkAttempt = address != nullptr && *address != '\0' ? address : "a web address";
    }
}

CPLHTTPResult *refuseFetch(const char *url, CSLConstList options, GDALProgressFunc, void *,
                           CPLHTTPFetchWriteFunc, void *, void *) {
    if (CSLFetchNameValue(options, "CLOSE_PERSISTENT") == nullptr) {
        noteAttempt(url);
    }
    auto *result = static_cast<CPLHTTPResult *>(CPLCalloc(1, sizeof(CPLHTTPResult)));
    result->nStatus = 1;
    result->pszErrBuf = CPLStrdup("the network is never used");
    return result;
}

int refuseStat(void *, const char *name, VSIStatBufL *, int) {
    noteAttempt(name);
    return -1;
}

void *refuseOpen(void *, const char *name, const char *) {
    noteAttempt(name);
    return nullptr;
}

// Puts a file system that opens nothing in place of each one that reaches other machines.
void refuseNetworkFileSystems() {
    // GDAL keeps pointers to the callbacks and to the prefix, not copies, and drops the file
    // system it replaces without freeing it: all are held for the rest of the process (never
    // freed, not even by a static destructor), and so stay reachable for the leak check.
    static VSIFilesystemPluginCallbacksStruct *const callbacks =
        VSIAllocFilesystemPluginCallbacksStruct();
    static char **const prefixes = VSIGetFileSystemsPrefixes();
    static auto *const replaced = new std::vector<VSIFilesystemHandler *>();
    callbacks->stat = refuseStat;
    callbacks->open = refuseOpen;
    for (char **prefix = prefixes; prefix != nullptr && *prefix != nullptr; ++prefix) {
        const std::string name = *prefix;
        for (const char *network : networkFileSystems) {
            if (startsWith(name, network) && name.back() == '/') {
                replaced->push_back(VSIFileManager::GetHandler(*prefix));
                VSIInstallPluginHandler(*prefix, callbacks);
                break;
            }
        }
    }
}

bool isLocalDriver(const char *name) {
    for (const char *local : localDrivers) {
        if (std::strcmp(name, local) == 0) {
            return true;
        }
    }
    return false;
}

// The network a name reaches (an address, a remote file system, a server connection).
bool namesNetwork(const std::string &name) {
    const std::string lower = CPLString(name).tolower();
    if (lower.find("://") != std::string::npos && !startsWith(name, "vrt://")) {
        return true;
    }
    for (const char *fileSystem : networkFileSystems) {
        if (lower.find(fileSystem) != std::string::npos) {
            return true;
        }
    }
    for (const char *connection : networkConnections) {
        if (startsWith(name, connection)) {
            return true;
        }
    }
    return false;
}

// One of GDAL's file systems that are no file on disk (standard input, memory, archives).
bool namesVirtualFile(const std::string &name) {
    char **prefixes = VSIGetFileSystemsPrefixes();
    bool found = false;
    for (char **prefix = prefixes; !found && prefix != nullptr && *prefix != nullptr; ++prefix) {
        std::string stem = *prefix;
        stem.pop_back(); // the closing '/' or '?'
        found = name.rfind(*prefix, 0) == 0 || name == stem;
    }
    CSLDestroy(prefixes);
    return found;
}

// The file under a GDAL name of a subdataset (NETCDF:"a.nc":z, GTIFF_DIR:2:a.tif) or of a
// vrt:// connection; the name itself when it is a plain path.
std::string fileUnder(const std::string &name) {
    if (startsWith(name, "vrt://")) {
        const std::string rest = name.substr(std::strlen("vrt://"));
        return rest.substr(0, rest.find('?'));
    }
    for (const char *prefix : subdatasetPrefixes) {
        if (!startsWith(name, prefix)) {
            continue;
        }
        std::string rest = name.substr(std::strlen(prefix));
        if (const std::size_t quote = rest.find('"'); quote != std::string::npos) {
            const std::size_t end = rest.find('"', quote + 1);
            return rest.substr(quote + 1, end == std::string::npos ? end : end - quote - 1);
        }
        if (startsWith(name, "GTIFF_DIR:")) {
            return rest.substr(rest.find(':') + 1);
        }
        if (startsWith(name, "GTIFF_RAW:")) {
            return rest;
        }
        return rest.substr(0, rest.rfind(':'));
    }
    return name;
}

// Files of /proc, /sys and their kin claim to be regular, but they are made as they are read.
bool onSystemFileSystem(const std::string &path) {
    struct statfs system {};
    if (statfs(path.c_str(), &system) != 0) {
        return false;
    }
    switch (system.f_type) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case BPF_FS_MAGIC:
        return true;
    default:
        return false;
    }
}

std::string localFileProblem(const std::string &path, FileState *state) {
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
    if (onSystemFileSystem(path)) {
        return "is a system file of /proc or /sys, not data";
    }
    *state = {path, status.st_dev, status.st_ino, std::int64_t(status.st_size),
              std::int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
    return "";
}

std::string folderOf(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The names beside a file that GDAL may read with it: a.tif.aux.xml, a.tif.ovr, a.tfw, a.prj,
// a.hdr, a_RPC.TXT and the like all begin with the file's name up to its last dot.
std::vector<std::string> sidecarsOf(const std::string &path) {
    const std::string folder = folderOf(path);
    const std::string name = path.substr(path.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    std::vector<std::string> sidecars;
    DIR *directory = opendir(folder.c_str());
    if (directory == nullptr) {
        return sidecars;
    }
    while (const dirent *entry = readdir(directory)) {
        const std::string other = entry->d_name;
        if (other != name && (startsWith(other, (stem + ".").c_str()) ||
                              startsWith(other, (stem + "_rpc.").c_str()))) {
            sidecars.push_back(path.find('/') == std::string::npos ? other : folder + "/" + other);
        }
    }
    closedir(directory);
    // In name order, not the folder's: a listing of the files read must not vary between runs.
    std::sort(sidecars.begin(), sidecars.end());
    return sidecars;
}

bool looksLikeXml(const std::string &path) {
    FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    char header[headerBytes];
    const std::size_t count = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    const std::string text(header, count);
    const std::size_t first = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    return first != std::string::npos && text[first] == '<';
}

const CPLXMLNode *rootElement(const CPLXMLNode *node) {
    while (node != nullptr && !(node->eType == CXT_Element && node->pszValue[0] != '?')) {
        node = node->psNext;
    }
    return node;
}

struct Finding {
    std::string problem; // a phrase that follows a name
    bool network = false;
};

Finding network(const std::string &what) {
    return {"refers to the network (" + what + "), which is never read", true};
}

class InputChecker {
public:
    explicit InputChecker(CheckedInput &input) : input(input) {}

    Finding check(const std::string &name, int depth, bool lookBeside) {
        if (namesNetwork(name)) {
            return network("'" + name + "'");
        }
        const std::string file = fileUnder(name);
        if (namesVirtualFile(file)) {
            return {"is a GDAL virtual file ('" + file + "'), which is not read"};
        }
        FileState state;
        if (std::string problem = localFileProblem(file, &state); !problem.empty()) {
            return {problem};
        }
        if (!seen.insert({state.device, state.inode}).second) {
            return {};
        }
        input.files.push_back(state);
        if (lookBeside) {
            for (const std::string &sidecar : sidecarsOf(file)) {
                if (Finding found = check(sidecar, depth + 1, false); !found.problem.empty()) {
                    return nested(sidecar, found, "has beside it");
                }
            }
        }
        if (state.size > largestXml || !looksLikeXml(file)) {
            return {};
        }
        CPLXMLNode *xml = CPLParseXMLFile(file.c_str());
        const Finding found = checkXml(xml, folderOf(file), depth);
        CPLDestroyXMLNode(xml);
        return found;
    }

private:
    // A VRT's sources, and the web services of GDAL's WMS and WMTS descriptions.
    Finding checkXml(const CPLXMLNode *xml, const std::string &folder, int depth) {
        const CPLXMLNode *root = rootElement(xml);
        if (root == nullptr) {
            return {};
        }
        for (const char *service : networkServiceRoots) {
            if (EQUAL(root->pszValue, service)) {
                return network(std::string("a ") + service + " service description");
            }
        }
        if (!EQUAL(root->pszValue, "VRTDataset")) {
            return {};
        }
        if (depth >= deepestNesting) {
            return {"nests VRTs more than " + std::to_string(deepestNesting) + " deep"};
        }
        return checkSources(root->psChild, folder, depth);
    }

    Finding checkSources(const CPLXMLNode *node, const std::string &folder, int depth) {
        for (; node != nullptr; node = node->psNext) {
            if (node->eType != CXT_Element) {
                continue;
            }
            if (EQUAL(node->pszValue, "SourceFilename") || EQUAL(node->pszValue, "SourceDataset")) {
                if (Finding found = checkSource(*node, folder, depth); !found.problem.empty()) {
                    return found;
                }
            } else if (Finding found = checkSources(node->psChild, folder, depth);
                       !found.problem.empty()) {
                return found;
            }
        }
        return {};
    }

    Finding checkSource(const CPLXMLNode &node, const std::string &folder, int depth) {
        const std::string source = CPLGetXMLValue(&node, nullptr, "");
        if (const std::size_t start = source.find_first_not_of(" \t\r\n");
            start != std::string::npos && source[start] == '<') {
            // GDAL opens a source written out as XML in place, as if it were a file's text.
            if (namesNetwork(source)) {
                return network("a web address in a source written in place");
            }
            CPLXMLNode *xml = CPLParseXMLString(source.c_str());
            const Finding found = checkXml(xml, folder, depth + 1);
            CPLDestroyXMLNode(xml);
            return found;
        }
        const bool relative = EQUAL(CPLGetXMLValue(&node, "relativeToVRT", "0"), "1");
        const std::string path =
            relative ? CPLProjectRelativeFilename(folder.c_str(), source.c_str()) : source;
        const Finding found = check(path, depth + 1, true);
        return found.problem.empty() ? found : nested(source, found, "names");
    }

    static Finding nested(const std::string &name, const Finding &found, const char *verb) {
        if (found.network) {
            return found;
        }
        return {std::string(verb) + " '" + name + "', which " + found.problem};
    }

    CheckedInput &input;
    std::set<std::pair<dev_t, ino_t>> seen;
};

} // namespace

void keepGdalLocal() {
    GDALDriverManager *manager = GetGDALDriverManager();
    for (int i = manager->GetDriverCount() - 1; i >= 0; --i) {
        GDALDriver *driver = manager->GetDriver(i);
        if (!isLocalDriver(driver->GetDescription())) {
            manager->DeregisterDriver(driver);
            // As GDAL's driver manager does when it unloads a driver.
            if (driver->pfnUnloadDriver != nullptr) {
                driver->pfnUnloadDriver(driver);
            }
            delete driver;
        }
    }
    static std::once_flag sealed;
    std::call_once(sealed, [] {
        CPLHTTPSetFetchCallback(refuseFetch, nullptr);
        refuseNetworkFileSystems();
        OSRSetPROJEnableNetwork(FALSE);
        // A VRT's pixel functions could otherwise run the Python code a file brings.
        CPLSetConfigOption("GDAL_VRT_ENABLE_PYTHON", "NO");
    });
}

std::string takeNetworkAttempt() {
    const std::lock_guard<std::mutex> lock(attemptMutex);
    return std::exchange(networkAttempt, std::string());
}

std::string networkRefusal(const std::string &address) {
    return network("'" + address + "'").problem;
}

CheckedFile checkLocalFile(const std::string &path) {
    CheckedFile file;
    file.error = localFileProblem(path, &file.state);
    return file;
}

CheckedInput checkInput(const std::string &name) {
    CheckedInput input;
    input.error = InputChecker(input).check(name, 0, true).problem;
    return input;
}

std::string checkFileList(char **fileList, CheckedInput &input) {
    for (char **name = fileList; name != nullptr && *name != nullptr; ++name) {
        if (namesNetwork(*name)) {
            return networkRefusal(*name);
        }
        FileState state;
        if (const std::string problem = localFileProblem(*name, &state); !problem.empty()) {
            return "reads '" + std::string(*name) + "', which " + problem;
        }
        input.files.push_back(state);
    }
    return "";
}

std::string changedFilesProblem(const std::vector<FileState> &files) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        FileState now;
        const bool same = localFileProblem(files[i].path, &now).empty() &&
                          now.device == files[i].device && now.inode == files[i].inode &&
                          now.size == files[i].size && now.modified == files[i].modified;
        if (!same) {
            return i == 0 ? "changed while it was read"
                          : "reads '" + files[i].path + "', which changed while it was read";
        }
    }
    return "";
}
