#pragma once

#include <span>

struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);
class LuaVM;

// The global functions through which the game's Lua scripts drive the scene
// engine: screens, component geometry and state, images, texts, scale
// animations, the display mode and a few queries. The library keeps no state
// of its own; every function works on VeskEngine::instance() and does nothing
// (its results nil) while there is no engine.
//
// Conventions every function follows:
// - A component argument is an id text looked up in the engine's register;
//   an absent id, an id that names nothing or a component of the wrong type
//   makes the function a no-op whose declared results are nil.
// - "scaled" arguments (true unless given as false) convert design
//   coordinates with the component's coordinate factor: multiplied on the
//   way in, divided on the way out.
// - No function raises a Lua error.

// One name of the library. Names that share a function carry the same
// function. A null function marks a name whose subsystem is not built yet:
// it keeps its place in the order but is not registered.
struct ScriptLibraryEntry {
    const char* name;
    lua_CFunction function;
};

// Every name of the library in registration order, each name once.
std::span<const ScriptLibraryEntry> scriptLibraryEntries();

// Registers every available function of the library with the host, in order.
// Declared in VeskEngine.h as well: the engine calls it once at start-up.
void registerScriptLibrary(LuaVM& lua);
