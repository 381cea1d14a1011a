/*
 * Reads single pixels out of packed 8-bit RGB pictures, counts the pixels of an area that match a
 * colour or differ between two pictures, and loads and saves pictures as PNG. Loading goes through
 * libpng's simplified API, and saving goes through the PNG encoder of png_fixture. The comparisons
 * share one size check, so a picture that is missing or has the wrong size counts as fully
 * different.
 */
#include "picture.h"

#include <algorithm>
#include <cstdlib>
#include <png.h>

#include "png_fixture.h"
#include "temp_directory.h"

Rgba opaque(const Rgb &colour) {
    return {colour[0], colour[1], colour[2], 255};
}

bool nearColour(const Rgba &a, const Rgba &b, int tolerance) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::abs(int(a[i]) - int(b[i])) > tolerance) {
            return false;
        }
    }
    return true;
}

Rgba Picture::at(int x, int y) const {
    // Three bytes per pixel, row by row: (x 2, y 1) in a 4-wide picture starts at (1 * 4 + 2) * 3
    // = 18. There is no bounds check, so x and y must lie inside the picture.
    const std::size_t offset = (std::size_t(y) * width + x) * 3;
    return {rgb[offset], rgb[offset + 1], rgb[offset + 2], 255};
}

double Picture::fractionWhere(const PixelRect &area,
                              const std::function<bool(const Rgba &)> &matches) const {
    int count = 0;
    for (int y = area.y0; y < area.y1; ++y) {
        for (int x = area.x0; x < area.x1; ++x) {
            count += matches(at(x, y)) ? 1 : 0;
        }
    }
    return double(count) / double(area.pixelCount());
}

double Picture::fractionNear(const Rgba &colour, const PixelRect &area, int tolerance) const {
    return fractionWhere(area,
                         [&](const Rgba &pixel) { return nearColour(pixel, colour, tolerance); });
}

namespace {

bool comparable(const Picture &a, const Picture &b) {
    return a.width == b.width && a.height == b.height && a.width > 0 && a.height > 0;
}

} // namespace

int differingPixels(const Picture &a, const Picture &b, int tolerance,
                    const std::optional<PixelRect> &area) {
    if (!comparable(a, b)) {
        // For example, a 4 x 4 picture against an empty one with no area gives max(16, 0) = 16
        // differing pixels.
        return area ? area->pixelCount() : std::max(a.whole().pixelCount(), b.whole().pixelCount());
    }
    // The area is read in a's coordinates; a and b have the same size here, so it holds for both.
    const PixelRect compared = area.value_or(a.whole());
    int differing = 0;
    for (int y = compared.y0; y < compared.y1; ++y) {
        for (int x = compared.x0; x < compared.x1; ++x) {
            differing += nearColour(a.at(x, y), b.at(x, y), tolerance) ? 0 : 1;
        }
    }
    return differing;
}

double fractionDiffering(const Picture &a, const Picture &b, int tolerance,
                         const std::optional<PixelRect> &area) {
    if (!comparable(a, b)) {
        return 1.0;
    }
    const PixelRect compared = area.value_or(a.whole());
    // The rectangle is passed explicitly, so that the count and the denominator cover the same
    // pixels.
    return double(differingPixels(a, b, tolerance, compared)) / double(compared.pixelCount());
}

Picture loadPicture(const std::string &path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return {};
    }
    // The format is set after the header has been read, so libpng converts gray, palette or alpha
    // data to 3-byte RGB. PNG_IMAGE_SIZE depends on this format, so it must be set first.
    image.format = PNG_FORMAT_RGB;
    Picture picture;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for tightly packed rows, top row first, matching the layout of
    // Picture.
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
        return {};
    }
    // The size is set only after a successful read, so every failure returns an empty 0 x 0
    // picture.
    picture.width = int(image.width);
    picture.height = int(image.height);
    return picture;
}

void savePicture(const Picture &picture, const std::string &path) {
    writeFile(path, encodePng(picture.width, picture.height, 3, picture.rgb));
}
