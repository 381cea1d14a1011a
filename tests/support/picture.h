// What the tests look at: single pixels read back from GL, whole pictures (a window captured, a
// reference image on disk), and how far two of them may differ. Every tolerance of the picture
// checks lives here, beside the reason for its size.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using Rgb = std::array<std::uint8_t, 3>;
using Rgba = std::array<std::uint8_t, 4>;

Rgba opaque(const Rgb &colour);

// The viewer's sky clear colour as an 8-bit framebuffer holds it: 0.7 in single precision lies
// just below 178.5 / 255.
constexpr Rgba skyClearPixel{0, 178, 255, 255};

// What an X window shows before its first frame.
constexpr Rgba undrawnPixel{0, 0, 0, 255};

// Per channel, for a pixel GL drew and the test predicted: llvmpipe rounds the last bit
// differently between CPUs.
constexpr int readBackTolerance = 2;
// Per channel, for two frames of the viewer on one machine, in one run or two: llvmpipe repeats
// itself there but for edge pixels that land a step apart.
constexpr int sameMachineTolerance = 8;
// Share of pixels that may differ for two frames on one machine to count as the same picture.
constexpr double samePictureBound = 0.001;
// Share of pixels that must differ for a frame to count as another picture than a reference.
constexpr double otherPictureBound = 0.05;
// Per channel, against the committed reference images: software rasterisers differ slightly
// between CPUs, most at the terrain's silhouettes.
constexpr int referenceTolerance = 16;
// Share of pixels that may differ from a committed reference image beyond referenceTolerance.
constexpr double referenceDifferingBound = 0.005;

// True when every channel of a and b differs by at most tolerance.
bool nearColour(const Rgba &a, const Rgba &b, int tolerance = readBackTolerance);

// Columns [x0, x1) of rows [y0, y1), origin at the top left.
struct PixelRect {
    int x0;
    int y0;
    int x1;
    int y1;

    int pixelCount() const { return (x1 - x0) * (y1 - y0); }
};

// An 8-bit RGB picture, rows top to bottom; empty (0 x 0) when none could be had.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    PixelRect whole() const { return {0, 0, width, height}; }
    Rgba at(int x, int y) const; // alpha 255
    // Share of the area's pixels that match.
    double fractionWhere(const PixelRect &area,
                         const std::function<bool(const Rgba &)> &matches) const;
    // Share of the area's pixels within tolerance of the colour.
    double fractionNear(const Rgba &colour, const PixelRect &area, int tolerance) const;
};

// Pixels of the area (the whole picture when none is given) where a channel of a and b differs
// by more than tolerance. Pictures of different sizes, or empty ones, differ in every pixel of
// the area, or of the larger picture: a missing picture never passes for a match.
int differingPixels(const Picture &a, const Picture &b, int tolerance,
                    const std::optional<PixelRect> &area = std::nullopt);
// The same as a share of the area's pixels: 1 for pictures of different sizes or empty ones.
double fractionDiffering(const Picture &a, const Picture &b, int tolerance,
                         const std::optional<PixelRect> &area = std::nullopt);

// An empty picture when the file cannot be read as PNG.
Picture loadPicture(const std::string &path);
void savePicture(const Picture &picture, const std::string &path);
