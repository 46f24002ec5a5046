#include "vesk/VeskEngine.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <rapidxml/rapidxml.hpp>
#include <unordered_set>

#include "app/Platform.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "platform/Log.h"
#include "resources/ResourceManager.h"
#include "script/LoadProfiler.h"
#include "script/LuaVM.h"
#include "vesk/Polygon2D.h"
#include "vesk/SceneContent.h"
#include "vesk/VeskAnimation.h"
#include "vesk/VeskParticle.h"
#include "vesk/VeskScreen.h"
#include "vesk/components/VeskBehaviour.h"
#include "vesk/components/VeskBorderPanel.h"
#include "vesk/components/VeskButton.h"
#include "vesk/components/VeskCodePaint.h"
#include "vesk/components/VeskDropTarget.h"
#include "vesk/components/VeskEmitter.h"
#include "vesk/components/VeskFrameSet.h"
#include "vesk/components/VeskImage.h"
#include "vesk/components/VeskMovie.h"
#include "vesk/components/VeskMovieFrame.h"
#include "vesk/components/VeskRegion.h"
#include "vesk/components/VeskText.h"
#include "vesk/components/VeskTextInput.h"

namespace {

VeskEngine* currentEngine = nullptr;

void registerBuiltinTypes() {
    registerComponentTag("SCREEN", [](const char*) -> VeskComponent* { return new VeskScreen(); });
    registerComponentTag("IMAGE", [](const char*) -> VeskComponent* { return new VeskImage(); });
    registerComponentTag("BUTTON", [](const char*) -> VeskComponent* { return new VeskButton(); });
    registerComponentTag("BORDERPANEL", [](const char*) -> VeskComponent* { return new VeskBorderPanel(); });
    registerComponentTag("TEXT", [](const char*) -> VeskComponent* { return new VeskText(); });
    registerComponentTag("TEXTINPUT", [](const char*) -> VeskComponent* { return new VeskTextInput(); });
    registerComponentTag("DROPTARGET", [](const char*) -> VeskComponent* { return new VeskDropTarget(); });
    setDropTargetProbe(VeskDropTarget::probe);
    registerComponentTag("RECT", [](const char*) -> VeskComponent* { return new VeskRegion(VeskRegion::Rect); });
    registerComponentTag("LINE", [](const char*) -> VeskComponent* { return new VeskRegion(VeskRegion::Line); });
    registerComponentTag("ELLIPSE", [](const char*) -> VeskComponent* { return new VeskRegion(VeskRegion::Ellipse); });
    registerComponentTag("CODEPAINT", [](const char*) -> VeskComponent* { return new VeskPaintCallback(); });
    registerComponentTag("EMITTER", [](const char*) -> VeskComponent* { return new VeskEmitter(); });
    // A REGION names its shape in "type"; without one it has none.
    registerObjectTag("REGION",
                      [](const char*, VeskComponent*) -> VeskObject* { return new VeskRegion(VeskRegion::None); });
    // Behaviours aim at the points regions hand out.
    setRegionPointPicker([](VeskObject* region, float& x, float& y) {
        if (!region || region->type() != VeskTypeRegion) return false;
        static_cast<VeskRegion*>(region)->pickPoint(x, y);
        return true;
    });
    registerObjectTag("BEHAVIOUR", [](const char*, VeskComponent*) -> VeskObject* { return new VeskBehaviour(); });
    registerComponentTag("MOVIE", [](const char*) -> VeskComponent* { return new VeskMovie(); });
    registerComponentTag("FRAMESET", [](const char*) -> VeskComponent* { return new VeskMovieFrameSet(); });
    registerComponentTag("FRAME", [](const char*) -> VeskComponent* { return new VeskMovieFrame(); });
}

bool contains(const String& text, const char* part) { return text.indexOf(part) >= 0; }

// Direction of the slide transitions 0..3.
const int slideDirection[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};

bool isAncestorOrSelf(VeskComponent* candidate, VeskComponent* of) {
    for (int guard = 0; of && guard < 10000; ++guard, of = of->parent())
        if (of == candidate) return true;
    return false;
}

}  // namespace

