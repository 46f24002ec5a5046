// The engine's construction and start-up, its object register and its parts.
// Loading, screens, input and the frame live in VeskEngine*.cpp beside this.

#include "vesk/VeskEngine.h"

#include "app/Platform.h"
#include "resources/ResourceManager.h"
#include "script/LuaVM.h"
#include "vesk/Polygon2D.h"
#include "vesk/SceneContent.h"
#include "vesk/VeskAnimation.h"
#include "vesk/VeskControllable.h"
#include "vesk/VeskParticle.h"
#include "vesk/components/VeskBehaviour.h"
#include "vesk/components/VeskDropTarget.h"
#include "vesk/components/VeskRegion.h"
#include "vesk/components/VeskText.h"

namespace {

// Starts and ends the scene engine and keeps its register of objects. The constructor goes in
// steps that build on each other: content source, pools, script host, image folders, start-up
// file, particle pool, global files and last the first screen. The register has one map per type,
// where a list holds the ids in order of first registration and a hash index gives each id's place
// in that list.
VeskEngine* currentEngine = nullptr;

// The base classes reach drop targets and regions through these hooks.
void connectComponentHooks() {
    setDropTargetProbe(VeskDropTarget::probe);
    // Behaviours aim at the points regions hand out.
    setRegionPointPicker([](VeskObject* region, float& x, float& y) {
        // On false, x and y are left untouched.
        if (!region || region->type() != VeskTypeRegion) return false;
        static_cast<VeskRegion*>(region)->pickPoint(x, y);
        return true;
    });
}

bool contains(const String& text, const char* part) { return text.indexOf(part) >= 0; }

}  // namespace

VeskEngine* VeskEngine::instance() { return currentEngine; }

// The index stores positions, so it must be rebuilt after entries are removed or reordered. If an
// id occurs twice, the first entry wins.
void VeskEngine::RegisterMap::rebuildIndex() {
    index.clear();
    for (size_t i = 0; i < entries.size(); ++i) index.emplace(entries[i].first.str(), i);
}

// ---- start-up ---------------------------------------------------------------------------

VeskEngine::VeskEngine(const VeskEngineOptions& options) : options_(options) {
    // Set before the loading below, so that instance() already answers while global files and the
    // first screen are loaded.
    currentEngine = this;
    connectComponentHooks();
    content_ = options_.content;
    if (!content_) {
        ownContent_ = std::make_unique<ResourceManagerContent>();
        content_ = ownContent_.get();
    }

    pools_.createComponentPools(Polygon2D(), VeskControllable(), VeskDraggable(), VeskScaleAnimate());

    tooltip_ = new VeskText();
    SceneContent* content = content_;
    // The reader holds the content pointer itself, so that content must outlive the script host.
    // The buffer is the caller's to free with delete[], hence the copy into a String; a text that
    // can't be read becomes an empty one.
    lua_ = std::make_unique<LuaVM>([content](const String& name) {
        char* text = content->readBuffer(name);
        if (!text) return String();
        String result(text);
        delete[] text;
        return result;
    });
    // Comes before the global files and cacheGlobals(), so scripts run there find the library
    // registered.
    if (options_.scriptLibrary) options_.scriptLibrary(*lua_);

    for (const String& folder : content_->listFolders("images")) {
        if (contains(folder, ".svn")) continue;
        String path("images/");
        path.append(ResourceManager::baseName(folder));
        path.append("/");
        content_->addFolder(path);
    }

    readStartupFile();

    // Particles are the engine's own unless the game brings another class.
    static const VeskParticle defaultParticle;
    pools_.createParticlePool(options_.particlePrototype ? *options_.particlePrototype : defaultParticle);

    // isLoadingGlobals() is true through both the global files and the caching script, and false
    // again before the first screen loads.
    loadingGlobals_ = true;
    Array<String> global;
    global.add("global/");
    loadFiles(global, String());
    runScript("cacheGlobals()");
    loadingGlobals_ = false;

    loadScreenAndDependencies(initialScreenId_);
}

VeskEngine::~VeskEngine() {
    // Runs first, while the script host and instance() still work; currentEngine is cleared last
    // for the same reason.
    cleanUp(true);
    for (char* text : globalTexts_) delete[] text;
    globalTexts_.clear();
    delete tooltip_;
    tooltip_ = nullptr;
    lua_.reset();
    currentEngine = nullptr;
}

// ---- register -------------------------------------------------------------------------------

void VeskEngine::registerObject(VeskObject* object) {
    if (!object) return;
    const int type = object->type();
    if (type < 0 || type >= VeskTypeCount) return;
    RegisterMap& map = register_[type];
    auto it = map.index.find(object->id().str());
    if (it != map.index.end()) {
        // Objects may share an id within a type. They queue up here, and find returns the front
        // one.
        map.entries[it->second].second.push_back(object);
        return;
    }
    // The size is taken before the append below, so it is the new entry's position: with 3 entries
    // present, the index gets 3.
    map.index.emplace(object->id().str(), map.entries.size());
    map.entries.emplace_back(object->id(), std::vector<VeskObject*>{object});
}

VeskObject* VeskEngine::find(const String& id, int type) const {
    if (type < 0 || type >= VeskTypeCount) return nullptr;
    // A known type makes first and last equal, so one map is searched; VeskTypeUnknown walks from
    // its own map down to 0.
    const int first = type == VeskTypeUnknown ? VeskTypeUnknown : type;
    const int last = type == VeskTypeUnknown ? 0 : type;
    for (int t = first; t >= last; --t) {
        const RegisterMap& map = register_[t];
        auto it = map.index.find(id.str());
        // An id can remain with an empty list, which counts as not found.
        if (it != map.index.end() && !map.entries[it->second].second.empty())
            return map.entries[it->second].second.front();
    }
    return nullptr;
}

// Returns a copy, so registering objects while walking it is harmless. Objects are grouped by id:
// registering a, b and a second a yields both a objects and then b.
std::vector<VeskObject*> VeskEngine::objectsOfType(int type) const {
    std::vector<VeskObject*> result;
    if (type < 0 || type >= VeskTypeCount) return result;
    for (const auto& entry : register_[type].entries)
        result.insert(result.end(), entry.second.begin(), entry.second.end());
    return result;
}

// Counts objects, not ids, so two objects under one id add 2.
int VeskEngine::objectCount() const {
    int n = 0;
    for (const RegisterMap& map : register_)
        for (const auto& entry : map.entries) n += static_cast<int>(entry.second.size());
    return n;
}

void VeskEngine::applyWindowTitle() {
    if (options_.setWindowTitle) {
        options_.setWindowTitle(options_.title.c_str());
    } else {
        ::setWindowTitle(options_.title.c_str());
    }
}

// Also false when there is no script host.
bool VeskEngine::runScript(const char* text) { return lua_ && lua_->runString(text); }
