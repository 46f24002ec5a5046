#pragma once

#include <mutex>

#include "core/String.h"

// The typeface state of the shared vector font engine: which face is
// selected, and which faces have been loaded from resources (they stay
// loaded, with their bytes, for the rest of the process).
namespace VectorFonts {

// Guards the shared engine and every label; labels may be drawn on loading
// threads (the missing-picture placeholder).
std::recursive_mutex& lock();

// A lock taken before the font lock wherever a label may touch its picture
// (the graphics lock, once labels upload into images), so that both are
// always taken in the same order.
void setOuterLock(std::recursive_mutex* outer);

// Holds the outer lock (when set) and then the font lock.
class LabelLock {
public:
    LabelLock();
    ~LabelLock();
    LabelLock(const LabelLock&) = delete;
    LabelLock& operator=(const LabelLock&) = delete;

private:
    std::recursive_mutex* outer_;
};

// Selects the face called name, reading the resource of that name on first
// use. A resource that cannot be read or is not a font leaves the engine on
// its previous typeface and answers false.
bool selectTypeface(const String& name);
const String& currentTypeface();
// The selected face's ascender (how far its tallest letters reach above the
// baseline, as the face itself declares it) as a fraction of the glyph
// height; 0 while no face is selected.
double currentAscender();
int loadedFaceCount();

}  // namespace VectorFonts