VeskEngine* VeskEngine::instance() { return currentEngine; }

void VeskEngine::RegisterMap::rebuildIndex() {
    index.clear();
    for (size_t i = 0; i < entries.size(); ++i) index.emplace(entries[i].first.str(), i);
}

// ---- start-up ---------------------------------------------------------------------------

VeskEngine::VeskEngine(const VeskEngineOptions& options) : options_(options) {
    currentEngine = this;
    registerBuiltinTypes();
    content_ = options_.content;
    if (!content_) {
        ownContent_ = std::make_unique<ResourceManagerContent>();
        content_ = ownContent_.get();
    }

    pools_.createComponentPools(Polygon2D(), VeskControllable(), VeskDraggable(), VeskScaleAnimate());

    tooltip_ = new VeskText();
    SceneContent* content = content_;
    lua_ = std::make_unique<LuaVM>([content](const String& name) {
        char* text = content->readBuffer(name);
        if (!text) return String();
        String result(text);
        delete[] text;
        return result;
    });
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

    loadingGlobals_ = true;
    Array<String> global;
    global.add("global/");
    loadFiles(global, String());
    runScript("cacheGlobals()");
    loadingGlobals_ = false;

    loadScreenAndDependencies(initialScreenId_);
}

VeskEngine::~VeskEngine() {
    cleanUp(true);
    for (char* text : globalTexts_) delete[] text;
    globalTexts_.clear();
    delete tooltip_;
    tooltip_ = nullptr;
    lua_.reset();
    currentEngine = nullptr;
}

