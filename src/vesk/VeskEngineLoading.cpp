// Loading: the start-up file, the content of the global folder and of each
// screen's level folder (scripts, templates, scene files), and the clean-up
// of the object register before each level.

#include <strings.h>

#include <algorithm>
#include <rapidxml/rapidxml.hpp>
#include <unordered_set>

#include "graphics/Image.h"
#include "platform/HeapTrim.h"
#include "platform/Log.h"
#include "script/LoadProfiler.h"
#include "script/LuaVM.h"
#include "vesk/SceneContent.h"
#include "vesk/VeskAnimation.h"
#include "vesk/VeskEngine.h"
#include "vesk/VeskScreen.h"
#include "vesk/VeskTypeTable.h"
#include "vesk/components/VeskDropTarget.h"
#include "vesk/components/VeskEmitter.h"

namespace {

bool contains(const String& text, const char* part) { return text.indexOf(part) >= 0; }

// A scene file that is not well formed is left out; the log names the file
// and where the parser stopped. The position is counted on a fresh copy of
// the file, since parsing in place has overwritten parts of the text.
void logParseFailure(SceneContent& content, const String& path, const VeskXml::ParseFailure& failure) {
    int line = 1, column = 1;
    if (char* original = content.readBuffer(path)) {
        VeskXml::lineAndColumn(original, failure.offset, line, column);
        delete[] original;
    }
    logWarning("scene", "%s:%d:%d: XML parse error: %s; the file is skipped", path.c_str(), line, column,
               failure.reason.c_str());
}

}  // namespace

void VeskEngine::readStartupFile() {
    const String path("initStart/veskinit.xml");
    char* text = content_->readBuffer(path);
    if (!text) return;
    {
        rapidxml::xml_document<char> doc;
        VeskXml::ParseFailure failure;
        XmlElement* root = VeskXml::parse(doc, text, &failure);
        if (failure.failed) logParseFailure(*content_, path, failure);
        if (root) {
            initialScreenId_ = VeskXml::text(root, "initial", "");
            for (XmlElement* e = VeskXml::firstElement(root); e; e = VeskXml::nextElement(e)) {
                // Content always names its screens; an element without an id
                // describes nothing that could be shown.
                if (!VeskXml::has(e, "id")) continue;
                ScreenSettings s;
                s.rescale = VeskXml::floatValue(e, "rescale", options_.defaultCoordinateFactor);
                s.scale = VeskXml::floatValue(e, "scale", 1);
                for (XmlElement* c = VeskXml::firstElement(e); c; c = VeskXml::nextElement(c))
                    if (VeskXml::nameIs(c, "LOADPATH")) s.path = VeskXml::text(c, "dir", "");
                const String id(VeskXml::text(e, "id", ""));
                auto it = std::find_if(settings_.begin(), settings_.end(), [&](auto& p) { return p.first == id; });
                if (it != settings_.end()) {
                    it->second = s;
                } else {
                    settings_.emplace_back(id, s);
                }
            }
        }
    }
    delete[] text;
}

// ---- loading ----------------------------------------------------------------------------------

const ScreenSettings* VeskEngine::screenSettings(const String& screenId) const {
    for (const auto& entry : settings_)
        if (entry.first == screenId) return &entry.second;
    return nullptr;
}

float VeskEngine::coordinateFactor(const String& screenId) const {
    const ScreenSettings* s = screenSettings(screenId);
    return s ? s->rescale : options_.defaultCoordinateFactor;
}

float VeskEngine::screenScale(const String& screenId) const {
    const ScreenSettings* s = screenSettings(screenId);
    return s ? s->scale : 1.0f;
}

Image* VeskEngine::getImage(const String& name) { return ImageCache::get(name, true); }

