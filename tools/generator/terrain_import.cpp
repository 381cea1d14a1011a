// terrain-import's command-line front; all the work lives in the library.
#include <chrono>
#include <filesystem>
#include <gdal_priv.h>
#include <iostream>

#include "generator_options.h"
#include "heightmap_import.h"
#include "input_checks.h"
#include "input_files.h"
#include "map_texture.h"
#include "scene_files.h"
#include "scene_folder.h"

namespace {

// Every failure goes to stderr under importerName, not the invoked name, and yields exit status 1.
int fail(const std::string &message) {
    std::cerr << importerName << ": " << message << std::endl;
    return 1;
}

// As the user typed it, a link or copy under another name included.
std::string commandName(int argc, char **argv) {
    // argv[0] may be missing or null; filename strips the directory, so a run as /usr/bin/x shows
    // x.
    const std::string invoked =
        argc > 0 && argv[0] ? std::filesystem::path(argv[0]).filename().string() : "";
    return invoked.empty() ? importerName : invoked;
}

int listInputs(const GeneratorOptions &options) {
    const InputFiles inputs =
        listInputFiles(options.importPaths, options.import.raw, options.texture.drapePath,
                       options.texture.colourTablePath);
    if (!inputs.error.empty()) {
        return fail(inputs.error);
    }
    for (const std::string &path : inputs.paths) {
        // Each path ends with a NUL byte, so names containing spaces or newlines stay separable
        // for a reader such as xargs -0.
        std::cout << path << '\0';
    }
    std::cout.flush();
    return 0;
}

int run(const GeneratorOptions &options) {
    if (options.listInputs) {
        return listInputs(options);
    }
    // Checked before the slow import and build, so an unusable folder fails at once.
    if (const std::string problem = outputFolderProblem(options.outputFolder); !problem.empty()) {
        return fail(problem);
    }
    // The timer starts after the folder check and covers the import, the build and the write.
    const auto start = std::chrono::steady_clock::now();
    std::vector<SceneFile> files;
    // With no map given, the default landscape for the seed is generated.
    if (options.importPaths.empty()) {
        files = buildDefaultScene(options.seed, std::cout);
    } else {
        const ImportedHeights imported =
            importHeightmap(options.importPaths, options.import, std::cout);
        if (!imported.error.empty()) {
            return fail(imported.error);
        }
        const MapTexture texture = prepareMapTexture(imported, options.texture);
        if (!texture.error.empty()) {
            return fail(texture.error);
        }
        // The summaries and warnings are printed only after both the import and the texture have
        // succeeded, so a failure prints its error alone.
        for (const std::string &line : imported.summary) {
            std::cout << line << "\n";
        }
        for (const std::string &line : texture.summary) {
            std::cout << line << "\n";
        }
        for (const std::string &line : imported.warnings) {
            std::cout << line << "\n";
        }
        std::cout << "Output: " << absoluteFolder(options.outputFolder) << std::endl;
        // The output folder is searched first, then the installed default scene, for intact
        // default-seed sky faces to reuse.
        files = buildImportedScene(imported.field, imported.scale, texture.colouring, options.seed,
                                   {options.outputFolder, installedDefaultScene()}, std::cout);
    }
    // writeScene resolves and checks the folder again, this time under its lock.
    const std::string error = writeScene(options.outputFolder, files, std::cout);
    if (!error.empty()) {
        return fail(error);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "Wrote " << files.size() << " files to " << absoluteFolder(options.outputFolder)
              << " in " << seconds << " s" << std::endl;
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    // argv[0] is skipped; the remaining arguments go to the parser as a range.
    const ParsedOptions parsed = parseGeneratorOptions({argv + 1, argv + argc});
    if (!parsed.error.empty()) {
        return fail(parsed.error);
    }
    // Help and version return before GDAL is set up.
    if (parsed.options.showHelp) {
        std::cout << generatorHelp(commandName(argc, argv));
        return 0;
    }
    if (parsed.options.showVersion) {
        std::cout << generatorVersion();
        return 0;
    }
    // The drivers are registered before any dataset is opened during run.
    GDALAllRegister();
    keepGdalLocal();
    // Every block is read once, so a large cache (GDAL takes 5 % of the RAM) would only hold
    // memory: this bounds the import's peak whatever the input's size.
    GDALSetCacheMax64(std::int64_t(64) << 20);
    // GDAL's own messages would add lines to a refusal: the error text says what failed.
    CPLSetErrorHandler(CPLQuietErrorHandler);
    const int status = run(parsed.options);
    // GDALDestroy is reached only after run returns, whatever status it gives.
    GDALDestroy();
    return status;
}
