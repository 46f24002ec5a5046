#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "resources/ContentHandlers.h"

// The two atlas formats, read from a bundle entry in memory (big-endian).
// Parsing checks the whole layout before anything is created, so a damaged
// atlas is refused as a whole and nothing outside its bytes is read.
namespace Atlas {

constexpr char imageMagic[] = "ATLAS";
constexpr int imageMagicLength = 5;
constexpr char soundMagic[] = "SNDATLAS";
constexpr int soundMagicLength = 8;

struct ByteSpan {
    int offset = 0;
    int length = 0;
};

struct ImageEntry {
    std::string name;  // empty: an unnamed picture
    int pageIndex = 0;
    AtlasPictureFields fields;
};

struct ImageLayout {
    std::vector<ByteSpan> pages;
    std::vector<ImageEntry> entries;
};

struct SoundEntry {
    std::string name;
    ByteSpan data;
};

// Returns false and a reason when the bytes are not a whole image atlas.
bool parseImageAtlas(const uint8_t* data, int length, ImageLayout& layout, std::string& error);
bool parseSoundAtlas(const uint8_t* data, int length, std::vector<SoundEntry>& sounds, std::string& error);

}  // namespace Atlas