void VeskEngine::loadScreenAndDependencies(const String& screenId) {
    LoadProfiler& profiler = LoadProfiler::instance();
    profiler.setEnabled(true);
    profiler.clear();
    profiler.open("loadScreenAndDependencies");
    updateList_.clear();
    if (ObjectPool* particles = pools_.get(PoolKind::Particle)) particles->releaseAll();
    const ScreenSettings* settings = screenSettings(screenId);
    if (!settings) {
        profiler.clear();
        profiler.setEnabled(false);
        return;
    }
    currentScreenId_ = screenId;
    currentPath_ = settings->path;
    applyWindowTitle();
    {
        ProfileScope scope("loadAllFilesInPaths");
        Array<String> prefixes;
        prefixes.add(currentPath_);
        loadFiles(prefixes, screenId);
    }
    {
        // The previous screen's objects, pictures and the driver's memory
        // for them are freed by now; a screen change is also a moment where
        // a few milliseconds more go unnoticed, so the heap's free pages go
        // back to the system here. Left in the heap, they add up to tens of
        // megabytes over a long session.
        ProfileScope scope("trimHeap");
        trimHeap();
    }
    profiler.closeAll();
    profiler.report();
    profiler.setEnabled(false);
}

void VeskEngine::loadFiles(const Array<String>& prefixes, const String& screenId) {
    {
        ProfileScope scope("VeskEngine::cleanUp");
        cleanUp(false);
    }
    lua_->registerBuiltins();
    const int64_t memoryBefore = lua_->memoryUsedBytes();

    std::vector<String> names;
    for (const String& prefix : prefixes)
        for (const String& name : content_->listResources(prefix)) names.push_back(name);

    // A script of the global folder runs only while the globals are loaded
    // for the first time; scripts for the other platform never run.
    auto mayRun = [this](const String& name) {
        return !contains(name, "_DS") && !(contains(name, "global/") && globalsLoaded_);
    };

    for (const String& name : names)
        if (name.endsWith(".lua") && mayRun(name)) lua_->loadScript(name);
    luaMemoryThisLevel_ = lua_->memoryUsedBytes() - memoryBefore;

    // Templates come before every other scene file, and the game-function
    // scripts run a second time after all other scripts.
    for (size_t i = 0; i < names.size();) {
        const String name = names[i];
        if (contains(name, "templates.xml")) {
            names.erase(names.begin() + static_cast<long>(i));
            parseVeskXML(name);
            continue;
        }
        if (contains(name, "gamefunctions") && name.endsWith(".lua")) {
            names.erase(names.begin() + static_cast<long>(i));
            if (mayRun(name)) lua_->loadScript(name);
            continue;
        }
        ++i;
    }

    for (const String& name : names)
        if (name.endsWith(".xml") && !contains(name, "_DS")) parseVeskXML(name);

    globalsLoaded_ = true;
    insertEmbeddedScreens();
    root_ = nullptr;
    if (!screenId.isEmpty()) {
        VeskObject* screen = find(screenId, VeskTypeScreen);
        if (screen) showScreen(static_cast<VeskScreen*>(screen), true);
    }
}

void VeskEngine::parseVeskXML(const String& path) {
    ProfileScope scope("VeskEngine::parseVeskXML");
    char* text = content_->readBuffer(path);
    if (!text) return;
    rapidxml::xml_document<char> doc;
    XmlElement* root;
    VeskXml::ParseFailure failure;
    {
        ProfileScope parseScope("XMLNode::parseString");
        root = VeskXml::parse(doc, text, &failure);
    }
    if (failure.failed) logParseFailure(*content_, path, failure);
    if (root && VeskXml::nameIs(root, "VESK")) {
        (loadingGlobals_ ? globalTexts_ : keptTexts_).push_back(text);
        loadXML(root, 0);
    } else {
        delete[] text;
    }
    ProfileScope cleanScope("cleanXMLNodesAfterLoad");
    doc.clear();
}

void VeskEngine::loadXML(XmlElement* root, int depth) {
    ProfileScope scope("VeskEngine::loadXML");
    for (XmlElement* e = VeskXml::firstElement(root); e; e = VeskXml::nextElement(e)) {
        const char* tag = VeskXml::name(e);
        const VeskTypeRow* row = veskTagRow(tag);
        if (row && row->has(VeskTagAtTopLevel)) {
            // Stand-alone objects: screens, movies, the templates of
            // "templates.xml", regions and behaviours.
            if (row->object) {
                createObject(e, nullptr, depth);
            } else {
                createComponent(e, nullptr, depth);
            }
        } else if (strcasecmp(tag, "CURSOR") == 0) {
            if (VeskXml::has(e, "src")) cursorImage_ = getImage(VeskXml::text(e, "src"));
            if (VeskXml::has(e, "down")) cursorDownImage_ = getImage(VeskXml::text(e, "down"));
            cursorHandle_ = veskHandleOf(VeskXml::text(e, "handle"));
        } else if (strcasecmp(tag, "DEFAULTFONTSTYLE") == 0) {
            defaultFontStyle_ = VeskXml::text(e, "font", "");
        }
    }
}

