#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/InputEvents.h"
#include "core/Array.h"
#include "core/String.h"
#include "vesk/ScenePools.h"
#include "vesk/VeskTypes.h"
#include "vesk/VeskXml.h"

struct EmbeddedScreen;
class Graphics;
class Image;
class LuaVM;
class PoolObject;
class SceneContent;
class VeskComponent;
class VeskObject;
class VeskScreen;
class VeskText;

// Registers the script function library with the host (ScriptLibrary.cpp).
void registerScriptLibrary(LuaVM& lua);

// What the game gives the scene engine: game commands from scripts, the
// drawing of CODEPAINT components, and values by name.
class VeskListener {
public:
    virtual ~VeskListener() = default;
    virtual void action(const String& name, int value) = 0;
    virtual void paint(Graphics& g, int paintId, int value, int x, int y) = 0;
    virtual String textFor(int value) = 0;
    virtual float getEngineValue(const String& name, float value) = 0;
};

// Per-screen settings from the start-up file.
struct ScreenSettings {
    String path;  // a resource prefix
    float rescale = 1;
    float scale = 1;
};

struct VeskEngineOptions {
    String title{"Tarrowind"};
    int width = kVeskDesignWidth;
    int height = kVeskDesignHeight;
    VeskListener* listener = nullptr;
    float defaultCoordinateFactor = 1.0f;
    // Where content comes from; null: content resource manager 0. Not owned.
    SceneContent* content = nullptr;
    // Registers the script function library with the host; null: none.
    std::function<void(LuaVM&)> scriptLibrary = registerScriptLibrary;
    // The particle class of the global particle pool; null: the engine's own.
    const PoolObject* particlePrototype = nullptr;
    // Window title and clipboard; null: the application's.
    std::function<void(const char*)> setWindowTitle;
    std::function<void(const char*)> copyToClipboard;
};

// The single scene engine: the object register, loading of screens and
// scripts, screens and their transitions, input routing, the per-frame update
// and painting. Used by one thread at a time. Its operations are spread over
// VeskEngine.cpp (start-up, register), VeskEngineLoading.cpp,
// VeskEngineScreens.cpp, VeskEngineInput.cpp and VeskEngineFrame.cpp.
class VeskEngine {
public:
    // Screen change states: idle; changing (the old screen's components
    // leave, then the fade to white); fading in (the switch is done, the fade
    // back runs and nothing else is updated).
    enum TransitionState : int { TransitionIdle = 0, TransitionChanging = 1, TransitionFadingIn = 2 };
    // How a screen change reaches its screen: a child of the root is shown in
    // place; a screen found elsewhere or not at all has its level loaded; the
    // root itself is shown and the screen it came from hidden.
    enum TransitionMode : int { ChangeToChild = 0, ChangeByLoading = 1, ChangeToRoot = 2 };

    explicit VeskEngine(const VeskEngineOptions& options);
    ~VeskEngine();
    VeskEngine(const VeskEngine&) = delete;
    VeskEngine& operator=(const VeskEngine&) = delete;

    // The engine alive now, or null.
    static VeskEngine* instance();

    // ---- object register ------------------------------------------------------
    void registerObject(VeskObject* object);
    // The first object registered under id in the map of type; with type 16,
    // the first map from 16 down to 0 that has the id.
    VeskObject* find(const String& id, int type) const;
    // Every object registered under a type, in registration order.
    std::vector<VeskObject*> objectsOfType(int type) const;
    int objectCount() const;

    // ---- loading ----------------------------------------------------------------
    void loadScreenAndDependencies(const String& screenId);
    void loadFiles(const Array<String>& prefixes, const String& screenId);
    void parseVeskXML(const String& path);
    void loadXML(XmlElement* root, int depth);
    void cleanUp(bool all);
    bool reloadAll();
    float coordinateFactor(const String& screenId) const;
    float screenScale(const String& screenId) const;
    const ScreenSettings* screenSettings(const String& screenId) const;
    Image* getImage(const String& name);
    bool isLoadingGlobals() const { return loadingGlobals_; }
    const String& initialScreenId() const { return initialScreenId_; }
    const String& currentScreenId() const { return currentScreenId_; }
    const String& currentPath() const { return currentPath_; }
    const String& defaultFontStyle() const { return defaultFontStyle_; }
    int64_t luaMemoryUsedThisLevel() const { return luaMemoryThisLevel_; }
    Image* cursorImage() const { return cursorImage_; }
    Image* cursorDownImage() const { return cursorDownImage_; }
    int cursorHandle() const { return cursorHandle_; }
    void setCursorImage(Image* image) { cursorImage_ = image; }
    const String& title() const { return options_.title; }
    // Gives the window the engine's title text.
    void applyWindowTitle();

