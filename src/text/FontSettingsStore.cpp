/*
 * Copies and compares font settings; the copy constructor runs through this assignment, so each
 * copy owns a duplicate of the whole chain of base styles.
 */
#include "text/FontSettingsStore.h"

FontSettingsStore& FontSettingsStore::operator=(const FontSettingsStore& other) {
    if (this == &other) return *this;
    width = other.width;
    height = other.height;
    weight = other.weight;
    skewX = other.skewX;
    skewY = other.skewY;
    rotation = other.rotation;
    offX = other.offX;
    offY = other.offY;
    blue = other.blue;
    green = other.green;
    red = other.red;
    alpha = other.alpha;
    italic = other.italic;
    typeface = other.typeface;
    name = other.name;
    kerning = other.kerning;
    hinting = other.hinting;
    paragraphAlign = other.paragraphAlign;
    // The duplicate is complete before the old base style is freed, so a style may be assigned
    // from its own base.
    parent = other.parent ? std::make_unique<FontSettingsStore>(*other.parent) : nullptr;
    return *this;
}

// GenericFormatter matches closing tags with this, and a pushed style may carry an alignment its
// list entry lacks.
bool FontSettingsStore::operator==(const FontSettingsStore& o) const {
    return width == o.width && height == o.height && weight == o.weight && skewX == o.skewX && skewY == o.skewY &&
           rotation == o.rotation && offX == o.offX && offY == o.offY && blue == o.blue && green == o.green &&
           red == o.red && alpha == o.alpha && italic == o.italic && typeface == o.typeface && name == o.name &&
           kerning == o.kerning && hinting == o.hinting;
}
