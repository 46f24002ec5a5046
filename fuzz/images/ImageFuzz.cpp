// Feeds arbitrary bytes to the picture readers: header sizes, PNG decoding,
// DDS parsing with 32-bit conversion and DXT block decoding. The input is
// copied into a buffer of exactly its length so any read past it is caught.

#include <cstdint>
#include <vector>

#include "graphics/ImageDecoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    const uint8_t* p = bytes.empty() ? nullptr : bytes.data();
    int w = 0, h = 0;
    pictureSizeFromHeader(p, size, w, h);
    DecodedPixels pixels;
    decodePng(p, size, pixels);
    DdsLevel level;
    if (parseDds(p, size, level)) {
        if (level.format == GfxFormat::ARGB8)
            convertDds32(p, size, level, pixels);
        else
            decodeDxt(level.format, p + level.offset, level.size, level.width, level.height, pixels);
    }
    return 0;
}
