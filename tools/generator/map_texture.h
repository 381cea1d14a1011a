// An imported map's colours as the user asks for them: the elevation colours, a colour table or
// an image laid over the map, and the sun. The table and the image are read here, before
// anything is written, so that a bad one is refused with the output untouched.
#pragma once

#include <string>
#include <vector>

#include "heightmap_import.h"
#include "terrain_texture.h"

struct MapTexture {
    MapColouring colouring;
    std::vector<std::string> summary; // "Name: value" lines for the user
    std::string error;
};

MapTexture prepareMapTexture(const ImportedHeights &imported, const TextureOptions &options);
