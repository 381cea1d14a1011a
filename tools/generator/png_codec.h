// PNG writing through libpng: the scene's RGB pictures. (GDAL reads the PNGs a user imports.)
#pragma once

#include <vector>

#include "rgb_image.h"

// `small` for the shipped scene's files; `fast` for an import, where deflating hard takes
// longer than reading the map and saves little.
enum class PngEffort { small, fast };

// Empty when libpng fails, which it only does when memory runs out.
std::vector<unsigned char> encodeRgbPng(const RgbImage &image, PngEffort effort = PngEffort::small);
