// Draws the application icon, a mountain range under an evening sky on a rounded tile, as a PNG
// of the given size. Drawn by code rather than shipped, like every other picture of the project.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <png.h>
#include <string>
#include <vector>

namespace {

using Colour = std::array<float, 4>; // straight RGBA, 0 to 1

constexpr int samplesPerAxis = 4;     // supersampling, for smooth edges at 48 pixels
constexpr float cornerRadius = 0.18f; // of the tile's side
constexpr float snowLine = 0.50f;     // down from the top edge: snow above it

Colour mix(const Colour &a, const Colour &b, float t) {
    Colour out{};
    for (int i = 0; i < 4; ++i) {
        out[i] = a[i] + (b[i] - a[i]) * t;
    }
    return out;
}

// Distance outside the rounded tile spanning [0, 1]²; zero or less inside.
float outsideTile(float x, float y) {
    const float inner = 0.5f - cornerRadius;
    const float dx = std::max(std::abs(x - 0.5f) - inner, 0.0f);
    const float dy = std::max(std::abs(y - 0.5f) - inner, 0.0f);
    return std::hypot(dx, dy) - cornerRadius;
}

// Heights of the two ridges, measured down from the top edge, as sums of a few waves so the
// outline looks rugged without noise.
float farRidge(float x) {
    return 0.50f - 0.10f * std::sin(6.0f * x + 1.0f) - 0.04f * std::sin(17.0f * x);
}

float nearRidge(float x) {
    const float peak = 0.40f * std::exp(-std::pow((x - 0.42f) / 0.20f, 2.0f));
    return 0.78f - peak - 0.03f * std::sin(23.0f * x + 2.0f) - 0.05f * std::sin(9.0f * x);
}

Colour sceneColour(float x, float y) {
    const Colour skyTop{0.16f, 0.33f, 0.66f, 1.0f};
    const Colour skyHorizon{0.96f, 0.76f, 0.52f, 1.0f};
    const Colour farRock{0.44f, 0.50f, 0.66f, 1.0f};
    const Colour grass{0.24f, 0.50f, 0.24f, 1.0f};
    const Colour rock{0.50f, 0.42f, 0.34f, 1.0f};
    const Colour snow{0.97f, 0.97f, 1.0f, 1.0f};
    const float near = nearRidge(x);
    if (y >= near) {
        return y < snowLine + 0.02f * std::sin(40.0f * x)
                   ? snow
                   : mix(rock, grass, std::min((y - near) * 3.0f, 1.0f));
    }
    if (y >= farRidge(x)) {
        return farRock;
    }
    return mix(skyTop, skyHorizon, y / 0.6f);
}

Colour pixelColour(int column, int row, int size) {
    Colour sum{};
    for (int sy = 0; sy < samplesPerAxis; ++sy) {
        for (int sx = 0; sx < samplesPerAxis; ++sx) {
            const float x = (column + (sx + 0.5f) / samplesPerAxis) / size;
            const float y = (row + (sy + 0.5f) / samplesPerAxis) / size;
            if (outsideTile(x, y) > 0.0f) {
                continue;
            }
            const Colour c = sceneColour(x, std::min(y, 1.0f));
            for (int i = 0; i < 4; ++i) {
                sum[i] += c[i];
            }
        }
    }
    // Coverage goes into alpha; the colour is the average of the covered samples.
    const float covered = sum[3];
    Colour out{};
    for (int i = 0; i < 3; ++i) {
        out[i] = covered > 0.0f ? sum[i] / covered : 0.0f;
    }
    out[3] = covered / (samplesPerAxis * samplesPerAxis);
    return out;
}

std::vector<png_byte> drawIcon(int size) {
    std::vector<png_byte> pixels(static_cast<std::size_t>(size) * size * 4);
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            const Colour c = pixelColour(column, row, size);
            for (int i = 0; i < 4; ++i) {
                pixels[(static_cast<std::size_t>(row) * size + column) * 4 + i] =
                    static_cast<png_byte>(std::lround(std::clamp(c[i], 0.0f, 1.0f) * 255.0f));
            }
        }
    }
    return pixels;
}

bool writePng(const std::string &path, int size, const std::vector<png_byte> &pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

} // namespace

int main(int argc, char **argv) {
    const int size = argc == 3 ? std::atoi(argv[2]) : 0;
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "usage: draw_icon OUTPUT.png SIZE (16 to 1024 pixels)\n");
        return 2;
    }
    if (!writePng(argv[1], size, drawIcon(size))) {
        std::fprintf(stderr, "draw_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
