// One 8-bit RGBA pixel as tests read it back, and a tolerant comparison: software rasterisers
// differ in the last bit between CPUs.
#pragma once

#include <array>
#include <cstdint>

using Rgba = std::array<std::uint8_t, 4>;

// True when every channel of a and b differs by at most tolerance.
// The viewer's sky clear colour as an 8-bit framebuffer holds it: 0.7 in single precision lies
// just below 178.5 / 255.
constexpr Rgba skyClearPixel{0, 178, 255, 255};

bool nearColour(const Rgba &a, const Rgba &b, int tolerance = 2);
