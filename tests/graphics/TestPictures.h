#pragma once

// Picture files built in memory for the tests (no checked-in binaries).

#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

// A PNG of width x height RGBA pixels given as ARGB words.
inline std::vector<uint8_t> makePng(int width, int height, const std::vector<uint32_t>& argb) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t c = argb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            row[size_t(x) * 4 + 0] = static_cast<uint8_t>(c >> 16);
            row[size_t(x) * 4 + 1] = static_cast<uint8_t>(c >> 8);
            row[size_t(x) * 4 + 2] = static_cast<uint8_t>(c);
            row[size_t(x) * 4 + 3] = static_cast<uint8_t>(c >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

inline std::vector<uint8_t> makeSolidPng(int width, int height, uint32_t argb) {
    return makePng(width, height, std::vector<uint32_t>(static_cast<size_t>(width) * static_cast<size_t>(height), argb));
}

inline void putLe32(std::vector<uint8_t>& v, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) v[at + size_t(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// A DDS header for a DXT ("DXT1", "DXT3", "DXT5") or 32-bit ARGB (fourCC
// null) picture, followed by `dataBytes` bytes of `fill`.
inline std::vector<uint8_t> makeDds(int width, int height, const char* fourCC, size_t dataBytes, uint8_t fill = 0) {
    std::vector<uint8_t> v(128 + dataBytes, fill);
    std::memset(v.data(), 0, 128);
    std::memcpy(v.data(), "DDS ", 4);
    putLe32(v, 4, 124);
    putLe32(v, 8, 0x1007);
    putLe32(v, 12, static_cast<uint32_t>(height));
    putLe32(v, 16, static_cast<uint32_t>(width));
    putLe32(v, 76, 32);
    if (fourCC) {
        putLe32(v, 80, 0x4);
        std::memcpy(v.data() + 84, fourCC, 4);
    } else {
        putLe32(v, 80, 0x41);
        putLe32(v, 88, 32);
        putLe32(v, 92, 0x00FF0000);
        putLe32(v, 96, 0x0000FF00);
        putLe32(v, 100, 0x000000FF);
        putLe32(v, 104, 0xFF000000);
    }
    return v;
}
