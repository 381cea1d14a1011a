// The whole scene as files: the heightmap, the terrain texture and the six sky faces, built in
// memory; scene_folder.h writes them.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "height_field.h"
#include "terrain_texture.h"

struct SceneFile {
    std::string name; // e.g. "Terrain.png"
    std::vector<unsigned char> bytes;
};

// `source`: heights at any resolution over the heightmap's area. `heightmapEdges`: what the
// 256 x 256 heightmap's filter assumes beyond the source's border. The heights span the whole
// 0-255 range and are coloured by relative height. Progress goes to `progress`.
std::vector<SceneFile> buildScene(const HeightField &source, EdgeMode heightmapEdges,
                                  std::uint64_t seed, std::ostream &progress);

// An imported map standing on its plinth, with a given scale from the source's heights to
// heightmap bytes and its own colours. Sky faces the seed makes that already lie intact in one
// of `skyFolders` are taken from there instead of being rendered again.
std::vector<SceneFile> buildImportedScene(const HeightField &source, const HeightScale &scale,
                                          const MapColouring &colouring, std::uint64_t seed,
                                          const std::vector<std::string> &skyFolders,
                                          std::ostream &progress);

// The default landscape's scene for a seed.
std::vector<SceneFile> buildDefaultScene(std::uint64_t seed, std::ostream &progress);

// Where an installed importer finds the default scene, beside its own executable; empty when
// that cannot be told.
std::string installedDefaultScene();
