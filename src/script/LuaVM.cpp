#include "script/LuaVM.h"

#include "platform/Log.h"
#include "resources/ResourceManager.h"
#include "script/LoadProfiler.h"
#include "sound/Sound.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace {

LuaVM* currentHost = nullptr;

// Numbers become integers by truncation; values an int cannot hold are
// clamped instead of converted (NaN reads as 0).
int truncateToInt(lua_Number value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<lua_Number>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<lua_Number>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

bool isSignatureLetter(char c) { return c == 'b' || c == 'd' || c == 'i' || c == 's'; }

int panicHandler(lua_State* L) {
    const char* message = lua_tostring(L, -1);
    logError("script", "Lua panic: %s", message ? message : "(error object is not a string)");
    return 0;
}

const ScriptSoundHooks* hooksOfHost() { return currentHost ? &currentHost->soundHooks() : nullptr; }

// println(text): there is no script console, so the text is only read.
int builtinPrintln(lua_State* L) {
    (void)lua_tostring(L, 1);
    return 0;
}

// playSound(name, index, pan, loop, volume, asMusic, delay). The name is not
// used; a negative index does nothing.
int builtinPlaySound(lua_State* L) {
    const int index = truncateToInt(lua_tonumber(L, 2));
    if (index < 0) return 0;
    const float pan = static_cast<float>(lua_tonumber(L, 3));
    const bool loop = lua_toboolean(L, 4) != 0;
    const float volume = static_cast<float>(lua_tonumber(L, 5));
    const bool asMusic = lua_toboolean(L, 6) != 0;
    const float delay = static_cast<float>(lua_tonumber(L, 7));

    const ScriptSoundHooks* hooks = hooksOfHost();
    if (!hooks) return 0;
    if (asMusic) {
        if (hooks->playMusic) hooks->playMusic(index, loop, volume);
    } else if (delay != 0.0f) {
        // Plays after delay seconds, then again after each further delay
        // seconds of silence.
        if (hooks->scheduleEffect) hooks->scheduleEffect(index, delay, 0.0f, volume, pan);
    } else {
        if (hooks->playEffect) hooks->playEffect(index, loop, volume, pan);
    }
    return 0;
}

// stopSound(name): stops the sound registered under name and cancels its
// schedule.
int builtinStopSound(lua_State* L) {
    const ScriptSoundHooks* hooks = hooksOfHost();
    if (!hooks || !hooks->findSound || !hooks->stopSound) return 0;
    size_t length = 0;
    const char* name = lua_tolstring(L, 1, &length);
    const int id = hooks->findSound(name ? String(name, length) : String());
    hooks->stopSound(id);
    return 0;
}

int builtinStopAllSound(lua_State*) {
    const ScriptSoundHooks* hooks = hooksOfHost();
    if (hooks && hooks->stopAllSounds) hooks->stopAllSounds();
    return 0;
}

// The message handler of every protected call: writes a short traceback of
// the Lua frames at the error (innermost first, file:line and function) into
// the host's last traceback, and leaves the error value as it is, since
// callers read it as the call's first result.
int tracebackHandler(lua_State* L) {
    auto* traceback = static_cast<std::string*>(lua_touserdata(L, lua_upvalueindex(1)));
    traceback->clear();
    lua_Debug frame;
    int shown = 0;
    for (int level = 1; shown < LuaVM::kTracebackFrames && lua_getstack(L, level, &frame); ++level) {
        if (!lua_getinfo(L, "Sln", &frame) || frame.currentline <= 0) continue;
        if (!traceback->empty()) *traceback += " < ";
        *traceback += frame.short_src;
        *traceback += ":" + std::to_string(frame.currentline);
        if (frame.name) {
            *traceback += " in ";
            *traceback += frame.name;
        } else if (frame.what && std::strcmp(frame.what, "main") == 0) {
            *traceback += " in main chunk";
        }
        ++shown;
    }
    lua_settop(L, 1);
    return 1;
}

LuaVM::ScriptReader contentReader() {
    return [](const String& name) { return ResourceManager::getInstance(0)->readText(name); };
}

ScriptSoundHooks soundModuleHooks() {
    ScriptSoundHooks hooks;
    hooks.playEffect = playEffect;
    hooks.scheduleEffect = scheduleEffect;
    hooks.playMusic = playMusic;
    hooks.findSound = findSound;
    hooks.stopSound = stopSound;
    hooks.stopAllSounds = stopAllSounds;
    return hooks;
}

}  // namespace

