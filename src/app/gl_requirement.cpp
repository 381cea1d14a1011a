/*
 * Checks at start-up that the current GL offers OpenGL 3.3 with GLSL 3.30, turning its two version
 * strings into one line saying what is missing. initialiseGl runs glewInit first, then reads the
 * strings; a version shortfall is reported ahead of any GLEW error, and either goes to stderr.
 */
#include "app/gl_requirement.h"

#include "platform/gl.h"

#include <cstdio>

namespace {

// GL and GLSL version strings both begin with "major.minor", vendor text after; GLSL counts its
// minor version in hundredths ("3.30").
bool versionAtLeast(const char *version, int neededMajor, int neededMinor) {
    int major = 0;
    int minor = 0;
    // A null string, or one without two leading integers such as "3", counts as too old.
    if (version == nullptr || std::sscanf(version, "%d.%d", &major, &minor) != 2) {
        return false;
    }
    // For example, "4.1 vendor" meets 3.3 because 4 > 3, while GLSL "1.50" fails against 3.30.
    return major > neededMajor || (major == neededMajor && minor >= neededMinor);
}

// Indirect GLX may give an empty version rather than none.
const char *orNone(const char *text) {
    return text == nullptr || *text == '\0' ? "none" : text;
}

const char *glString(GLenum name) {
    return reinterpret_cast<const char *>(glGetString(name));
}

} // namespace

std::string describeMissingGl(const char *glVersion, const char *shadingLanguageVersion) {
    if (versionAtLeast(glVersion, 3, 3) && versionAtLeast(shadingLanguageVersion, 3, 30)) {
        return "";
    }
    return std::string("Terrain needs OpenGL 3.3 with GLSL 3.30; this GL offers OpenGL ") +
           orNone(glVersion) + " with GLSL " + orNone(shadingLanguageVersion);
}

bool initialiseGl() {
    const GLenum status = glewInit();
    std::string missing =
        describeMissingGl(glString(GL_VERSION), glString(GL_SHADING_LANGUAGE_VERSION));
    // GLEW's own error is reported only when the versions already look enough.
    if (missing.empty() && status != GLEW_OK) {
        missing =
            std::string("Terrain needs OpenGL 3.3 with GLSL 3.30; GLEW cannot use this GL: ") +
            reinterpret_cast<const char *>(glewGetErrorString(status));
    }
    if (!missing.empty()) {
        std::fprintf(stderr, "%s\n", missing.c_str());
        return false;
    }
    return true;
}
