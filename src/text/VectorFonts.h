#pragma once

#include "core/String.h"

#include <mutex>

// The typeface state of the shared vector font engine: which face is
// selected, and which faces have been loaded from resources (they stay
// loaded, with their bytes, for the rest of the process).
namespace VectorFonts {

// Guards the shared engine and every label; labels may be drawn on loading
// threads (the missing-picture placeholder).
std::recursive_mutex& lock();

// Selects the face called name, reading the resource of that name on first
// use. A resource that cannot be read or is not a font leaves the engine on
// its previous typeface and answers false.
bool selectTypeface(const String& name);
const String& currentTypeface();
int loadedFaceCount();

}  // namespace VectorFonts