LuaVM::LuaVM(ScriptReader reader)
    : reader_(reader ? std::move(reader) : contentReader()), soundHooks_(soundModuleHooks()) {
    L_ = luaL_newstate();
    lua_atpanic(L_, panicHandler);
    luaL_openlibs(L_);
    lua_newtable(L_);
    resultAnchorRef_ = luaL_ref(L_, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L_, &lastTraceback_);
    lua_pushcclosure(L_, tracebackHandler, 1);
    tracebackHandlerRef_ = luaL_ref(L_, LUA_REGISTRYINDEX);
    currentHost = this;
}

LuaVM::~LuaVM() {
    if (currentHost == this) currentHost = nullptr;
    lua_close(L_);
}

LuaVM* LuaVM::instance() { return currentHost; }

void LuaVM::setScriptReader(ScriptReader reader) { reader_ = std::move(reader); }

void LuaVM::registerFunction(lua_CFunction function, const char* name) {
    lua_pushcclosure(L_, function, 0);
    lua_setglobal(L_, name);
}

bool LuaVM::registerBuiltins() {
    registerFunction(builtinPrintln, "println");
    registerFunction(builtinPlaySound, "playSound");
    registerFunction(builtinStopSound, "stopSound");
    registerFunction(builtinStopAllSound, "stopAllSound");
    return true;
}

int LuaVM::protectedCall(int arguments, int results) {
    // The handler goes below the function and its arguments.
    const int handler = lua_gettop(L_) - arguments;
    lua_rawgeti(L_, LUA_REGISTRYINDEX, tracebackHandlerRef_);
    lua_insert(L_, handler);
    lastTraceback_.clear();
    const int status = lua_pcall(L_, arguments, results, handler);
    lua_remove(L_, handler);
    return status;
}

void LuaVM::logError(const char* scriptName, int status) {
    const char* message = lua_tostring(L_, -1);
    const char* kind = status == LUA_ERRSYNTAX ? "syntax error"
                       : status == LUA_ERRMEM  ? "out of memory"
                       : status == LUA_ERRFILE ? "cannot read file"
                                               : "error";
    std::string line = std::string("Script ") + kind + " in " + scriptName + ": " +
                       (message ? message : "(error object is not a string)");
    // Where it happened, when the error came from running Lua code (a
    // syntax error names its line in the message already).
    if (status == LUA_ERRRUN && !lastTraceback_.empty()) line += " [at " + lastTraceback_ + "]";
    lastTraceback_.clear();
    // A failing per-frame call would repeat the same line every frame: each
    // distinct line is logged the first time, then again with its count when
    // it has been seen 10, 100, 1000, ... times.
    if (seenErrors_.size() >= kMaxRememberedErrors) seenErrors_.clear();
    int& seen = seenErrors_[line];
    if (seen < INT_MAX) ++seen;
    const int count = seen;
    if (count == 1) {
        logWarning("script", "%s", line.c_str());
        return;
    }
    for (int step = 10; step > 0 && step <= count; step = step <= INT_MAX / 10 ? step * 10 : 0) {
        if (count == step) {
            logWarning("script", "%s (seen %d times)", line.c_str(), count);
            return;
        }
    }
}

bool LuaVM::loadScript(const String& name) {
    ProfileScope scope("LuaVM::loadScript");
    const String text = reader_ ? reader_(name) : String();
    if (text.isEmpty()) return false;

    const int top = lua_gettop(L_);
    // The chunk ends at the first zero byte, as for any C string of source.
    const std::string chunkName = "@" + name.str();
    int status = luaL_loadbuffer(L_, text.c_str(), std::strlen(text.c_str()), chunkName.c_str());
    if (status == 0) status = protectedCall(0, LUA_MULTRET);
    if (status != 0) logError(name.c_str(), status);
    // Whatever the chunk returned is of no use to anyone.
    lua_settop(L_, top);
    return status == 0;
}

bool LuaVM::runFile(const String& path) {
    const int top = lua_gettop(L_);
    int status = luaL_loadfile(L_, path.c_str());
    if (status == 0) status = protectedCall(0, LUA_MULTRET);
    if (status != 0) logError(path.c_str(), status);
    lua_settop(L_, top);
    return status == 0;
}

