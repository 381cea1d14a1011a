/*
 * Turns a height field into the scene's files in memory: a resampled heightmap, an encoded terrain
 * texture and six sky faces. Both the generated and the imported builders feed sceneFiles. It
 * starts the sky on another thread with std::async, converts the heightmap to bytes, calls the
 * texture callback, then waits for the sky. The texture is baked from the full-resolution source,
 * not the resampled heightmap. Passing it as a callback lets each builder choose its own baking,
 * while sceneFiles fixes the order of files: heightmap, texture, then the faces in skyCubeFaces'
 * order.
 */
#include "scene_files.h"

#include <filesystem>
#include <functional>
#include <future>

#include "generator_options.h"
#include "landscape.h"
#include "png_codec.h"
#include "sky_faces.h"
#include "terrain_texture.h"

namespace {

HeightField heightmapOf(const HeightField &source, EdgeMode heightmapEdges,
                        std::ostream &progress) {
    progress << "Heightmap: " << source.width << "x" << source.height << " to " << heightmapSize
             << "x" << heightmapSize << std::endl;
    // Both dimensions become heightmapSize whatever the source's shape, so a source of any size is
    // resampled onto the square.
    return resample(source, heightmapSize, heightmapSize, 0.0f, 0.0f, heightmapEdges);
}

struct SkyFaces {
    std::vector<SceneFile> files;
    int found = 0; // taken intact from a folder rather than rendered
};

// The faces the seed makes: those found intact in `folders` (only the default seed's are
// known), the others rendered.
SkyFaces skyFaceFiles(std::uint64_t seed, const std::vector<std::string> &folders) {
    SkyFaces faces;
    for (std::size_t i = 0; i < skyCubeFaces.size(); ++i) {
        // Only the default seed's faces have known digests, so for any other seed no folder is
        // read and every face is rendered.
        SceneFile face{skyCubeFaces[i].textureName, seed == defaultSeed
                                                        ? findDefaultSkyFace(int(i), folders)
                                                        : std::vector<unsigned char>{}};
        // Counted before rendering fills the bytes, since after that every face is non-empty.
        faces.found += face.bytes.empty() ? 0 : 1;
        if (face.bytes.empty()) {
            face.bytes = encodeRgbPng(renderSkyFace(skyCubeFaces[i], seed));
        }
        faces.files.push_back(std::move(face));
    }
    return faces;
}

std::vector<SceneFile> sceneFiles(const HeightField &heightmap, const HeightScale &scale,
                                  const std::function<std::vector<unsigned char>()> &terrainPng,
                                  std::uint64_t seed, const std::vector<std::string> &skyFolders,
                                  std::ostream &progress) {
    // The sky does not depend on the terrain: it is found or rendered on a second core meanwhile.
    std::future<SkyFaces> sky = std::async(
        std::launch::async, [seed, &skyFolders] { return skyFaceFiles(seed, skyFolders); });
    std::vector<SceneFile> files;
    // toBytes uses the same scale that the texture callback captures, so heights and colours
    // agree.
    const std::vector<std::uint8_t> bytes = toBytes(heightmap, scale);
    files.push_back({heightmapFileName, {bytes.begin(), bytes.end()}});
    progress << "Terrain texture: " << terrainTextureSize << "x" << terrainTextureSize << std::endl;
    // The callback runs here, on this thread, while the sky is made on the other.
    files.push_back({terrainTextureName, terrainPng()});
    // get() blocks until the sky thread ends and rethrows anything it threw. If terrainPng throws
    // first, the std::async future's destructor still waits, so the captured skyFolders reference
    // never outlives its owner.
    SkyFaces faces = sky.get();
    progress << "Sky faces: 6 of " << skyFaceSize << "x" << skyFaceSize;
    if (faces.found > 0) {
        progress << ", " << faces.found << " already made";
    }
    progress << std::endl;
    for (SceneFile &face : faces.files) {
        files.push_back(std::move(face));
    }
    return files;
}

} // namespace

std::vector<SceneFile> buildScene(const HeightField &source, EdgeMode heightmapEdges,
                                  std::uint64_t seed, std::ostream &progress) {
    const HeightField heightmap = heightmapOf(source, heightmapEdges, progress);
    // The scale is taken from the resampled heightmap, so its lowest and highest values span the
    // whole byte range.
    const HeightScale scale = byteScaleOf(heightmap);
    // No sky folders are given, so a generated scene always renders its faces; the lambda's
    // reference captures stay valid because sceneFiles calls it before returning.
    return sceneFiles(
        heightmap, scale, [&] { return encodeRgbPng(bakeTerrainTexture(source, scale, seed)); },
        seed, {}, progress);
}

std::vector<SceneFile> buildImportedScene(const HeightField &source, const HeightScale &scale,
                                          const MapColouring &colouring, std::uint64_t seed,
                                          const std::vector<std::string> &skyFolders,
                                          std::ostream &progress) {
    // The map stands on a plinth inside the square: its border is all one level.
    const HeightField heightmap = heightmapOf(source, EdgeMode::clamp, progress);
    // The imported map's texture is encoded with PngEffort::fast; the generated one uses
    // encodeRgbPng's default effort.
    return sceneFiles(
        heightmap, scale,
        [&] { return encodeRgbPng(bakeMapTexture(source, scale, colouring), PngEffort::fast); },
        seed, skyFolders, progress);
}

std::vector<SceneFile> buildDefaultScene(std::uint64_t seed, std::ostream &progress) {
    progress << "Landscape: " << landscapeSize << "x" << landscapeSize << ", seed " << seed
             << ", noise and rain erosion" << std::endl;
    // The synthesised landscape is resampled with wrap edges, unlike an imported map, which is
    // clamped.
    return buildScene(synthesiseLandscape(seed), EdgeMode::wrap, seed, progress);
}

std::string installedDefaultScene() {
    std::error_code error;
    // /proc/self/exe is the Linux link to the running executable; where it cannot be read, error
    // is set and the result is empty.
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return "";
    }
    // INSTALLED_SCENE_FROM_BIN is joined to the executable's folder, and lexically_normal folds
    // the ".." parts without touching the disk.
    return (executable.parent_path() / INSTALLED_SCENE_FROM_BIN).lexically_normal().string();
}
