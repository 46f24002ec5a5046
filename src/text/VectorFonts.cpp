#include "text/VectorFonts.h"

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

bool isLoaded(const String& name) {
    for (const LoadedFace& f : loadedFaces())
        if (f.name == name.str()) return true;
    return false;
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
    if (!readTextResource(name, *bytes) || bytes->empty()) return false;
    if (!engine.load_font(name.c_str(), 0, agg::glyph_ren_outline, reinterpret_cast<const char*>(bytes->data()),
                          static_cast<long>(bytes->size()))) {
        logWarning("text", "Font resource %s is not a usable font", name.c_str());
        refusedFaces().push_back(name.str());
        // The engine forgot its face on the failed load: select the old one.
        if (!current().isEmpty()) engine.load_font(current().c_str(), 0, agg::glyph_ren_outline);
        return false;
    }
    loadedFaces().push_back(LoadedFace{name.str(), std::move(bytes)});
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

int loadedFaceCount() {
    std::lock_guard<std::recursive_mutex> guard(lock());
    return static_cast<int>(loadedFaces().size());
}

}  // namespace VectorFonts