bool LuaVM::runString(const char* text) {
    if (!text) return false;
    const int top = lua_gettop(L_);
    int status = luaL_loadbuffer(L_, text, std::strlen(text), "script");
    if (status == 0) status = protectedCall(0, 0);
    if (status != 0) logError(text, status);
    lua_settop(L_, top);
    return status == 0;
}

bool LuaVM::hasFunction(const char* name) const {
    if (!L_ || !name) return false;
    lua_getglobal(L_, name);
    const bool defined = lua_isfunction(L_, -1);
    lua_pop(L_, 1);
    return defined;
}

bool LuaVM::callFunction(const char* name, const char* signature, ...) {
    va_list args;
    va_start(args, signature);
    const bool ok = callFunctionV(name, signature, args);
    va_end(args);
    return ok;
}

bool LuaVM::callFunctionV(const char* name, const char* signature, va_list args) {
    if (!name || !signature) return false;

    // Check the whole signature before touching any argument: reading a
    // variadic argument as the wrong type is undefined.
    int argumentCount = 0;
    int resultCount = 0;
    const char* results = nullptr;
    for (const char* p = signature; *p; ++p) {
        if (*p == '>' && !results) {
            results = p + 1;
            continue;
        }
        if (!isSignatureLetter(*p)) {
            logWarning("script", "Script call %s refused: bad signature \"%s\"", name, signature);
            return false;
        }
        ++(results ? resultCount : argumentCount);
    }
    if (!results) results = "";

    const int top = lua_gettop(L_);
    if (!lua_checkstack(L_, argumentCount + resultCount + 4)) {
        logWarning("script", "Script call %s refused: Lua stack exhausted", name);
        return false;
    }

    lua_getglobal(L_, name);
    for (int i = 0; i < argumentCount; ++i) {
        switch (signature[i]) {
        case 'b': lua_pushboolean(L_, va_arg(args, int)); break;
        case 'd': lua_pushnumber(L_, va_arg(args, double)); break;
        case 'i': lua_pushinteger(L_, va_arg(args, int)); break;
        case 's': {
            const char* text = va_arg(args, const char*);
            if (text)
                lua_pushstring(L_, text);
            else
                lua_pushnil(L_);
            break;
        }
        }
    }

    const int status = protectedCall(argumentCount, resultCount);
    if (status != 0) {
        logError(name, status);
        // The error value is the only thing the failed call left; the
        // results after the first read as missing.
        for (int i = 1; i < resultCount; ++i) lua_pushnil(L_);
        if (resultCount == 0) lua_pop(L_, 1);
    }

    // Keep returned texts referenced until the next call, so the pointers
    // handed out survive a garbage collection in between.
    lua_rawgeti(L_, LUA_REGISTRYINDEX, resultAnchorRef_);
    const int anchors = lua_gettop(L_);
    for (int i = 0; i < resultCount; ++i) {
        const int index = anchors - resultCount + i;
        switch (results[i]) {
        case 'b': {
            bool* out = va_arg(args, bool*);
            if (out) *out = lua_toboolean(L_, index) != 0;
            break;
        }
        case 'd': {
            float* out = va_arg(args, float*);
            if (out) *out = static_cast<float>(lua_tonumber(L_, index));
            break;
        }
        case 'i': {
            int* out = va_arg(args, int*);
            if (out) *out = truncateToInt(lua_tonumber(L_, index));
            break;
        }
        case 's': {
            const char** out = va_arg(args, const char**);
            const char* text = lua_tostring(L_, index);
            if (text)
                lua_pushvalue(L_, index);
            else
                lua_pushnil(L_);
            lua_rawseti(L_, anchors, i + 1);
            if (out) *out = text;
            break;
        }
        }
    }
    lua_settop(L_, top);
    return status == 0;
}

void LuaVM::clearStack() { lua_settop(L_, 0); }

int64_t LuaVM::memoryUsedBytes() {
    lua_gc(L_, LUA_GCCOLLECT, 0);
    const int64_t kilobytes = lua_gc(L_, LUA_GCCOUNT, 0);
    const int64_t remainder = lua_gc(L_, LUA_GCCOUNTB, 0);
    return kilobytes * 1024 + remainder;
}
