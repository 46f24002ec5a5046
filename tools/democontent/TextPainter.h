#pragma once

#include <string>

#include "PngFile.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

// Renders lines of text from a TrueType font into Pictures.
class TextPainter {
public:
    TextPainter(const std::string& fontPath, int pixelSize);
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    bool ok() const { return face_ != nullptr; }
    int ascender() const;
    int descender() const;  // negative below the baseline
    int measure(const std::string& text) const;
    // Draws text with its baseline at y, starting at x.
    void draw(Picture& picture, const std::string& text, int x, int y, uint32_t colour, float alpha = 1.0f) const;
    // Draws text centred on cx with its baseline at y.
    void drawCentred(Picture& picture, const std::string& text, int cx, int y, uint32_t colour,
                     float alpha = 1.0f) const;

    FT_FaceRec_* face() const { return face_; }

private:
    FT_LibraryRec_* library_ = nullptr;
    FT_FaceRec_* face_ = nullptr;
};
