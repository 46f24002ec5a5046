/*
 * Turns ARGB words into PNG bytes in memory through libpng's write callback, and can store those
 * bytes in a file. Rows are repacked one at a time into a single RGBA buffer that is reused for
 * the whole picture. The file writer encodes everything before it opens the file, so a failed
 * encode leaves an existing file untouched.
 */
#include "graphics/PngEncoder.h"

#include <png.h>

#include <cstdio>

namespace {

void appendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

}  // namespace

std::vector<uint8_t> encodePng(const uint32_t* argb, int width, int height) {
    std::vector<uint8_t> out;
    if (!argb || width <= 0 || height <= 0) return out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return out;
    }
    // Constructed before setjmp: libpng reports errors by longjmp, which must not jump across the
    // lifetime of a C++ object.
    std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendToVector, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const uint32_t* source = argb + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = source[x];
            // The shifts work on the value, not on memory order: 0x80FF4020 becomes the bytes FF
            // 40 20 80.
            row[size_t(x) * 4 + 0] = static_cast<uint8_t>(p >> 16);
            row[size_t(x) * 4 + 1] = static_cast<uint8_t>(p >> 8);
            row[size_t(x) * 4 + 2] = static_cast<uint8_t>(p);
            row[size_t(x) * 4 + 3] = static_cast<uint8_t>(p >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool writePngFile(const char* path, const uint32_t* argb, int width, int height) {
    if (!path) return false;
    const std::vector<uint8_t> bytes = encodePng(argb, width, height);
    if (bytes.empty()) return false;
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose writes out what is still buffered and can fail itself; calling it first also closes
    // the file after a short write.
    return std::fclose(file) == 0 && written;
}
