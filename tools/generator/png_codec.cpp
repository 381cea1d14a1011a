/*
 * Encodes an RgbImage as PNG bytes in memory, through one of two libpng routes chosen by
 * PngEffort. The small route uses the simplified png_image API; the fast route uses the full write
 * API with a set compression level and filter. Both return an empty vector on failure.
 */
#include "png_codec.h"

#include <csetjmp>
#include <png.h>
#include <zlib.h>

namespace {

// libpng's write callback appends each piece of output to the vector registered as the io pointer
// in png_set_write_fn.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto &bytes = *static_cast<std::vector<unsigned char> *>(png_get_io_ptr(png));
    bytes.insert(bytes.end(), data, data + length);
}

// libpng's full interface, for the compression level its simplified one does not take: the
// fastest deflate with the Sub filter writes a texture several times faster than the default.
std::vector<unsigned char> encodeFast(const RgbImage &image) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    std::vector<unsigned char> bytes;
    // libpng reports errors by longjmp back to this setjmp, which then returns nonzero; the
    // structures are freed and nothing partial is returned.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &bytes, appendBytes, nullptr);
    png_set_compression_level(png, Z_BEST_SPEED);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int row = 0; row < image.height; ++row) {
        // Rows are packed at 3 bytes per pixel with no padding, so row r starts at byte r * width
        // * 3.
        png_write_row(png, &image.pixels[std::size_t(row) * image.width * 3]);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

} // namespace

std::vector<unsigned char> encodeRgbPng(const RgbImage &image, PngEffort effort) {
    if (effort == PngEffort::fast) {
        return encodeFast(image);
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // This first pass only measures the output; the vector is then allocated to that size, and
    // after the write it is cut to the size the write reports.
    if (!png_image_write_get_memory_size(png, size, 0, image.pixels.data(), 0, nullptr)) {
        return {};
    }
    std::vector<unsigned char> bytes(size);
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), 0, nullptr)) {
        return {};
    }
    bytes.resize(size);
    return bytes;
}
