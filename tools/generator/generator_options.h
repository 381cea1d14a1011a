// The generator's command line: where to write, which seed, and an optional elevation model to
// import with the settings that describe it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "heightmap_import.h"
#include "platform/resource_paths.h"
#include "terrain_texture.h"

constexpr std::uint64_t defaultSeed = 7; // picked for a good-looking default landscape
// The folder the viewer reads its textures from, without the closing slash.
constexpr std::string_view
    defaultOutputFolder(textureDirectory, std::char_traits<char>::length(textureDirectory) - 1);
// The build sets it once (IMPORTER_NAME in CMakeLists.txt) for the executable, the messages and
// the manual page.
constexpr const char *importerName = IMPORTER_NAME;

struct GeneratorOptions {
    std::string outputFolder{defaultOutputFolder};
    std::uint64_t seed = defaultSeed;
    std::vector<std::string> importPaths; // files and folders; none: the generated landscape
    ImportSettings import;
    TextureOptions texture;
    bool showHelp = false;
    bool showVersion = false;
    // Print the files the import would read instead of importing: what a cache's key must cover.
    bool listInputs = false;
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
