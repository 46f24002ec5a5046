#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An RGBA picture in memory (8 bits per channel, rows top to bottom) and
// the few drawing operations the content generators need.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    Picture() = default;
    Picture(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}

    uint8_t* at(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    // Blends colour (0xRRGGBB) with coverage alpha (0..1) over the pixel.
    void blend(int x, int y, uint32_t colour, float alpha);
    void fill(uint32_t colour, float alpha);
    // Vertical gradient between two colours over the whole picture.
    void verticalGradient(uint32_t top, uint32_t bottom);
    // Anti-aliased shapes (coverage from distance to the edge).
    void fillCircle(float cx, float cy, float radius, uint32_t colour, float alpha = 1.0f);
    void fillRoundRect(float x, float y, float w, float h, float radius, uint32_t colour, float alpha = 1.0f);
    void fillTriangle(float x0, float y0, float x1, float y1, float x2, float y2, uint32_t colour, float alpha = 1.0f);
};

// Writes an 8-bit RGBA PNG; false with a message on stderr when it fails.
bool writePng(const std::string& path, const Picture& picture);
// Creates a folder and its parents; false when that fails.
bool makeFolders(const std::string& path);
