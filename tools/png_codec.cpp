/*
 * Encodes an 8-bit RGB image as PNG bytes in memory with libpng, appending its output to a vector
 * through a write callback. Errors from libpng go to recordFailure, which saves the message and
 * jumps back into writeRgbRows; encodeRgbPng then frees the libpng structures and returns an empty
 * vector.
 */
#include "png_codec.h"

#include <cstring>
#include <png.h>

namespace {

// libpng reports failure by longjmp to the latest setjmp; the functions that call setjmp keep
// nothing with a destructor in their frame, so the jump skips no clean-up.
struct PngFailure {
    char message[160] = "";
};

void recordFailure(png_structp png, png_const_charp message) {
    auto *failure = static_cast<PngFailure *>(png_get_error_ptr(png));
    // Copies at most 159 characters; the last byte stays zero from the initialiser, so the message
    // is always terminated.
    std::strncpy(failure->message, message, sizeof failure->message - 1);
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto *bytes = static_cast<std::vector<unsigned char> *>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

void flushNothing(png_structp) {}

bool writeRgbRows(png_structp png, png_infop info, const RgbImage &image, png_bytepp rows,
                  std::vector<unsigned char> *bytes) {
    // setjmp sits in the frame that calls libpng, since the jump lands here and this frame must
    // still be live.
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_write_fn(png, bytes, appendBytes, flushNothing);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

} // namespace

std::vector<unsigned char> encodeRgbPng(const RgbImage &image) {
    std::vector<png_bytep> rows(std::size_t(image.height));
    for (int y = 0; y < image.height; ++y) {
        // Each row pointer points into the packed pixels at y × width × 3 bytes; libpng only reads
        // rows when writing.
        rows[y] = const_cast<png_bytep>(&image.pixels[std::size_t(y) * image.width * 3]);
    }
    std::vector<unsigned char> bytes;
    PngFailure failure;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, recordFailure, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool written = info && writeRgbRows(png, info, image, rows.data(), &bytes);
    // png_destroy_write_struct accepts null pointers, so this also runs when either creation
    // failed.
    png_destroy_write_struct(&png, &info);
    if (!written) {
        // Partial output from a failed write is dropped, so callers see failure as an empty
        // vector.
        bytes.clear();
    }
    return bytes;
}
