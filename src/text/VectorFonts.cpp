#include "text/VectorFonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "graphics/surface/AggSurface.h"
#include "platform/Log.h"
#include "text/TextResources.h"

namespace {

struct LoadedFace {
    std::string name;
    // The engine reads the face from these bytes for as long as it lives.
    std::unique_ptr<std::vector<uint8_t>> bytes;
    double ascender = 0;  // fraction of the glyph height
};

std::vector<LoadedFace>& loadedFaces() {
    static auto* faces = new std::vector<LoadedFace>();
    return *faces;
}

String& current() {
    static auto* name = new String();
    return *name;
}

// Resources that were read but are no font: not read (or logged) again.
std::vector<std::string>& refusedFaces() {
    static auto* names = new std::vector<std::string>();
    return *names;
}

bool isRefused(const String& name) {
    for (const std::string& n : refusedFaces())
        if (n == name.str()) return true;
    return false;
}

const LoadedFace* loadedFace(const String& name) {
    for (const LoadedFace& f : loadedFaces())
        if (f.name == name.str()) return &f;
    return nullptr;
}

bool isLoaded(const String& name) { return loadedFace(name) != nullptr; }

// The ascender a face declares, over its em size: the shared engine does not
// hand its face out, so the bytes are opened once more just for this.
double declaredAscender(const std::vector<uint8_t>& bytes) {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) return static_cast<FT_Library>(nullptr);
        return l;
    }();
    if (!library) return 0;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0) return 0;
    const double ascender =
        face->units_per_EM > 0 ? static_cast<double>(face->ascender) / static_cast<double>(face->units_per_EM) : 0.0;
    FT_Done_Face(face);
    return ascender > 0 ? ascender : 0.0;
}

}  // namespace

namespace VectorFonts {

std::recursive_mutex& lock() {
    static auto* mutex = new std::recursive_mutex();
    return *mutex;
}

bool selectTypeface(const String& name) {
    std::lock_guard<std::recursive_mutex> guard(lock());
    if (name == current()) return true;
    VectorFontEngine& engine = vectorFontEngine();
    if (isLoaded(name)) {
        // Known to the engine: found by name in its face pool, no bytes read.
        if (!engine.load_font(name.c_str(), 0, agg::glyph_ren_outline)) return false;
        current() = name;
        return true;
    }
    // The engine's pool drops its oldest face when full, and would then try
    // the name as a file; never let it get that far.
    if (loadedFaces().size() >= kMaxFontFaces || isRefused(name)) return false;
    auto bytes = std::make_unique<std::vector<uint8_t>>();
    if (!readTextResource(name, *bytes) || bytes->empty()) {
        // Asked for again by every label that names it: reported once.
        static auto* reported = new std::vector<std::string>();
        if (std::find(reported->begin(), reported->end(), name.str()) == reported->end()) {
            reported->push_back(name.str());
            logWarning("text", "Font resource %s is missing or empty", name.c_str());
        }
        return false;
    }
    if (!engine.load_font(name.c_str(), 0, agg::glyph_ren_outline, reinterpret_cast<const char*>(bytes->data()),
                          static_cast<long>(bytes->size()))) {
        logWarning("text", "Font resource %s is not a usable font", name.c_str());
        refusedFaces().push_back(name.str());
        // The engine forgot its face on the failed load: select the old one.
        if (!current().isEmpty()) engine.load_font(current().c_str(), 0, agg::glyph_ren_outline);
        return false;
    }
    const double ascender = declaredAscender(*bytes);
    loadedFaces().push_back(LoadedFace{name.str(), std::move(bytes), ascender});
    current() = name;
    return true;
}

namespace {
std::recursive_mutex*& outerLock() {
    static std::recursive_mutex* outer = nullptr;
    return outer;
}
}  // namespace

void setOuterLock(std::recursive_mutex* outer) { outerLock() = outer; }

LabelLock::LabelLock() : outer_(outerLock()) {
    if (outer_) outer_->lock();
    lock().lock();
}

LabelLock::~LabelLock() {
    lock().unlock();
    if (outer_) outer_->unlock();
}

const String& currentTypeface() { return current(); }

double currentAscender() {
    std::lock_guard<std::recursive_mutex> guard(lock());
    const LoadedFace* face = loadedFace(current());
    return face ? face->ascender : 0.0;
}

int loadedFaceCount() {
    std::lock_guard<std::recursive_mutex> guard(lock());
    return static_cast<int>(loadedFaces().size());
}

}  // namespace VectorFonts