void VeskEngine::forgetObject(VeskObject* object) {
    if (root_ == object) root_ = nullptr;
    if (dragged_ == object) dragged_ = nullptr;
    if (from_ == object) from_ = nullptr;
    if (to_ == object) to_ = nullptr;
    updateList_.erase(std::remove(updateList_.begin(), updateList_.end(), object), updateList_.end());
}

void VeskEngine::cleanUp(bool all) {
    // A drag does not outlive the level: its home parent may be deleted.
    if (dragged_ && dragged_->draggable()) dragged_->draggable()->resetDrag();
    dragged_ = nullptr;
    {
        ProfileScope scope("ObjectRegister Cleanup");
        for (int t = VeskTypeUnknown; t >= 0; --t)
            for (auto& entry : register_[t].entries)
                for (VeskObject* object : entry.second)
                    if (object->isGlobal() && veskIsComponentType(object->type()))
                        static_cast<VeskComponent*>(object)->removeNonGlobalChildren();

        std::vector<VeskObject*> doomed;
        for (int t = VeskTypeUnknown; t >= 0; --t) {
            RegisterMap& map = register_[t];
            for (auto& entry : map.entries) {
                auto& list = entry.second;
                auto keep = std::stable_partition(list.begin(), list.end(),
                                                  [all](VeskObject* o) { return !all && o->isGlobal(); });
                doomed.insert(doomed.end(), keep, list.end());
                list.erase(keep, list.end());
            }
            map.entries.erase(std::remove_if(map.entries.begin(), map.entries.end(),
                                             [](auto& entry) { return entry.second.empty(); }),
                              map.entries.end());
            map.rebuildIndex();
        }

        // Survivors must not keep pointers to what is deleted: a global
        // screen embedded in a level screen loses its host, and a level
        // component in a surviving parent leaves its child list.
        const std::unordered_set<VeskObject*> dying(doomed.begin(), doomed.end());
        // Surviving drop targets let go of what is deleted, surviving
        // draggables forget the deleted targets they sat in, and surviving
        // emitters forget a deleted behaviour a script gave them.
        for (int t = 0; t < VeskTypeUnknown; ++t)
            for (auto& entry : register_[t].entries)
                for (VeskObject* object : entry.second) {
                    if (auto* target = dynamic_cast<VeskDropTarget*>(object)) target->forgetNonGlobal();
                    if (auto* emitter = dynamic_cast<VeskEmitter*>(object))
                        if (dying.count(emitter->behaviour())) emitter->setBehaviour(nullptr);
                    if (!veskIsComponentType(object->type())) continue;
                    VeskDraggable* d = static_cast<VeskComponent*>(object)->draggable();
                    if (d && (dying.count(d->target()) || dying.count(d->homeTarget()))) d->forgetTargets();
                }
        for (VeskObject* object : doomed) {
            forgetObject(object);
            if (!veskIsComponentType(object->type())) continue;
            auto* c = static_cast<VeskComponent*>(object);
            for (int i = 0; i < c->childCount(); ++i)
                if (c->childAt(i)->parent() == c && !dying.count(c->childAt(i))) c->childAt(i)->setParent(nullptr);
            if (c->parent() && !dying.count(c->parent())) c->parent()->removeChild(c);
        }
        for (VeskObject* object : doomed) delete object;
    }
    ProfileScope scope("XML Cleanup");
    for (auto it = keptTexts_.rbegin(); it != keptTexts_.rend(); ++it) delete[] * it;
    keptTexts_.clear();
}

bool VeskEngine::reloadAll() {
    globalsLoaded_ = false;
    cleanUp(true);
    loadingGlobals_ = true;
    Array<String> global;
    global.add("global/");
    loadFiles(global, String());
    loadingGlobals_ = false;
    loadScreenAndDependencies(currentScreenId_);
    return true;
}
