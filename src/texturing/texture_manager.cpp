/*
 * Loads each PNG of the texture directory into a GL texture once and binds textures by file name.
 * loadTextures asks the GL for its largest texture side, lists "*.png" under textureDirectory,
 * decodes each file with libpng through readPngFile capped at that side, and hands the pixels to
 * SOIL for upload. A file that fails is still filed, as 0, so bindTexture treats it like an
 * unknown name. getInstance creates the single manager on its first call.
 */
#include "texture_manager.h"

#include <SOIL/SOIL.h>
#include <cstdio>

#include "platform/platform.h"
#include "platform/resource_paths.h"
#include "texturing/png_image_file.h"

namespace {

// SOIL's own decoder is not safe with damaged files, so libpng decodes and SOIL only uploads,
// with the channel count and row order its loader would have produced.
GLuint loadTexture(const std::string &path, int maxSide) {
    // The GL's largest side caps the decode, so an image too big for the GL fails here rather than
    // at upload.
    const std::optional<PngImage> image = readPngFile(path, maxSide);
    if (!image) {
        return 0;
    }
    return SOIL_create_OGL_texture(image->pixels.data(), image->width, image->height,
                                   image->channels, SOIL_CREATE_NEW_ID, textureLoadFlags);
}

} // namespace

TextureManager *TextureManager::instance = nullptr;

TextureManager *TextureManager::getInstance() {
    if (instance == nullptr) {
        instance = new TextureManager();
    }
    return instance;
}

void TextureManager::loadTextures() {
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    for (const std::string &name :
         platform::listDirectory(std::string(textureDirectory) + "*.png")) {
        textures[name] = loadTexture(textureDirectory + name, maxSide);
    }
}

void TextureManager::bindTexture(const std::string &name) {
    const auto entry = textures.find(name);
    // An unknown name and a file that failed to load print the same error and leave the current
    // binding as it was.
    if (entry == textures.end() || entry->second == 0) {
        std::printf("ERROR: Texture not found: %s\n", name.c_str());
        return;
    }
    // Enabling 2D texturing here pairs with the disable in unbindTexture.
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, entry->second);
}

void TextureManager::unbindTexture() {
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

int TextureManager::getTextureCount() const {
    return static_cast<int>(textures.size());
}
