/*
 * Compiles a piece of Lua text to find syntax errors, and lists the global functions it defines
 * and calls. readLua() makes two independent passes: the Lua compiler supplies the error and its
 * line, then tokenize() yields a flat token list in which short patterns are matched. The second
 * pass also runs on text that does not compile, so its facts are still gathered. No scopes are
 * tracked, so a call through a local variable is listed like a call of a global. Both passes
 * number lines from firstLine, which suits a script embedded in a larger file.
 */
#include "LuaSource.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

// The line is the one where the token starts, even when a long string spans several. Escapes in
// quoted strings stay as written.
struct Token {
    enum Kind { Name, Symbol, String, Number, End } kind = End;
    std::string text;
    int line = 0;
};

// The closing of a long bracket opened at text[i] ('[' '='* '['), or npos.
size_t longBracketEnd(const std::string& text, size_t i, size_t& openLength) {
    // For "[==[x]==]" with i = 0, j stops at 3, the closing is "]==]", openLength is 4 and the
    // result is 9, just past the closing. An unclosed bracket runs to the end of the text.
    size_t j = i + 1;
    while (j < text.size() && text[j] == '=') ++j;
    if (j >= text.size() || text[j] != '[') return std::string::npos;
    const std::string close = "]" + std::string(j - i - 1, '=') + "]";
    openLength = j - i + 1;
    const size_t end = text.find(close, j + 1);
    return end == std::string::npos ? text.size() : end + close.size();
}

// Drops white space and comments, so neighbouring tokens can be compared directly. The list always
// closes with an End token and is therefore never empty.
std::vector<Token> tokenize(const std::string& text, int firstLine) {
    std::vector<Token> tokens;
    int line = firstLine;
    size_t i = 0;
    // Blocks are jumped over in one step, so their newlines have to be counted separately or later
    // tokens would get too low a line.
    auto countLines = [&](size_t from, size_t to) {
        for (size_t k = from; k < to && k < text.size(); ++k)
            if (text[k] == '\n') ++line;
    };
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '-' && i + 1 < text.size() && text[i + 1] == '-') {
            // A comment opening with a long bracket runs to its closing, others to the end of the
            // line. The newline after a short comment is left in place for the main loop to count.
            size_t openLength = 0;
            size_t end =
                i + 2 < text.size() && text[i + 2] == '[' ? longBracketEnd(text, i + 2, openLength) : std::string::npos;
            if (end == std::string::npos) {
                end = text.find('\n', i);
                if (end == std::string::npos) end = text.size();
            }
            countLines(i, end);
            i = end;
        } else if (c == '[' && i + 1 < text.size() && (text[i + 1] == '[' || text[i + 1] == '=')) {
            size_t openLength = 0;
            const size_t end = longBracketEnd(text, i, openLength);
            // A '[' followed by '=' signs but no second '[' opens no string, so it becomes a plain
            // symbol and scanning goes on behind it.
            if (end == std::string::npos) {
                tokens.push_back({Token::Symbol, "[", line});
                ++i;
                continue;
            }
            tokens.push_back({Token::String, text.substr(i, end - i), line});
            countLines(i, end);
            i = end;
        } else if (c == '"' || c == '\'') {
            // A backslash steps over the next character too, so an escaped quote does not end the
            // string. That step can carry j past the end of the text, hence the std::min calls
            // below.
            size_t j = i + 1;
            while (j < text.size() && text[j] != c && text[j] != '\n') j += text[j] == '\\' ? 2 : 1;
            tokens.push_back({Token::String, text.substr(i + 1, std::min(j, text.size()) - i - 1), line});
            i = std::min(j + 1, text.size());
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t j = i;
            while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_')) ++j;
            tokens.push_back({Token::Name, text.substr(i, j - i), line});
            i = j;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            // Letters are taken along with the digits so that 0x1F or 1e5 stays one token and its
            // letters do not turn up as a name.
            size_t j = i;
            while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '.')) ++j;
            tokens.push_back({Token::Number, text.substr(i, j - i), line});
            i = j;
        } else if (c == '.' && i + 1 < text.size() && text[i + 1] == '.') {
            // ".." (joining texts) and "..." are operators of their own: a
            // name after them is not a field.
            const size_t length = i + 2 < text.size() && text[i + 2] == '.' ? 3 : 2;
            tokens.push_back({Token::Symbol, text.substr(i, length), line});
            i += length;
        } else {
            // Operators of two characters come out as two symbols, so "==" is '=' twice; the
            // search for assignments in readLua() has to allow for that.
            tokens.push_back({Token::Symbol, std::string(1, c), line});
            ++i;
        }
    }
    tokens.push_back({Token::End, "", line});
    return tokens;
}

// The kind is compared as well as the text, so a string holding "function" or "(" is not mistaken
// for code.
bool isSymbol(const Token& t, const char* s) { return t.kind == Token::Symbol && t.text == s; }
bool isName(const Token& t, const char* s) { return t.kind == Token::Name && t.text == s; }

}  // namespace

