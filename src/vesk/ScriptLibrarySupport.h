#pragma once

// What the function groups of the script library share: reading arguments,
// writing results, and the functions of every group, which the ordered name
// table of ScriptLibrary.cpp registers. Internal to the library.

#include <algorithm>
#include <cstdint>
#include <optional>

#include "core/String.h"
#include "vesk/ScriptLibrary.h"
#include "vesk/VeskComponent.h"
#include "vesk/VeskEngine.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace scriptlib {

// ---- reading arguments -------------------------------------------------------------------

inline VeskEngine* engine() { return VeskEngine::instance(); }

// A text argument; nothing for values that are neither text nor number.
inline std::optional<String> textArg(lua_State* L, int index) {
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    if (!text) return std::nullopt;
    return String(text);
}

inline double numberArg(lua_State* L, int index) { return lua_tonumber(L, index); }
inline float floatArg(lua_State* L, int index) { return static_cast<float>(lua_tonumber(L, index)); }
inline int intArg(lua_State* L, int index) { return veskTrunc(lua_tonumber(L, index)); }
inline bool boolArg(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }

// "scaled": true unless the argument is the boolean false.
inline bool scaledArg(lua_State* L, int index) { return !lua_isboolean(L, index) || lua_toboolean(L, index) != 0; }

// A colour number as 32 bits: values above the int range (0xFFxxxxxx) keep
// their low bits instead of being clamped; the top byte is forced later.
inline uint32_t colourArg(lua_State* L, int index) {
    const double v = lua_tonumber(L, index);
    if (!(v == v)) return 0;
    const double clamped = std::clamp(v, -4294967296.0, 4294967296.0);
    return static_cast<uint32_t>(static_cast<int64_t>(clamped));
}

// The object the id argument names in the register of that type (any type
// for VeskTypeUnknown); null when the id is absent or names nothing.
inline VeskObject* objectArg(lua_State* L, int index, int type) {
    VeskEngine* e = engine();
    if (!e) return nullptr;
    std::optional<String> id = textArg(L, index);
    if (!id) return nullptr;
    return e->find(*id, type);
}

// The component the id argument names; null when it names nothing that has
// a place on screen.
inline VeskComponent* componentArg(lua_State* L, int index, int type = VeskTypeUnknown) {
    VeskObject* object = objectArg(L, index, type);
    if (!object || !veskIsComponentType(object->type())) return nullptr;
    return static_cast<VeskComponent*>(object);
}

// The coordinate factor a "scaled" argument asks for. A factor of 0 from
// content would turn every returned position into infinity; it reads as 1.
inline float factorFor(VeskComponent* c, bool scaled) {
    if (!scaled) return 1;
    const float f = c->coordinateFactor();
    return f != 0 ? f : 1.0f;
}

// ---- writing results -----------------------------------------------------------------------

inline int nils(lua_State* L, int count) {
    for (int i = 0; i < count; ++i) lua_pushnil(L);
    return count;
}
inline int number(lua_State* L, double v) {
    lua_pushnumber(L, v);
    return 1;
}
inline int numbers(lua_State* L, double a, double b) {
    lua_pushnumber(L, a);
    lua_pushnumber(L, b);
    return 2;
}
inline int boolean(lua_State* L, bool b) {
    lua_pushboolean(L, b ? 1 : 0);
    return 1;
}
inline int text(lua_State* L, const String& s) {
    lua_pushlstring(L, s.c_str(), s.length());
    return 1;
}

// ---- the functions, by group -----------------------------------------------------------------

// The application, queries and the display mode (ScriptLibraryApplication.cpp).

int closeApplication(lua_State* L);
int getVeskTimeMultiplier(lua_State* L);
int noEffect(lua_State* L);
int veskAction(lua_State* L);
int getEngineValue(lua_State* L);
int getCursorX(lua_State* L);
int getCursorY(lua_State* L);
int setCursorImageSrc(lua_State* L);
int playLastMusicFunction(lua_State* L);
int getDistance(lua_State* L);
int isPCVersion(lua_State* L);
int isDSVersion(lua_State* L);
int getRescale(lua_State* L);
int zeroBytes(lua_State* L);
int getLuaMemoryBytesUsedThisLevel(lua_State* L);
int getDt(lua_State* L);
int getVeskVersion(lua_State* L);
int setTitleText(lua_State* L);
int setScreenResolution(lua_State* L);
int setScreenFullscreen(lua_State* L);
int setScreenWindowed(lua_State* L);
int toggleFullscreen(lua_State* L);

