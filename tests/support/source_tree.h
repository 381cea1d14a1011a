// The project's source tree, for tests that read or copy what it ships (Resources, reference
// pictures) whatever folder they run in.
#pragma once

#include <string>

inline std::string sourceDirectory() {
    return VIEWER_SOURCE_DIR;
}
