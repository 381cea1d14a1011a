// Owner of every texture: loads each PNG of the texture directory once at start-up and binds
// textures by file name. A file that fails to load is filed as 0 and binds as "not found".
#pragma once

#include "platform/gl.h"

#include <SOIL/SOIL.h>
#include <map>
#include <string>

// SOIL's flags for every texture: mipmapped, flipped so that the file's top row lands at t = 1,
// clamped to NTSC-safe colours, DXT-compressed where the GL offers it.
constexpr unsigned int textureLoadFlags =
    SOIL_FLAG_MIPMAPS | SOIL_FLAG_INVERT_Y | SOIL_FLAG_NTSC_SAFE_RGB | SOIL_FLAG_COMPRESS_TO_DXT;
static_assert(textureLoadFlags == 178, "the textures are made with SOIL's flags 178");

class TextureManager {
public:
    static TextureManager *getInstance();

    void loadTextures();
    void bindTexture(const std::string &name);
    void unbindTexture();
    int getTextureCount() const;

    // Keyed by exact file name, e.g. "Terrain.png"; 0 marks a file that failed to load.
    std::map<std::string, GLuint> textures;

private:
    static TextureManager *instance;
};
