#pragma once

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "core/String.h"

struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);

// The sound operations behind the script built-ins "playSound", "stopSound"
// and "stopAllSound"; the host starts with the sound module's functions.
// A hook left null makes its built-in do nothing.
struct ScriptSoundHooks {
    void (*playEffect)(int id, bool loop, float volume, float pan) = nullptr;
    void (*scheduleEffect)(int id, float interval, float extra, float volume, float pan) = nullptr;
    void (*playMusic)(int id, bool loop, float volume) = nullptr;
    int (*findSound)(const String& name) = nullptr;
    void (*stopSound)(int id) = nullptr;
    void (*stopAllSounds)() = nullptr;
};

// The single host of the game's Lua scripts: one Lua 5.1 state with every
// standard library open, living as long as the program. Every level's scripts
// load into the same global environment; the state is never reset.
//
// Script errors never reach the player: each is written to the debug log with
// the script's name and the error text, and the host carries on.
//
// Not thread-safe; one thread uses the host at a time.
class LuaVM {
public:
    // Reads a script resource by name as text; an empty text means missing.
    using ScriptReader = std::function<String(const String& name)>;

    // Creates the state and makes this the global host. Scripts are read
    // through reader, by default through content resource manager 0. The
    // sound built-ins drive the sound module unless other hooks are set.
    explicit LuaVM(ScriptReader reader = ScriptReader());
    ~LuaVM();
    LuaVM(const LuaVM&) = delete;
    LuaVM& operator=(const LuaVM&) = delete;

    // The host created last and still alive; null when there is none.
    static LuaVM* instance();

    void setScriptReader(ScriptReader reader);
    void setSoundHooks(const ScriptSoundHooks& hooks) { soundHooks_ = hooks; }
    const ScriptSoundHooks& soundHooks() const { return soundHooks_; }

    // Stores the function in the global table under name, replacing whatever
    // was there.
    void registerFunction(lua_CFunction function, const char* name);
    // Registers "println", "playSound", "stopSound" and "stopAllSound".
    bool registerBuiltins();

    // Runs a script resource. False when the resource is empty or missing,
    // or when the script fails to compile or raises an error.
    bool loadScript(const String& name);
    // Runs a Lua file from disk; false when it cannot be read, compiled or run.
    bool runFile(const String& path);
    // Runs a piece of script text (chunk name "script"); false on an error.
    bool runString(const char* text);

    // Calls the global function name. signature lists argument letters, a
    // '>', then result letters: 'b' bool, 'd' number (passed as double,
    // returned into a float), 'i' int, 's' text (const char*, returned into
    // a const char*). Each result is stored through the next argument, a
    // pointer to its destination.
    //
    // Missing results read as false, 0 or null. When the call fails (no such
    // function, or the function raises an error) the error value stands in
    // for the first result: a text result receives the error message, a
    // boolean reads true, a number 0; further results read as missing.
    //
    // Returned texts stay valid until the next callFunction; copy what you
    // keep. Returns true when the call succeeded. A signature with any other
    // letter is refused (false) without touching the arguments.
    bool callFunction(const char* name, const char* signature, ...);
    // Whether the scripts define a global function of that name; optional
    // hooks are called only then, so that a game without them logs nothing.
    bool hasFunction(const char* name) const;
    bool callFunctionV(const char* name, const char* signature, va_list args);

    // Empties the Lua stack.
    void clearStack();
    // Runs a full garbage collection and returns the bytes the state uses.
    int64_t memoryUsedBytes();

    lua_State* state() const { return L_; }

    // Lua frames named in the traceback of a logged script error.
    static constexpr int kTracebackFrames = 4;

private:
    // lua_pcall of the function and arguments on top of the stack, with the
    // traceback handler; the handler is gone again afterwards.
    int protectedCall(int arguments, int results);
    void logError(const char* scriptName, int status);

    lua_State* L_ = nullptr;
    ScriptReader reader_;
    ScriptSoundHooks soundHooks_;
    int resultAnchorRef_ = 0;  // registry table that keeps returned texts alive
    int tracebackHandlerRef_ = 0;
    std::string lastTraceback_;  // of the last failed protected call
    static constexpr size_t kMaxRememberedErrors = 256;
    std::unordered_map<std::string, int> seenErrors_;  // error line -> times seen
};
