// Textures made in code for tests of the drawing code, filed in the TextureManager under the
// names the scene asks for, so that no picture file is read.
#pragma once

#include "platform/gl.h"

#include <string>
#include <vector>

#include "picture.h"

// Files a texture under name; texels row by row from v = 0, nearest filtering, repeat. With its
// mipmaps, so that any minifying filter finds a complete texture. The caller deletes it.
GLuint fileTestTexture(const std::string &name, int width, int height,
                       const std::vector<Rgb> &texels);