// Keywords are listed beside the library names because "if (x)" or "return {}" has the same token
// pattern as a call. The comparison is case-sensitive.
bool isLuaStandardName(const std::string& name) {
    static const char* const names[] = {"and",
                                        "break",
                                        "do",
                                        "else",
                                        "elseif",
                                        "end",
                                        "false",
                                        "for",
                                        "function",
                                        "if",
                                        "in",
                                        "local",
                                        "nil",
                                        "not",
                                        "or",
                                        "repeat",
                                        "return",
                                        "then",
                                        "true",
                                        "until",
                                        "while",
                                        "assert",
                                        "collectgarbage",
                                        "dofile",
                                        "error",
                                        "getfenv",
                                        "getmetatable",
                                        "ipairs",
                                        "load",
                                        "loadfile",
                                        "loadstring",
                                        "module",
                                        "next",
                                        "pairs",
                                        "pcall",
                                        "print",
                                        "rawequal",
                                        "rawget",
                                        "rawset",
                                        "require",
                                        "select",
                                        "setfenv",
                                        "setmetatable",
                                        "tonumber",
                                        "tostring",
                                        "type",
                                        "unpack",
                                        "xpcall",
                                        "coroutine",
                                        "debug",
                                        "io",
                                        "math",
                                        "os",
                                        "package",
                                        "string",
                                        "table",
                                        "_G",
                                        "_VERSION",
                                        "gcinfo",
                                        "newproxy"};
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

LuaFacts readLua(const std::string& text, const std::string& chunkName, int firstLine) {
    LuaFacts facts;
    // Compiling never runs the text. Blank lines in front keep the
    // compiler's line numbers those of the file.
    const std::string padded = std::string(static_cast<size_t>(firstLine > 1 ? firstLine - 1 : 0), '\n') + text;
    // No libraries are opened, as compiling needs none. When no state can be created the syntax
    // check is skipped and only the token pass contributes.
    lua_State* L = luaL_newstate();
    if (L) {
        // The leading '=' makes Lua show the chunk name as given in its messages, which the prefix
        // test below relies on.
        const std::string chunk = "=" + chunkName;
        if (luaL_loadbuffer(L, padded.data(), padded.size(), chunk.c_str()) != 0) {
            facts.compiles = false;
            const char* message = lua_tostring(L, -1);
            // Copies the message, whose memory belongs to the Lua state and is gone after
            // lua_close().
            std::string m = message ? message : "does not compile";
            // "<chunk>:<line>: <text>"
            const std::string prefix = chunkName + ":";
            // With the chunk name "a.lua", the message "a.lua:12: unexpected symbol" gives
            // errorLine 12 and the text "unexpected symbol". If the prefix does not match, for
            // instance because Lua shortened a long name, the whole message is kept and no line is
            // set.
            if (m.compare(0, prefix.size(), prefix) == 0) {
                char* end = nullptr;
                const long line = std::strtol(m.c_str() + prefix.size(), &end, 10);
                if (end && *end == ':') {
                    facts.errorLine = static_cast<int>(line);
                    // The end pointer lies inside m itself, so the rest is built as a new string
                    // before m is replaced.
                    m = std::string(end + 1);
                    if (!m.empty() && m[0] == ' ') m.erase(0, 1);
                }
            }
            facts.error = m;
        }
        lua_close(L);
    }

    const std::vector<Token> t = tokenize(text, firstLine);
    // Stopping one short of the End token means t[i + 1] always exists; patterns that look further
    // ahead test the size themselves.
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        // A name after '.' or ':' is a field or method of some table, so it counts neither as a
        // global definition nor as a global call.
        const bool afterDot = i > 0 && (isSymbol(t[i - 1], ".") || isSymbol(t[i - 1], ":"));
        const bool afterLocal = i > 0 && isName(t[i - 1], "local");
        if (isName(t[i], "function") && t[i + 1].kind == Token::Name) {
            // function a.b:c() defines a field, not a global.
            const bool local = afterLocal;
            const bool field = i + 2 < t.size() && (isSymbol(t[i + 2], ".") || isSymbol(t[i + 2], ":"));
            if (!local && !field) facts.functions.insert(t[i + 1].text);
            // Without this step, "function f(x)" would also be recorded as a call of f, because
            // the name is followed by '('.
            ++i;  // the name after "function" is not a call
            continue;
        }
        if (t[i].kind != Token::Name || afterDot || afterLocal) continue;
        // The form "f = function" defines a global too. It cannot also pass the call test below,
        // since the token after the name is '='.
        if (i + 2 < t.size() && isSymbol(t[i + 1], "=") && !isSymbol(t[i + 2], "=") && isName(t[i + 2], "function"))
            facts.functions.insert(t[i].text);
        // Lua allows a call without parentheses when the only argument is a table or a string, as
        // in f{...} or f"text".
        if (isSymbol(t[i + 1], "(") || isSymbol(t[i + 1], "{") || t[i + 1].kind == Token::String) {
            if (isLuaStandardName(t[i].text)) continue;
            LuaCall call{t[i].text, t[i].line, {}, false};
            // name("text", ...) or name("text"): the literal is kept.
            if (isSymbol(t[i + 1], "(") && i + 3 < t.size() && t[i + 2].kind == Token::String &&
                (isSymbol(t[i + 3], ",") || isSymbol(t[i + 3], ")"))) {
                // The token after the literal must be ',' or ')', so in f("a" .. x) the text is
                // not kept, being just a part of the argument. The forms without parentheses leave
                // hasFirstText false.
                call.firstText = t[i + 2].text;
                call.hasFirstText = true;
            }
            // Repeated calls are all kept, in source order, so each can be reported at its own
            // line, whereas a function defined twice is one entry in the set.
            facts.calls.push_back(call);
        }
    }
    return facts;
}
