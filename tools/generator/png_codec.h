// PNG writing through libpng: the scene's RGB pictures. (GDAL reads the PNGs a user imports.)
#pragma once

#include <vector>

#include "rgb_image.h"

// Empty when libpng fails, which it only does when memory runs out.
std::vector<unsigned char> encodeRgbPng(const RgbImage &image);
