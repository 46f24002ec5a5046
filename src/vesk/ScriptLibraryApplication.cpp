// The script library: the application, queries and the display mode.

#include <cmath>
#include <cstdlib>

#include "app/Platform.h"
#include "script/LuaVM.h"
#include "sound/Sound.h"
#include "vesk/ScriptLibrarySupport.h"
#include "vesk/VeskEngine.h"
#include "vesk/VeskScreen.h"

namespace scriptlib {

// ---- application and queries ------------------------------------------------------------------

int closeApplication(lua_State*) {
    quitApplication();
    // The quit message is never read: the game ends here, as the quit
    // command does.
    std::_Exit(1);
}

// Answers 1 without consulting the engine, so a script can multiply by it even while there is no
// engine.
int getVeskTimeMultiplier(lua_State* L) { return number(L, 1); }

// Takes any arguments and returns no results, so a script that uses the call as a value gets nil.
int noEffect(lua_State*) { return 0; }

// Passes a named action to the engine's listener. The value is -1 when argument 2 is missing or
// not numeric; lua_isnumber also accepts a numeric string, so "3" counts as a number here.
int veskAction(lua_State* L) {
    VeskEngine* e = engine();
    if (!e || !e->listener()) return 0;
    const String name = textArg(L, 1).value_or(String());
    const int value = lua_isnumber(L, 2) ? intArg(L, 2) : -1;
    e->listener()->action(name, value);
    return 0;
}

// Unlike veskAction, only a missing or nil argument 2 becomes -1; anything else goes through
// floatArg. The result is nil when there is no listener.
int getEngineValue(lua_State* L) {
    VeskEngine* e = engine();
    if (!e || !e->listener()) return nils(L, 1);
    const String name = textArg(L, 1).value_or(String());
    const float value = lua_isnoneornil(L, 2) ? -1.0f : floatArg(L, 2);
    return number(L, e->listener()->getEngineValue(name, value));
}

int getCursorX(lua_State* L) {
    VeskEngine* e = engine();
    return e ? number(L, e->mouseX()) : nils(L, 1);
}

int getCursorY(lua_State* L) {
    VeskEngine* e = engine();
    return e ? number(L, e->mouseY()) : nils(L, 1);
}

// Without a name the present cursor stays as it is.
int setCursorImageSrc(lua_State* L) {
    VeskEngine* e = engine();
    std::optional<String> name = textArg(L, 1);
    if (e && name) e->setCursorImage(e->getImage(*name));
    return 0;
}

int playLastMusicFunction(lua_State*) {
    playLastMusic();
    return 0;
}

// The arguments are x1, y1, x2, y2, read as whole numbers. The first operand is widened to double
// before subtracting, so distant points cannot overflow an int. From (0, 0) to (3, 4) gives 5.
int getDistance(lua_State* L) {
    const double dx = static_cast<double>(intArg(L, 1)) - intArg(L, 3);
    const double dy = static_cast<double>(intArg(L, 2)) - intArg(L, 4);
    return number(L, std::sqrt(dx * dx + dy * dy));
}

int isPCVersion(lua_State* L) { return boolean(L, true); }
int isDSVersion(lua_State* L) { return boolean(L, false); }

// With an engine but no root screen the answer is the neutral factor 1, so scripts can still
// multiply and divide by it.
int getRescale(lua_State* L) {
    VeskEngine* e = engine();
    if (!e) return nils(L, 1);
    return number(L, e->root() ? e->root()->screenCoordinateFactor() : 1.0);
}

int zeroBytes(lua_State* L) { return number(L, 0); }

int getLuaMemoryBytesUsedThisLevel(lua_State* L) {
    VeskEngine* e = engine();
    return e ? number(L, static_cast<double>(e->luaMemoryUsedThisLevel())) : nils(L, 1);
}

int getDt(lua_State* L) {
    VeskEngine* e = engine();
    return e ? number(L, e->lastFrameTime()) : nils(L, 1);
}

int getVeskVersion(lua_State* L) {
    lua_pushstring(L, "2.0.12");
    return 1;
}

// Any text the script passes is ignored; the engine applies its own title.
int setTitleText(lua_State*) {
    if (VeskEngine* e = engine()) e->applyWindowTitle();
    return 0;
}

// ---- display ------------------------------------------------------------------------------------------

int setScreenResolution(lua_State* L) {
    const int w = intArg(L, 1), h = intArg(L, 2);
    // Must come before the casts: a width of -1 would turn into a huge unsigned value.
    if (w <= 0 || h <= 0) return 0;
    const auto width = static_cast<unsigned>(w), height = static_cast<unsigned>(h);
    // An unsupported size is dropped silently, and the script gets no result that tells it so.
    if (supportsDisplayMode(width, height)) requestDisplaySize(width, height);
    return 0;
}

int setScreenFullscreen(lua_State*) {
    setFullscreenMode();
    return 0;
}

int setScreenWindowed(lua_State*) {
    setWindowedMode();
    return 0;
}

// The current mode is asked of the platform on each call, so no flag here can fall out of step
// with it.
int toggleFullscreen(lua_State*) {
    if (isFullscreen()) {
        setWindowedMode();
    } else {
        setFullscreenMode();
    }
    return 0;
}

}  // namespace scriptlib