    // ---- screens --------------------------------------------------------------------
    void showScreen(VeskScreen* screen, bool withEnterEvents);
    void changeScreen(const String& toId, const String& fromId = String());
    void runTransition(const String& id);
    void setVisibleById(const String& id, bool visible);
    void setScreenModal(const String& id);
    void clearModalLocks();
    // Places the embedded screens of every registered screen.
    void insertEmbeddedScreens();
    void transitionIn(VeskComponent* c);
    void transitionOut(VeskComponent* c);
    void stopTransitions(VeskComponent* c);
    VeskScreen* root() const { return root_; }
    int transitionState() const { return transitionState_; }
    int transitionMode() const { return transitionMode_; }
    float fade() const { return fade_; }
    const String& pendingScreenId() const { return pendingScreenId_; }

    // ---- input ------------------------------------------------------------------------
    void mouseMoved(const MouseEvent& e);
    void mouseDragged(const MouseEvent& e);
    void mousePressed(const MouseEvent& e);
    void mouseReleased(const MouseEvent& e);
    bool mouseClicked(const MouseEvent&) { return false; }
    void keyPressed(int code);
    int mouseX() const { return mouseX_; }
    int mouseY() const { return mouseY_; }
    bool isMouseHeld() const { return mouseHeld_; }
    VeskComponent* dragged() const { return dragged_; }
    void setDragged(VeskComponent* c) { dragged_ = c; }
    bool isCapturingRectangle() const { return captureMode_; }

    // ---- frame ------------------------------------------------------------------------
    void update(float seconds);
    void paint(Graphics& g, bool withCursor);
    float highlightPulse() const { return highlightPulse_; }
    float lastFrameTime() const { return lastFrameTime_; }
    void addUpdatable(VeskComponent* c);
    int updatableCount() const { return static_cast<int>(updateList_.size()); }

    // ---- tooltip and focus --------------------------------------------------------
    void setTooltipText(const String& key);
    void clearTooltip();
    VeskText* tooltip() const { return tooltip_; }
    const String& tooltipKey() const { return tooltipKey_; }
    // Focus goes to the given text input with the caret position, off every
    // other object registered with the text-input type code.
    void focusTextInput(VeskComponent* component, int caret);

    // ---- debugging --------------------------------------------------------------------
    void setShowIds(bool on) { showIds_ = on; }
    void setShowPolygons(bool on) { showPolygons_ = on; }
    void setShowCoordinates(bool on) { showCoordinates_ = on; }
    bool showsIds() const { return showIds_; }
    bool showsPolygons() const { return showPolygons_; }

    // ---- parts ------------------------------------------------------------------------
    LuaVM& lua() { return *lua_; }
    ScenePools& pools() { return pools_; }
    ObjectPool* pool(PoolKind kind) const { return pools_.get(kind); }
    VeskListener* listener() const { return options_.listener; }
    int width() const { return options_.width; }
    int height() const { return options_.height; }
    // Runs a script text through the host; false when it fails.
    bool runScript(const char* text);

private:
    // Finds the screen an embedding record names and gives it the record's
    // position and scale (relative to the host's scale); null when the name
    // is no component or would embed the host in itself.
    VeskComponent* placeEmbeddedScreen(VeskComponent* host, EmbeddedScreen* record);
    struct RegisterMap {
        std::vector<std::pair<String, std::vector<VeskObject*>>> entries;  // ids in first-registered order
        std::unordered_map<std::string, size_t> index;
        void rebuildIndex();
    };

    void readStartupFile();
    // Forgets every engine pointer to an object about to be deleted.
    void forgetObject(VeskObject* object);
    void stepTransition(float dt, bool& skipRest);

    VeskEngineOptions options_;
    std::unique_ptr<SceneContent> ownContent_;
    SceneContent* content_ = nullptr;
    ScenePools pools_;
    std::unique_ptr<LuaVM> lua_;
    VeskText* tooltip_ = nullptr;
    RegisterMap register_[VeskTypeCount];
    std::vector<std::pair<String, ScreenSettings>> settings_;
    String initialScreenId_, currentScreenId_, currentPath_, defaultFontStyle_;
    std::vector<char*> keptTexts_;
    std::vector<char*> globalTexts_;  // texts of the global folder, kept for ever
    bool loadingGlobals_ = false;
    bool globalsLoaded_ = false;
    int64_t luaMemoryThisLevel_ = 0;
    Image* cursorImage_ = nullptr;
    Image* cursorDownImage_ = nullptr;
    int cursorHandle_ = 5;

    VeskScreen* root_ = nullptr;
    int transitionState_ = TransitionIdle, transitionMode_ = ChangeToChild;
    VeskComponent* from_ = nullptr;
    VeskComponent* to_ = nullptr;
    String targetId_, pendingScreenId_;
    float elapsed_ = 0, fade_ = 0;
    int mouseX_ = 0, mouseY_ = 0;
    bool mouseHeld_ = false;
    VeskComponent* dragged_ = nullptr;
    String tooltipKey_;
    std::vector<VeskComponent*> updateList_;
    float highlightPhase_ = 0, highlightPulse_ = 0.25f;
    bool showIds_ = false, showPolygons_ = false, showCoordinates_ = false, captureMode_ = false;
    int captureX_ = 0, captureY_ = 0;
    float lastFrameTime_ = 0;
};
