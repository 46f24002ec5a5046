#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "resources/ContentHandlers.h"

// Building image atlases (texture pages plus the rectangles of the pictures
// on them) and sound atlases (Ogg clips), in the big-endian layout the
// resource managers read from bundle entries.
namespace AtlasTool {

struct Rgba {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, row by row
    uint32_t at(int x, int y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

bool decodePng(const std::vector<uint8_t>& bytes, Rgba& image, std::string& error);
std::vector<uint8_t> encodePng(const Rgba& image);

// The smallest rectangle holding every pixel whose alpha is not zero. A
// fully transparent picture keeps a 1 x 1 pixel at its top left.
struct Trim {
    int left = 0, right = 0, top = 0, bottom = 0;
};
Trim findTrim(const Rgba& image);

// --- raw atlas encoding (also used by tests to build damaged atlases) ---

struct ImageAtlasEntry {
    std::string name;  // empty: written with nameLength 0
    int32_t pageIndex = 0;
    AtlasPictureFields fields;
};

std::vector<uint8_t> encodeImageAtlas(const std::vector<std::vector<uint8_t>>& pages,
                                      const std::vector<ImageAtlasEntry>& entries);

struct SoundAtlasEntry {
    std::string name;
    std::vector<uint8_t> data;
};
std::vector<uint8_t> encodeSoundAtlas(const std::vector<SoundAtlasEntry>& sounds);

// --- packing pictures ---

struct Picture {
    std::string name;  // the registered name, e.g. images\menu\a.png
    Rgba image;
};

// How a page is stored: a PNG file, a DDS file of uncompressed 32-bit
// pixels (8 bits each of alpha, red, green and blue; no mipmaps), or a DDS
// file of DXT1 blocks (4 bits a pixel, colours in 5:6:5 bits, alpha either
// opaque or transparent), which stays compressed in texture memory.
enum class PageFormat { Png, Dds, Dxt1 };

// A DDS file of the picture's pixels, top row first, as the engine's
// picture decoder reads them.
std::vector<uint8_t> encodeDds(const Rgba& image);

// A DDS file of the picture as DXT1 blocks. Pixels of alpha below 128 become
// transparent, the others opaque in the nearest colour the block can hold.
std::vector<uint8_t> encodeDxt1Dds(const Rgba& image);
// One 4 x 4 block of DXT1 (16 ARGB words, rows top first) into 8 bytes.
void encodeDxt1Block(const uint32_t texels[16], uint8_t out[8]);

struct PackOptions {
    int pageSize = 1024;  // pages are square, a power of two; a page its
                          // pictures do not fill shrinks to a smaller one
    int padding = 1;      // transparent pixels between pictures
    PageFormat pageFormat = PageFormat::Png;
};

struct PackedAtlas {
    std::vector<std::vector<uint8_t>> pages;  // PNG or DDS files
    std::vector<ImageAtlasEntry> entries;     // in the pictures' order
    std::vector<uint8_t> encode() const { return encodeImageAtlas(pages, entries); }
};

// Trims every picture and places it on the pages (tallest first, in rows).
// Fails when a trimmed picture does not fit on one page.
bool packPictures(const std::vector<Picture>& pictures, const PackOptions& options, PackedAtlas& atlas,
                  std::string& error);

// The registered name of a file below a folder: its relative path with
// backslashes, after an optional prefix (e.g. "images\").
std::string entryName(const std::string& prefix, const std::string& relativePath);

// Every file with the suffix below folder, relative paths sorted by byte.
std::vector<std::string> filesBelow(const std::string& folder, const std::string& suffix);

}  // namespace AtlasTool
