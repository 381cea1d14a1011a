/*
 * Writes a scene by building a complete copy of the target folder beside it and swapping the two
 * names. writeScene resolves the folder and locks its parent with flock, so runs writing into the
 * same parent take turns; then it calls writeLocked. writeLocked checks the scene names and clears
 * staging folders left by a killed run. It then makes a fresh staging folder with mkdtemp, writes
 * the scene files, hard-links the other plain files into it and swaps it in. After the swap the
 * staging name holds the old folder, whose subfolders move into the new one before the staging
 * folder is removed.
 */
#include "scene_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string systemError() {
    return std::strerror(errno);
}

// Closes a descriptor when it goes out of scope, which also drops its lock.
struct FileDescriptor {
    int fd = -1;
    explicit FileDescriptor(int descriptor) : fd(descriptor) {}
    // Every return path closes the descriptor, the early returns in writeFileExclusively included.
    ~FileDescriptor() {
        if (fd >= 0) {
            close(fd);
        }
    }
    // Copying is deleted so that one descriptor is never closed twice.
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
};

std::string stagingPrefix(const fs::path &target) {
    // For a target /s/scene this gives ".scene.scene-", to which mkdtemp adds six characters;
    // removeStaleStaging finds leftovers by this prefix.
    return "." + target.filename().string() + ".scene-";
}

mode_t currentUmask() {
    // umask returns the old mask only when it sets a new one, so the mask is set to 0 and put back
    // at once.
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

bool writeFileExclusively(const fs::path &path, const std::vector<unsigned char> &bytes) {
    FileDescriptor file(
        open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    std::size_t written = 0;
    // A failed open leaves fd at -1, which skips the loop and makes the result false.
    while (file.fd >= 0 && written < bytes.size()) {
        const ssize_t count = write(file.fd, bytes.data() + written, bytes.size() - written);
        // On EINTR the write is retried, and a short write continues from where it stopped.
        if (count < 0 && errno != EINTR) {
            return false;
        }
        written += count > 0 ? std::size_t(count) : 0;
    }
    // fsync pushes the bytes to storage before the swap makes them visible under the target's
    // name.
    return file.fd >= 0 && fsync(file.fd) == 0;
}

bool isSceneFile(const fs::path &name, const std::vector<SceneFile> &files) {
    for (const SceneFile &file : files) {
        if (name == file.name) {
            return true;
        }
    }
    return false;
}

// Entries that are not the scene's own: plain files are linked into the new folder before the
// swap; folders move across after it.
std::string carryOverFiles(const fs::path &target, const fs::path &staging,
                           const std::vector<SceneFile> &files) {
    std::error_code error;
    // A listing error ends the loop and is reported after it.
    for (const auto &entry : fs::directory_iterator(target, error)) {
        const fs::path name = entry.path().filename();
        // link() takes a symbolic link itself, not what it points to.
        if (!isSceneFile(name, files) && !entry.is_directory(error) &&
            link(entry.path().c_str(), (staging / name).c_str()) != 0) {
            // A hard link shares the file's data, so nothing is copied and the old folder's file
            // is untouched if the swap never happens.
            return "cannot keep '" + entry.path().string() + "': " + systemError();
        }
    }
    return error ? "cannot list '" + target.string() + "': " + error.message() : "";
}

void moveFoldersBack(const fs::path &old, const fs::path &target) {
    std::error_code ignored;
    for (const auto &entry : fs::directory_iterator(old, ignored)) {
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
            // rename moves the subfolder by its name alone, leaving its contents in place; errors
            // are ignored.
            fs::rename(entry.path(), target / entry.path().filename(), ignored);
        }
    }
}

// Left behind only by a run that was killed: nobody else writes here while we hold the lock.
// A run killed just after its swap leaves the user's subfolders in the old folder: they go back.
void removeStaleStaging(const fs::path &target) {
    std::error_code ignored;
    const std::string prefix = stagingPrefix(target);
    for (const auto &entry : fs::directory_iterator(target.parent_path(), ignored)) {
        // rfind from position 0 tests that the name starts with the prefix, which also matches the
        // "-old" aside name.
        if (entry.path().filename().string().rfind(prefix, 0) == 0) {
            // The old folder's subfolders go back only when the target still stands as a folder;
            // otherwise the leftover is simply deleted.
            if (fs::is_directory(target, ignored)) {
                moveFoldersBack(entry.path(), target);
            }
            fs::remove_all(entry.path(), ignored);
        }
    }
}

std::string stageScene(const fs::path &staging, const fs::path &target,
                       const std::vector<SceneFile> &files) {
    for (const SceneFile &file : files) {
        // An empty scene file is refused, so a file with no bytes fails the whole write.
        if (file.bytes.empty() || !writeFileExclusively(staging / file.name, file.bytes)) {
            return "cannot write '" + (staging / file.name).string() + "': " + systemError();
        }
    }
    struct stat status {};
    if (stat(target.c_str(), &status) == 0) {
        // The staging folder takes the existing folder's permission bits; 07777 keeps the setuid,
        // setgid and sticky bits and drops the file-type bits.
        chmod(staging.c_str(), status.st_mode & 07777);
        return carryOverFiles(target, staging, files);
    }
    // A new folder gets 0755 under the current umask, as mkdir would give it, instead of mkdtemp's
    // 0700.
    chmod(staging.c_str(), 0755 & ~currentUmask());
    return "";
}

// Some file systems (NFS, FUSE) cannot exchange two names: there the old folder steps aside
// first, and for that moment the folder is missing rather than mixed.
bool exchangeOrStepAside(const fs::path &staging, const fs::path &target) {
    // RENAME_EXCHANGE swaps both names at once, after which the staging name holds the old folder.
    if (renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        return true;
    }
    // EINVAL or ENOSYS mean the exchange is not supported here; any other error is a real failure.
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // The aside name keeps the staging prefix, so a later run's removeStaleStaging finds it if
    // this run dies between the renames.
    const fs::path aside = staging.string() + "-old";
    if (rename(target.c_str(), aside.c_str()) != 0) {
        return false;
    }
    // After both renames the old folder sits under the staging name, as an exchange would leave
    // it, so swapIn goes on the same way in both cases.
    if (rename(staging.c_str(), target.c_str()) != 0 ||
        rename(aside.c_str(), staging.c_str()) != 0) {
        const int cause = errno;
        // errno is saved around the restoring rename, so the message names the first failure.
        rename(aside.c_str(), target.c_str());
        errno = cause;
        return false;
    }
    return true;
}

std::string swapIn(const fs::path &staging, const fs::path &target) {
    const bool replacing = fs::exists(target);
    const bool swapped = replacing ? exchangeOrStepAside(staging, target)
                                   : renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, target.c_str(),
                                               RENAME_NOREPLACE) == 0;
    if (!swapped) {
        return "cannot swap the new scene into '" + target.string() + "': " + systemError();
    }
    if (replacing) {
        // staging now names the old folder; its subfolders move into the new one, and writeLocked
        // then removes what is left.
        moveFoldersBack(staging, target);
    }
    return "";
}

