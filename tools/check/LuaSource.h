#pragma once

#include <set>
#include <string>
#include <vector>

// What the checker needs to know of a piece of Lua: whether it compiles,
// which global functions it defines and which global names it calls.
struct LuaCall {
    std::string name;
    int line = 0;
    std::string firstText;  // the first argument when it is a string literal
    bool hasFirstText = false;
};

struct LuaFacts {
    bool compiles = true;
    int errorLine = 0;
    std::string error;                // the compiler's message without the chunk name and line
    std::set<std::string> functions;  // global functions defined (function f() or f = function)
    std::vector<LuaCall> calls;       // plain global calls name(...), name"..." or name{...}
};

// Compiles text (without running it) and scans its tokens. firstLine is the
// line of the text's first line in its file.
LuaFacts readLua(const std::string& text, const std::string& chunkName, int firstLine = 1);

// Names every Lua 5.1 state has: keywords and the standard library globals.
bool isLuaStandardName(const std::string& name);
