/*
 * Gives each test a freshly made temporary working folder and small file helpers around
 * std::filesystem. Construction switches the process into the new folder, so relative paths used
 * by tests land there. Destruction switches back and deletes the folder. Failures throw
 * std::runtime_error, except in the destructor.
 */
#include "temp_directory.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

// The previous directory is captured in the initializer, before the constructor body changes the
// working directory.
TempDirectory::TempDirectory() : previousDirectory(fs::current_path().string()) {
    std::string pattern = (fs::temp_directory_path() / "terrain-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place inside pattern's own buffer, which is why path is
    // copied from pattern only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder from " + pattern);
    }
    path = pattern;
    fs::current_path(path);
}

TempDirectory::~TempDirectory() {
    // The process leaves the folder before removing it, so it is not left working in a deleted
    // directory.
    fs::current_path(previousDirectory);
    if (!path.empty()) {
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
}

void makeDirectories(const std::string &path) {
    fs::create_directories(path);
}

void writeFile(const std::string &path, const std::string &bytes) {
    const fs::path parent = fs::path(path).parent_path();
    // A bare name such as "Good.png" has an empty parent, and nothing is created for it.
    if (!parent.empty()) {
        fs::create_directories(parent);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.good()) {
        throw std::runtime_error("cannot write " + path);
    }
}

void writeFile(const std::string &path, const std::vector<unsigned char> &bytes) {
    writeFile(path, std::string(bytes.begin(), bytes.end()));
}

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file leaves the stream failed, and the two iterators are then equal,
    // which gives an empty string instead of an error.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> entryNames(const std::string &folder) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator yields entries in no set order, so they are sorted to make results
    // repeatable.
    std::sort(names.begin(), names.end());
    return names;
}
