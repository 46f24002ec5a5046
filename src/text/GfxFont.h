#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/String.h"

class Image;

// A bitmap font: one picture per character plus its advance width and
// vertical offset, read from the description "initStart/<name>_font.xml"
// with the pictures "<name><index>.png" from the image cache.
//
// Every font in existence is on one process-wide list; findFont looks fonts
// up there by name. The font owns its metrics, not its pictures (the image
// cache does).
class GfxFont {
public:
    static constexpr int kBuckets = 16;
    // Largest line height and space width a description may give.
    static constexpr int kMaxMetric = 4096;

    // Loads the font's description through content resource manager 0. A
    // missing or unreadable description is logged with the font's name and
    // leaves a font without glyphs.
    GfxFont(const String& name, int letterSpacing, int lineSpacing);
    // The same from a description already in memory (tools and tests); null
    // stands for a missing description.
    GfxFont(const String& name, int letterSpacing, int lineSpacing, const char* description);
    ~GfxFont();
    GfxFont(const GfxFont&) = delete;
    GfxFont& operator=(const GfxFont&) = delete;

    // The font whose name equals name ignoring case; the newest of several;
    // null when none does.
    static GfxFont* findFont(const String& name);

    // Glyph index of a character, or -1. A character listed twice resolves
    // to its later glyph.
    int glyphIndex(char ch) const;
    // Advance of a character without the letter spacing: the space width
    // for ' ', 0 for a character without glyph.
    int charWidth(char ch) const;
    // How far the pen moves after the character: charWidth + letterSpacing.
    int penAdvance(char ch) const { return charWidth(ch) + letterSpacing_; }
    Image* glyphImage(int index) const;
    int glyphYOffset(int index) const;
    int scaledLineHeight() const;
    int letterSpacing() const { return letterSpacing_; }

    const String& name() const { return name_; }
    int glyphCount() const { return glyphImages_.size(); }
    int lineHeight() const { return lineHeight_; }
    int spaceWidth() const { return spaceWidth_; }

private:
    struct CharEntry {
        int8_t ch;
        int index;
    };
    void registerFont();
    // Parses a zero-terminated description in place; false when it does
    // not parse or has no root element.
    bool loadDescription(char* text, int lineSpacing);

    Array<Image*> glyphImages_;
    Array<int8_t> glyphWidths_;
    Array<int8_t> glyphYOffsets_;
    Array<CharEntry> charIndex_[kBuckets];
    String name_;
    int lineHeight_ = 0;
    int spaceWidth_ = 0;
    int letterSpacing_ = 0;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
};
