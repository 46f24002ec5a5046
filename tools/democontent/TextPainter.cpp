/*
 * Measures text and blends it into a Picture through FreeType. Each byte of the string is one
 * character code, loaded into the face's glyph slot, which the next load overwrites. Without a
 * face, sizes are 0 and drawing does nothing.
 */
#include "TextPainter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>

TextPainter::TextPainter(const std::string& fontPath, int pixelSize) {
    if (FT_Init_FreeType(&library_) != 0) {
        library_ = nullptr;
        return;
    }
    if (FT_New_Face(library_, fontPath.c_str(), 0, &face_) != 0) {
        std::fprintf(stderr, "cannot open font %s\n", fontPath.c_str());
        face_ = nullptr;
        return;
    }
    FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixelSize));
}

TextPainter::~TextPainter() {
    // The face goes first, because closing the library also destroys its faces.
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
}

int TextPainter::ascender() const { return face_ ? static_cast<int>(face_->size->metrics.ascender >> 6) : 0; }
// Metrics are in 1/64 pixel, and the shift rounds down: -300 becomes -5.
int TextPainter::descender() const { return face_ ? static_cast<int>(face_->size->metrics.descender >> 6) : 0; }

int TextPainter::measure(const std::string& text) const {
    if (!face_) return 0;
    long width = 0;
    for (unsigned char c : text) {
        if (FT_Load_Char(face_, c, FT_LOAD_DEFAULT) != 0) continue;
        width += face_->glyph->advance.x;
    }
    // Shifting only the sum keeps the fractions: three advances of 100 give 4 pixels, not 3.
    return static_cast<int>(width >> 6);
}

void TextPainter::draw(Picture& picture, const std::string& text, int x, int y, uint32_t colour, float alpha) const {
    if (!face_) return;
    long pen = static_cast<long>(x) << 6;
    for (unsigned char c : text) {
        if (FT_Load_Char(face_, c, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = face_->glyph;
        // bitmap_top counts upwards from the baseline while rows count downwards: baseline 40 and
        // bitmap_top 12 start at row 28.
        const int left = static_cast<int>(pen >> 6) + g->bitmap_left, top = y - g->bitmap_top;
        for (unsigned row = 0; row < g->bitmap.rows; ++row)
            for (unsigned col = 0; col < g->bitmap.width; ++col) {
                // Rows are pitch bytes apart, which may exceed the width.
                const uint8_t coverage = g->bitmap.buffer[row * static_cast<unsigned>(g->bitmap.pitch) + col];
                if (coverage)
                    picture.blend(left + static_cast<int>(col), top + static_cast<int>(row), colour,
                                  alpha * coverage / 255.0f);
            }
        pen += g->advance.x;
    }
}

void TextPainter::drawCentred(Picture& picture, const std::string& text, int cx, int y, uint32_t colour,
                              float alpha) const {
    draw(picture, text, cx - measure(text) / 2, y, colour, alpha);
}
