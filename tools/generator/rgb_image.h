// An 8-bit RGB picture as it is stored in a PNG file: rows from the top down, three bytes a pixel.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// A colour of 0 to 1 a channel into a pixel's three bytes, rounded, out-of-range values clamped.
inline void storeColour(std::uint8_t *pixel, const glm::vec3 &colour) {
    for (int channel = 0; channel < 3; ++channel) {
        pixel[channel] = static_cast<std::uint8_t>(
            std::lround(std::clamp(colour[channel], 0.0f, 1.0f) * 255.0f));
    }
}
