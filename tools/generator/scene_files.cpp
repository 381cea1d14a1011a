#include "scene_files.h"

#include <future>

#include "landscape.h"
#include "png_codec.h"
#include "sky_faces.h"
#include "terrain_texture.h"

namespace {

SceneFile pngFile(const std::string &name, const RgbImage &image) {
    return {name, encodeRgbPng(image)};
}

HeightField heightmapOf(const HeightField &source, EdgeMode heightmapEdges,
                        std::ostream &progress) {
    progress << "Heightmap: " << source.width << "x" << source.height << " to " << heightmapSize
             << "x" << heightmapSize << std::endl;
    return resample(source, heightmapSize, heightmapSize, 0.0f, 0.0f, heightmapEdges);
}

std::vector<SceneFile> sceneFiles(const HeightField &source, const HeightField &heightmap,
                                  const HeightScale &scale, const TextureStyle &style,
                                  std::uint64_t seed, std::ostream &progress) {
    // The sky does not depend on the terrain: it renders on a second core meanwhile.
    std::future<std::vector<SceneFile>> sky = std::async(std::launch::async, [seed] {
        std::vector<SceneFile> faces;
        for (const SkyCubeFace &face : skyCubeFaces) {
            faces.push_back(pngFile(face.textureName, renderSkyFace(face, seed)));
        }
        return faces;
    });
    std::vector<SceneFile> files;
    const std::vector<std::uint8_t> bytes = toBytes(heightmap, scale);
    files.push_back({heightmapFileName, {bytes.begin(), bytes.end()}});
    progress << "Terrain texture: " << terrainTextureSize << "x" << terrainTextureSize << std::endl;
    files.push_back(pngFile(terrainTextureName, bakeTerrainTexture(source, scale, style, seed)));
    progress << "Sky faces: 6 of " << skyFaceSize << "x" << skyFaceSize << std::endl;
    for (SceneFile &face : sky.get()) {
        files.push_back(std::move(face));
    }
    return files;
}

} // namespace

std::vector<std::string> sceneFileNames() {
    std::vector<std::string> names{heightmapFileName, terrainTextureName};
    for (const SkyCubeFace &face : skyCubeFaces) {
        names.push_back(face.textureName);
    }
    return names;
}

std::vector<SceneFile> buildScene(const HeightField &source, EdgeMode heightmapEdges,
                                  std::uint64_t seed, std::ostream &progress) {
    const HeightField heightmap = heightmapOf(source, heightmapEdges, progress);
    return sceneFiles(source, heightmap, byteScaleOf(heightmap), TextureStyle{}, seed, progress);
}

std::vector<SceneFile> buildScaledScene(const HeightField &source, EdgeMode heightmapEdges,
                                        const HeightScale &scale, const TextureStyle &style,
                                        std::uint64_t seed, std::ostream &progress) {
    const HeightField heightmap = heightmapOf(source, heightmapEdges, progress);
    return sceneFiles(source, heightmap, scale, style, seed, progress);
}

std::vector<SceneFile> buildDefaultScene(std::uint64_t seed, std::ostream &progress) {
    progress << "Landscape: " << landscapeSize << "x" << landscapeSize << ", seed " << seed
             << ", noise and rain erosion" << std::endl;
    return buildScene(synthesiseLandscape(seed), EdgeMode::wrap, seed, progress);
}
