#pragma once

// Picture files built in memory for the tests (no checked-in binaries).

#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/PngEncoder.h"

// A PNG of width x height RGBA pixels given as ARGB words.
inline std::vector<uint8_t> makePng(int width, int height, const std::vector<uint32_t>& argb) {
    return encodePng(argb.data(), width, height);
}

inline std::vector<uint8_t> makeSolidPng(int width, int height, uint32_t argb) {
    return makePng(width, height,
                   std::vector<uint32_t>(static_cast<size_t>(width) * static_cast<size_t>(height), argb));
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
