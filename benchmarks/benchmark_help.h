// What the benchmark programs print for --help: what their figures mean; for a Google Benchmark
// program, before the library's own option list, also why the library warns about a debug build.
#pragma once

#include <cstdio>
#include <cstring>

constexpr const char *debugLibraryNote =
    "\"***WARNING*** Library was built as DEBUG\" is about Debian's libbenchmark, built\n"
    "without NDEBUG. The timed loop is compiled into this program, with its optimisation;\n"
    "the library's checks run only around it, so the figures stand.\n\n";

inline bool asksForHelp(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            return true;
        }
    }
    return false;
}

// Prints `usage` when the arguments ask for help, and the caller then ends.
inline bool answerHelp(int argc, char **argv, const char *usage) {
    if (!asksForHelp(argc, argv)) {
        return false;
    }
    std::fputs(usage, stdout);
    return true;
}

// Prints `about` and the note when the arguments ask for help; the library then adds its usage.
inline void printHelpPreamble(int argc, char **argv, const char *about) {
    if (asksForHelp(argc, argv)) {
        std::fputs(about, stdout);
        std::fputs(debugLibraryNote, stdout);
        std::fflush(stdout);
    }
}