// What stands under a scene file's name is replaced: only a file, never what a user keeps there.
std::string sceneNameProblem(const fs::path &target) {
    for (const std::string &name : sceneFileNames()) {
        const fs::path path = target / name;
        struct stat status {};
        // A missing name or a regular file passes, since it is about to be replaced; lstat reports
        // a link as a link instead of following it.
        if (lstat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode)) {
            continue;
        }
        const char *kind = S_ISDIR(status.st_mode)    ? "a folder"
                           : S_ISLNK(status.st_mode)  ? "a symbolic link"
                           : S_ISFIFO(status.st_mode) ? "a FIFO"
                                                      : "a device or socket";
        return "'" + path.string() + "' is " + kind +
               ", not a scene file: move it away to write the scene there";
    }
    return "";
}

std::string writeLocked(const fs::path &target, const std::vector<SceneFile> &files) {
    if (const std::string problem = sceneNameProblem(target); !problem.empty()) {
        return problem;
    }
    removeStaleStaging(target);
    // The staging folder sits in the target's parent, so the renames stay on one file system.
    std::string pattern = (target.parent_path() / (stagingPrefix(target) + "XXXXXX")).string();
    // mkdtemp rewrites the XXXXXX inside pattern's own buffer, which is why pattern then serves as
    // the staging path.
    if (mkdtemp(pattern.data()) == nullptr) {
        return "cannot make a folder beside '" + target.string() + "': " + systemError();
    }
    const fs::path staging = pattern;
    std::string error = stageScene(staging, target, files);
    if (error.empty()) {
        error = swapIn(staging, target);
    }
    std::error_code ignored;
    // On success this deletes the old folder now under the staging name; on failure it deletes the
    // half-built staging folder. Carried-over files survive in either case, because they were hard
    // links.
    fs::remove_all(staging, ignored);
    return error;
}

} // namespace

std::string absoluteFolder(const std::string &folder) {
    std::error_code ignored;
    const fs::path absolute = fs::absolute(folder, ignored).lexically_normal();
    // weakly_canonical resolves links along the part of the path that exists and keeps the rest as
    // written; when it fails, the empty result falls back to the plain absolute path.
    const fs::path real = fs::weakly_canonical(absolute, ignored);
    const fs::path chosen = real.empty() ? absolute : real;
    // "a/b/" names the folder b: drop the empty last element of a trailing slash.
    return chosen.has_filename() ? chosen.string() : chosen.parent_path().string();
}

std::string outputFolderProblem(const std::string &folder) {
    const fs::path target = absoluteFolder(folder);
    std::error_code error;
    // A folder that does not exist yet passes this check.
    if (fs::exists(target, error) && !fs::is_directory(target, error)) {
        return "'" + target.string() + "' is not a folder";
    }
    return sceneNameProblem(target);
}

std::string writeScene(const std::string &folder, const std::vector<SceneFile> &files,
                       std::ostream &progress) {
    const fs::path target = absoluteFolder(folder);
    std::error_code error;
    // The check runs again here because the caller's check came before the scene was built, and
    // writeLocked repeats the name check under the lock.
    if (const std::string problem = outputFolderProblem(folder); !problem.empty()) {
        return problem;
    }
    // Only the parent is created; the target itself comes into being through the rename.
    fs::create_directories(target.parent_path(), error);
    if (error) {
        return "cannot create the folder '" + target.parent_path().string() +
               "': " + error.message();
    }
    FileDescriptor parent(open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.fd < 0) {
        return "cannot open the folder '" + target.parent_path().string() + "': " + systemError();
    }
    // A non-blocking attempt comes first, so a wait is announced only when another run holds the
    // lock.
    if (flock(parent.fd, LOCK_EX | LOCK_NB) != 0) {
        progress << "Waiting for another run writing beside '" << target.string() << "'"
                 << std::endl;
        if (flock(parent.fd, LOCK_EX) != 0) {
            return "cannot lock the folder '" + target.parent_path().string() +
                   "': " + systemError();
        }
    }
    // The lock lasts until parent goes out of scope, after writeLocked returns.
    return writeLocked(target, files);
}
