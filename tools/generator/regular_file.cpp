/*
 * Classifies a path with stat, which follows symbolic links, and gives its size only when the path
 * ends at a regular file; otherwise the size is 0 and the error says why.
 */
#include "regular_file.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

RegularFile regularFile(const std::string &path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return {0, std::string("cannot be opened: ") + std::strerror(errno)};
    }
    // A folder is tested before S_ISREG so that it gets its own message.
    if (S_ISDIR(status.st_mode)) {
        return {0, "is a folder, not a file"};
    }
    if (!S_ISREG(status.st_mode)) {
        return {0, "is not a regular file (a device, FIFO or socket is not read)"};
    }
    return {std::uintmax_t(status.st_size), ""};
}
