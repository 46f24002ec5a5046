#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gfx/GfxDevice.h"

// Decoding of picture files held in memory. Every reader checks its input
// against the buffer length and refuses what does not fit; none reads
// outside the bytes it is given.

// Largest texture side accepted from a file.
constexpr int kMaxPictureSide = 8192;

// The picture's own size from its file header: PNG (IHDR chunk), TGA with a
// version-2 footer, DDS. False (and -1 x -1) for anything else.
bool pictureSizeFromHeader(const uint8_t* bytes, size_t length, int& width, int& height);

// 32-bit ARGB pixels, rows top down. The buffer holds `rows` rows of
// `stride` words: the picture's own size, or a larger texture-sized buffer
// whose words right of and below the picture are zero (transparent).
struct DecodedPixels {
    int width = 0;
    int height = 0;
    int stride = 0;
    int rows = 0;
    std::vector<uint32_t> pixels;
};

bool isPng(const uint8_t* bytes, size_t length);
bool isDds(const uint8_t* bytes, size_t length);

// Decodes a PNG of any colour type into ARGB. False on any error. With
// powerOfTwoBuffer the rows are decoded straight into a buffer whose sides
// are the next powers of two (the texture's size), so a picture on its way
// to a texture needs no second buffer.
bool decodePng(const uint8_t* bytes, size_t length, DecodedPixels& out, bool powerOfTwoBuffer = false);

// The top level of a DDS file: its size and format and where its data lies.
struct DdsLevel {
    int width = 0;
    int height = 0;
    GfxFormat format = GfxFormat::ARGB8;
    size_t offset = 0;  // of the level's data in the file
    size_t size = 0;    // bytes of the level's data
    // Channel masks of an uncompressed 32-bit file.
    uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
};
// False for a header that is not DDS, a format other than DXT1/3/5 or 32-bit
// RGB, or data shorter than the header promises.
bool parseDds(const uint8_t* bytes, size_t length, DdsLevel& out);
// Converts an uncompressed 32-bit DDS level to ARGB.
bool convertDds32(const uint8_t* bytes, size_t length, const DdsLevel& level, DecodedPixels& out);
// Decodes DXT1/3/5 blocks into ARGB (for devices without compressed textures).
bool decodeDxt(GfxFormat format, const uint8_t* data, size_t size, int width, int height, DecodedPixels& out);
// Bytes of a DXT level of the given size.
size_t dxtLevelSize(GfxFormat format, int width, int height);

// Smallest power of two >= n (n >= 1).
int nextPowerOfTwo(int n);
