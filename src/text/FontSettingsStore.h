#pragma once

#include <memory>

#include "core/String.h"

// One set of font settings: size, stroke, shear, colour, typeface, style
// name, paragraph alignment and an optional base style drawn underneath.
struct FontSettingsStore {
    FontSettingsStore() = default;
    FontSettingsStore(const FontSettingsStore& other) { *this = other; }
    FontSettingsStore& operator=(const FontSettingsStore& other);
    ~FontSettingsStore() = default;

    // Equal when the floats, italic, typeface, name, kerning and hinting
    // match; paragraph alignment and base style do not count.
    bool operator==(const FontSettingsStore& other) const;
    bool operator!=(const FontSettingsStore& other) const { return !(*this == other); }

    float width = 32.0f;   // glyph width in pixels, 0 = same as height
    float height = 64.0f;  // glyph height in pixels
    float weight = 0.0f;   // outline widened by weight x height x 0.05
    float skewX = 0.0f;
    float skewY = 0.0f;
    float rotation = 0.0f;  // degrees
    float offX = 0.0f;
    float offY = 0.0f;
    float blue = 1.0f;
    float green = 1.0f;
    float red = 1.0f;
    float alpha = 1.0f;
    bool italic = false;  // kept and compared; rendering ignores it
    String typeface = "Blah";
    String name = "none";
    bool kerning = true;
    bool hinting = true;
    int paragraphAlign = 0;                     // 0 inherit, 1 keep, 2 right, 3 left, 4 centre
    std::unique_ptr<FontSettingsStore> parent;  // base style, owned copy
};
