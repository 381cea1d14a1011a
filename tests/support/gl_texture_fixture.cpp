/*
 * Uploads a test texture from the given texels and files its name in the TextureManager's table,
 * so the drawing code finds it as if it had been loaded from a picture file.
 */
#include "gl_texture_fixture.h"

#include "texturing/texture_manager.h"

GLuint fileTestTexture(const std::string &name, int width, int height,
                       const std::vector<Rgb> &texels) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Each RGB row is width * 3 bytes, 9 for width 3, which the default 4-byte unpack alignment
    // would treat as padded; alignment 1 reads the texels packed back to back.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 texels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Assigning by name replaces any texture already filed under it.
    TextureManager::getInstance()->textures[name] = texture;
    return texture;
}