// Screens, and the geometry and state of components (ScriptLibraryComponents.cpp).

int runTransition(lua_State* L);
int transitionInScreen(lua_State* L);
int getCurrentScreenId(lua_State* L);
int setScreenModal(lua_State* L);
int clearModalLocks(lua_State* L);
int setTooltipText(lua_State* L);
int getComponentPosition(lua_State* L);
int setComponentPosition(lua_State* L);
int getComponentRealPosition(lua_State* L);
int getComponentScale(lua_State* L);
int setComponentScale(lua_State* L);
int getComponentDimensions(lua_State* L);
int setComponentDimensions(lua_State* L);
int isComponentVisible(lua_State* L);
int setComponentVisible(lua_State* L);
int getComponentAlpha(lua_State* L);
int setComponentAlpha(lua_State* L);
int getComponentRotation(lua_State* L);
int setComponentRotation(lua_State* L);
int setComponentColour(lua_State* L);
int bringComponentToFront(lua_State* L);
int setComponentParent(lua_State* L);
int getComponentChildId(lua_State* L);
int getComponentParentId(lua_State* L);
int doesComponentExist(lua_State* L);
int isPointInsideComponent(lua_State* L);
int setAllComponentsEnabled(lua_State* L);
int setComponentEnabled(lua_State* L);
int setAllComponentsHighlighted(lua_State* L);
int setComponentHighlighted(lua_State* L);
int setComponentDraggable(lua_State* L);
int isComponentDraggable(lua_State* L);
int setComponentToConsumeEvents(lua_State* L);

// Drop targets and what they hold (ScriptLibraryDropTargets.cpp).

int removeComponentFromDropTarget(lua_State* L);
int isDropTargetOccupied(lua_State* L);
int isGridDropTargetFullyOccupied(lua_State* L);
int areAllDropTargetsOnScreenOccupied(lua_State* L);
int getComponentIdOfDropTargetContents(lua_State* L);
int getComponentIdFromDropTargetGrid(lua_State* L);
int getGridCoordsForComponentInDropTarget(lua_State* L);
int getRealCoordsOfDropTargetGridCell(lua_State* L);
int setDropTargetComponent(lua_State* L);
int setGridDropTargetComponent(lua_State* L);

// Images, movies and texts (ScriptLibraryMedia.cpp).

int setImageSrc(lua_State* L);
int getImageSrc(lua_State* L);
int setImageFlipped(lua_State* L);
int playMovie(lua_State* L);
int resetMovie(lua_State* L);
int playMovieFrameSet(lua_State* L);
int getMovieFrameSetId(lua_State* L);
int setFrameSetInterval(lua_State* L);
int setTextColour(lua_State* L);
int setText(lua_State* L);
int findSoundByName(lua_State* L);
int setSoundVolumes(lua_State* L);
int getText(lua_State* L);
int setTextAppearSpeed(lua_State* L);
int setFocusToTextInput(lua_State* L);
int haveAllLinesBeenPainted(lua_State* L);
int nextTextPage(lua_State* L);

// Behaviours, scale animations and emitters (ScriptLibraryMotion.cpp).

int createTargetMotionBehaviour(lua_State* L);
int clearBehavioursFromControllable(lua_State* L);
int isBeingControlled(lua_State* L);
int attachBehaviourToControllable(lua_State* L);
int wobbleComponent(lua_State* L);
int scaleInComponent(lua_State* L);
int scaleOutComponent(lua_State* L);
int finishScaleAnimateComponent(lua_State* L);
int startEmitter(lua_State* L);
int stopEmitter(lua_State* L);
int requestParticles(lua_State* L);
int setEmitterBehaviour(lua_State* L);

}  // namespace scriptlib