void VeskEngine::readStartupFile() {
    char* text = content_->readBuffer("initStart/veskinit.xml");
    if (!text) return;
    {
        rapidxml::xml_document<char> doc;
        XmlElement* root = VeskXml::parse(doc, text);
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

// ---- register -------------------------------------------------------------------------------

void VeskEngine::registerObject(VeskObject* object) {
    if (!object) return;
    const int type = object->type();
    if (type < 0 || type >= VeskTypeCount) return;
    RegisterMap& map = register_[type];
    auto it = map.index.find(object->id().str());
    if (it != map.index.end()) {
        map.entries[it->second].second.push_back(object);
        return;
    }
    map.index.emplace(object->id().str(), map.entries.size());
    map.entries.emplace_back(object->id(), std::vector<VeskObject*>{object});
}

VeskObject* VeskEngine::find(const String& id, int type) const {
    if (type < 0 || type >= VeskTypeCount) return nullptr;
    const int first = type == VeskTypeUnknown ? VeskTypeUnknown : type;
    const int last = type == VeskTypeUnknown ? 0 : type;
    for (int t = first; t >= last; --t) {
        const RegisterMap& map = register_[t];
        auto it = map.index.find(id.str());
        if (it != map.index.end() && !map.entries[it->second].second.empty())
            return map.entries[it->second].second.front();
    }
    return nullptr;
}

std::vector<VeskObject*> VeskEngine::objectsOfType(int type) const {
    std::vector<VeskObject*> result;
    if (type < 0 || type >= VeskTypeCount) return result;
    for (const auto& entry : register_[type].entries)
        result.insert(result.end(), entry.second.begin(), entry.second.end());
    return result;
}

int VeskEngine::objectCount() const {
    int n = 0;
    for (const RegisterMap& map : register_)
        for (const auto& entry : map.entries) n += static_cast<int>(entry.second.size());
    return n;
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
    {
        ProfileScope parseScope("XMLNode::parseString");
        root = VeskXml::parse(doc, text);
    }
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
        if (strcasecmp(tag, "SCREEN") == 0 || strcasecmp(tag, "MOVIE") == 0 || strcasecmp(tag, "IMAGE") == 0 ||
            strcasecmp(tag, "TEXT") == 0 || strcasecmp(tag, "BUTTON") == 0 || strcasecmp(tag, "SLIDERBAR") == 0) {
            createComponent(e, nullptr, depth);
        } else if (strcasecmp(tag, "REGION") == 0 || strcasecmp(tag, "BEHAVIOUR") == 0) {
            createObject(e, nullptr, depth);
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
        // Surviving drop targets let go of what is deleted, and surviving
        // draggables forget the deleted targets they sat in.
        for (int t = 0; t < VeskTypeUnknown; ++t)
            for (auto& entry : register_[t].entries)
                for (VeskObject* object : entry.second) {
                    if (auto* target = dynamic_cast<VeskDropTarget*>(object)) target->forgetNonGlobal();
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

void VeskEngine::applyWindowTitle() {
    if (options_.setWindowTitle) {
        options_.setWindowTitle(options_.title.c_str());
    } else {
        ::setWindowTitle(options_.title.c_str());
    }
}

bool VeskEngine::runScript(const char* text) { return lua_ && lua_->runString(text); }

// ---- screens ---------------------------------------------------------------------------------

namespace {

void resetTree(VeskComponent* c) { c->resetState(false); }

void fireEnterEvents(VeskComponent* c) {
    c->fireEvent(VeskEventEnterScreen, c, nullptr);
    for (int i = 0; i < c->childCount(); ++i) fireEnterEvents(c->childAt(i));
}

}  // namespace

VeskComponent* VeskEngine::placeEmbeddedScreen(VeskComponent* host, EmbeddedScreen* record) {
    VeskObject* found = find(record->screenId, VeskTypeUnknown);
    if (!found || !veskIsComponentType(found->type())) return nullptr;
    auto* target = static_cast<VeskComponent*>(found);
    // A screen cannot contain itself or one of its own ancestors.
    if (isAncestorOrSelf(target, host)) return nullptr;
    target->setPosition(record->x, record->y);
    const float sx = host->scaleX() != 0 ? host->scaleX() : 1.0f;
    const float sy = host->scaleY() != 0 ? host->scaleY() : 1.0f;
    target->setScale(record->scale / sx, record->scale / sy);
    return target;
}

void VeskEngine::showScreen(VeskScreen* screen, bool withEnterEvents) {
    if (!screen) return;
    root_ = screen;
    resetTree(screen);
    auto place = [this](VeskComponent* host) {
        for (int i = 0; i < host->embeddedScreenCount(); ++i)
            if (VeskComponent* target = placeEmbeddedScreen(host, host->embeddedScreenAt(i))) target->setParent(host);
    };
    place(screen);
    for (int i = 0; i < screen->childCount(); ++i) place(screen->childAt(i));
    if (withEnterEvents) fireEnterEvents(screen);
    transitionIn(screen);
    screen->registerUpdatables();
    dragged_ = nullptr;
    MouseEvent move;
    move.kind = MouseMovedKind;
    move.x = mouseX_;
    move.y = mouseY_;
    screen->dispatchMouse(move);
    clearTooltip();
}

void VeskEngine::insertEmbeddedScreens() {
    for (VeskObject* object : objectsOfType(VeskTypeScreen)) {
        auto* host = static_cast<VeskComponent*>(object);
        for (int i = 0; i < host->embeddedScreenCount(); ++i) {
            EmbeddedScreen* record = host->embeddedScreenAt(i);
            VeskComponent* target = placeEmbeddedScreen(host, record);
            if (!target) continue;
            if (host->indexOfChild(target) < 0) {
                if (target->parent()) target->detach();
                host->insertChild(target, record->index);
            }
            target->setParent(host);
        }
    }
}

void VeskEngine::transitionIn(VeskComponent* c) {
    if (!c || !c->isVisible()) return;
    const int code = c->transition();
    const float f = c->coordinateFactor();
    const float t = c->transitionTime();
    if (code >= 0 && code <= 3) {
        const int dx = slideDirection[code][0], dy = slideDirection[code][1];
        if (c->isBeingControlled()) c->controllable()->finish();
        const int x = veskTrunc(c->x()), y = veskTrunc(c->y());
        const int offset = veskTrunc(300 * f);
        c->setPosition(static_cast<float>(x + dx * offset), static_cast<float>(y + dy * offset));
        const int u = veskTrunc(1500 - 750 * t);
        c->createTargetMotion(t + 0.75f, x / f, y / f, static_cast<float>(dx * u), static_cast<float>(dy * u),
                              String());
    } else if (code == 4) {
        if (c->scaleAnimate()) c->scaleAnimate()->finish();
        c->scaleIn(t);
    } else if (code == 5) {
        // Texts start their letter-by-letter reveal that much later; text
        // inputs have no reveal.
        if (auto* text = dynamic_cast<VeskText*>(c)) text->delayStart(t);
    }
    for (int i = 0; i < c->childCount(); ++i) transitionIn(c->childAt(i));
}

void VeskEngine::transitionOut(VeskComponent* c) {
    if (!c || !c->isVisible()) return;
    const int code = c->transition();
    const float f = c->coordinateFactor();
    const float t = c->transitionTime();
    if (code >= 0 && code <= 3) {
        const int dx = slideDirection[code][0], dy = slideDirection[code][1];
        if (c->isBeingControlled()) c->controllable()->finish();
        const int v = veskTrunc(1000 - 500 * t);
        c->createTargetMotion(t + 1.75f, static_cast<float>(dx * 1000 + veskTrunc(c->x() / f)),
                              static_cast<float>(dy * 1000 + veskTrunc(c->y() / f)), static_cast<float>(dx * v),
                              static_cast<float>(dy * v), String());
    } else if (code == 4) {
        if (c->scaleAnimate()) c->scaleAnimate()->finish();
        c->scaleOut(t);
    }
    for (int i = 0; i < c->childCount(); ++i) transitionOut(c->childAt(i));
}

void VeskEngine::stopTransitions(VeskComponent* c) {
    if (!c) return;
    if (c->scaleAnimate()) c->scaleAnimate()->finish();
    const int code = c->transition();
    if (code >= 0 && code <= 3 && c->isBeingControlled()) c->controllable()->finish();
    for (int i = 0; i < c->childCount(); ++i) stopTransitions(c->childAt(i));
}

void VeskEngine::changeScreen(const String& toId, const String& fromId) {
    if (transitionState_ != 0) return;
    VeskComponent* from = root_;
    if (!fromId.isEmpty()) from = static_cast<VeskComponent*>(static_cast<VeskScreen*>(find(fromId, VeskTypeScreen)));
    auto* to = static_cast<VeskComponent*>(static_cast<VeskScreen*>(find(toId, VeskTypeScreen)));
    if (to && to->parent() == root_ && root_) {
        transitionMode_ = 0;
    } else if (to && to == root_) {
        transitionMode_ = 2;
    } else {
        transitionMode_ = 1;
    }
    transitionState_ = 1;
    elapsed_ = 0;
    fade_ = 0;
    from_ = from;
    to_ = to;
    if (from) transitionOut(from);
    targetId_ = toId;
}

void VeskEngine::runTransition(const String& id) {
    changeScreen(id);
    if (lua_ && lua_->soundHooks().stopAllSounds) lua_->soundHooks().stopAllSounds();
}

void VeskEngine::setVisibleById(const String& id, bool visible) {
    VeskObject* found = find(id, VeskTypeUnknown);
    if (found && veskIsComponentType(found->type())) static_cast<VeskComponent*>(found)->setVisible(visible);
}

void VeskEngine::setScreenModal(const String& id) {
    for (VeskObject* object : objectsOfType(VeskTypeScreen))
        static_cast<VeskComponent*>(object)->setModalDisabled(strcasecmp(object->id().c_str(), id.c_str()) != 0);
}

void VeskEngine::clearModalLocks() {
    for (VeskObject* object : objectsOfType(VeskTypeScreen))
        static_cast<VeskComponent*>(object)->setModalDisabled(false);
}

// ---- input -----------------------------------------------------------------------------------

void VeskEngine::mouseMoved(const MouseEvent& e) {
    mouseX_ = e.x;
    mouseY_ = e.y;
    if (root_) root_->dispatchMouse(e);
}

void VeskEngine::mouseDragged(const MouseEvent& e) {
    mouseX_ = e.x;
    mouseY_ = e.y;
    if (dragged_ && dragged_->draggable()) dragged_->draggable()->drag(e);
    if (root_) root_->dispatchMouse(e);
}

void VeskEngine::mousePressed(const MouseEvent& e) {
    mouseHeld_ = true;
    if (captureMode_) {
        captureX_ = e.x;
        captureY_ = e.y;
    }
    if (root_) root_->dispatchMouse(e);
}

void VeskEngine::mouseReleased(const MouseEvent& e) {
    mouseHeld_ = false;
    if (dragged_ && dragged_->draggable()) dragged_->draggable()->release(e);
    if (captureMode_) {
        const int left = std::min(captureX_, e.x), top = std::min(captureY_, e.y);
        const int width = std::max(captureX_, e.x) - left, height = std::max(captureY_, e.y) - top;
        char text[160];
        snprintf(text, sizeof text, "<RECT id=\"\" x=\"%i\" y=\"%i\" width=\"%i\" height=\"%i\" />", left, top, width,
                 height);
        if (options_.copyToClipboard) {
            options_.copyToClipboard(text);
        } else {
            ::copyToClipboard(text);
        }
    }
    if (root_) root_->dispatchMouse(e);
}

void VeskEngine::keyPressed(int code) {
    if (code == 2) captureMode_ = true;
    if (code == 28 && root_) root_->returnPressed();
    if (root_) root_->keyPressed(code);
}

// ---- frame -----------------------------------------------------------------------------------

void VeskEngine::addUpdatable(VeskComponent* c) {
    // Showing a screen again must not update its components twice a frame.
    if (std::find(updateList_.begin(), updateList_.end(), c) == updateList_.end()) updateList_.push_back(c);
}

void VeskEngine::stepTransition(float dt, bool& skipRest) {
    if (transitionState_ == 1) {
        elapsed_ += dt;
        if (elapsed_ > 0.75f) {
            fade_ += 5 * dt;
            if (fade_ >= 1) {
                fade_ = 1;
                stopTransitions(root_);
                if (transitionMode_ == 0) {
                    if (to_) {
                        to_->setVisible(true);
                        transitionIn(to_);
                    }
                } else if (transitionMode_ == 1) {
                    pendingScreenId_ = targetId_;
                } else {
                    if (from_) from_->setVisible(false);
                    if (to_) {
                        to_->setVisible(true);
                        transitionIn(to_);
                    }
                }
                transitionState_ = 2;
            }
        }
    } else if (transitionState_ == 2) {
        if (fade_ > 0) fade_ -= 2 * dt;
        if (fade_ <= 0) {
            fade_ = 0;
            transitionState_ = 0;
        }
        skipRest = true;
    }
}

void VeskEngine::update(float seconds) {
    const float dt = std::min(seconds, 0.1f);
    lastFrameTime_ = dt;
    bool skipRest = false;
    stepTransition(dt, skipRest);
    if (skipRest) return;
    if (ObjectPool* p = pools_.get(PoolKind::ScaleAnimate)) p->update(dt);
    if (ObjectPool* p = pools_.get(PoolKind::Particle)) p->update(dt);
    if (!pendingScreenId_.isEmpty()) {
        const String id = pendingScreenId_;
        pendingScreenId_ = String();
        loadScreenAndDependencies(id);
    }
    lua_->callFunction("update", "d", static_cast<double>(dt));
    if (root_) root_->fireEvent(VeskEventUpdate, root_, nullptr);
    if (ObjectPool* p = pools_.get(PoolKind::Controllable)) p->update(dt);
    for (size_t i = 0; i < updateList_.size(); ++i) {
        VeskComponent* c = updateList_[i];
        VeskComponent* screen = c->screenOf();
        if (screen && screen->isVisible()) c->update(dt);
    }
    const float twoPi = 2 * static_cast<float>(M_PI);
    highlightPhase_ += 7 * dt;
    if (highlightPhase_ > twoPi) highlightPhase_ -= twoPi;
    highlightPulse_ = 0.25f + 0.375f * (std::sin(highlightPhase_) + 1);
}

void VeskEngine::paint(Graphics& g, bool withCursor) {
    g.setAlpha(1);
    if (root_) root_->paintTree(g);
    if (captureMode_ && mouseHeld_) {
        const int left = std::min(captureX_, mouseX_), top = std::min(captureY_, mouseY_);
        const int w = std::max(captureX_, mouseX_) - left, h = std::max(captureY_, mouseY_) - top;
        g.setColour(0xFFFF00);
        g.setAlpha(0.2f);
        g.fillRect(static_cast<float>(left), static_cast<float>(top), w, h);
        g.setAlpha(1);
        g.drawRect(static_cast<float>(left), static_cast<float>(top), w, h);
    }
    if (!tooltipKey_.isEmpty()) {
        if (mouseX_ <= 640) {
            tooltip_->setPosition(static_cast<float>(mouseX_ + 30), static_cast<float>(mouseY_));
            tooltip_->setHandle(veskHandleOf("CL"));
        } else {
            tooltip_->setPosition(static_cast<float>(mouseX_ - 30), static_cast<float>(mouseY_));
            tooltip_->setHandle(veskHandleOf("CR"));
        }
        tooltip_->paintTree(g);
    }
    if (dragged_) dragged_->paintTree(g);
    if (withCursor) {
        Image* cursor = mouseHeld_ && cursorDownImage_ ? cursorDownImage_ : cursorImage_;
        if (cursor)
            g.drawImage(cursor, static_cast<float>(mouseX_), static_cast<float>(mouseY_), cursorHandle_, 0xFFFFFF, 1);
    }
    if (showCoordinates_) {
        char text[32];
        snprintf(text, sizeof text, "%i,%i", mouseX_, mouseY_);
        g.setAlpha(1);
        g.setColour(0xFFFF00);
        g.drawText(String(text), 5, 856, AnchorBottom);
        g.setColour(0xFF0000);
        g.drawLine(0, static_cast<float>(mouseY_), static_cast<float>(options_.width), static_cast<float>(mouseY_));
        g.drawLine(static_cast<float>(mouseX_), 0, static_cast<float>(mouseX_), static_cast<float>(options_.height));
    }
    if (transitionState_ != 0) {
        const float w = static_cast<float>(options_.width), h = static_cast<float>(options_.height);
        const float bl[2] = {0, h}, br[2] = {w, h}, tr[2] = {w, 0}, tl[2] = {0, 0};
        g.fillQuad(bl, br, tr, tl, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, nullptr, false, false, fade_);
    }
}

// ---- tooltip -----------------------------------------------------------------------------------

void VeskEngine::setTooltipText(const String& key) {
    tooltip_->setText(veskGameText(key));
    tooltipKey_ = key;
}

void VeskEngine::clearTooltip() { tooltip_->setText(String()); }

void VeskEngine::focusTextInput(VeskComponent* component, int caret) {
    for (VeskObject* object : objectsOfType(VeskTypeTextInput))
        if (auto* input = dynamic_cast<VeskTextInputBitmap*>(object)) input->setFocus(object == component, caret);
}
