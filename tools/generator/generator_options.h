// The generator's command line: where to write, which seed, and an optional elevation model to
// import with the settings that describe it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "heightmap_import.h"

constexpr std::uint64_t defaultSeed = 7; // picked for a good-looking default landscape
constexpr const char *defaultOutputFolder = "Resources/Textures";
// The build sets it once (IMPORTER_NAME in CMakeLists.txt) for the executable, the messages and
// the manual page.
constexpr const char *importerName = IMPORTER_NAME;

struct GeneratorOptions {
    std::string outputFolder = defaultOutputFolder;
    std::uint64_t seed = defaultSeed;
    std::vector<std::string> importPaths; // files and folders; none: the generated landscape
    ImportSettings import;
    bool showHelp = false;
    bool showVersion = false;
};

struct ParsedOptions {
    GeneratorOptions options;
    std::string error; // one line; empty when the command line is sound
};

// `arguments` without the program name.
ParsedOptions parseGeneratorOptions(const std::vector<std::string> &arguments);

// `commandName`: how the user called the program, for the usage line.
std::string generatorHelp(const std::string &commandName);
std::string generatorVersion();
