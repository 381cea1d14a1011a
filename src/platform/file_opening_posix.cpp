// Opening files and keeping the standard descriptors taken, on POSIX.
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"

std::FILE *platform::openRegularFile(const std::string &path) {
    // O_NONBLOCK lets a FIFO open at once; reads of a regular file ignore the flag.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return nullptr;
    }
    struct stat status {};
    int error = fstat(descriptor, &status) != 0 ? errno : 0;
    if (error == 0 && !S_ISREG(status.st_mode)) {
        error = S_ISDIR(status.st_mode) ? EISDIR : ENODEV;
    }
    if (error != 0) {
        close(descriptor);
        errno = error;
        return nullptr;
    }
    std::FILE *file = fdopen(descriptor, "rb");
    if (file == nullptr) {
        close(descriptor);
    }
    return file;
}

void platform::keepStandardStreamsOpen() {
    for (int standard = STDIN_FILENO; standard <= STDERR_FILENO; ++standard) {
        if (fcntl(standard, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0 && null != standard) {
            dup2(null, standard);
            close(null);
        }
    }
}
