/*
 * Exercises the Lua host from C++: calls with typed signatures, scripts from resources, strings
 * and files, error logging, memory figures and the built-in sound functions. The fixture feeds the
 * host from a map of script texts and collects its log lines, so a test sets up resources, runs
 * something and then reads globals, results or the log. Results come back through pointers named
 * by the signature after '>'. Many tests end by checking that the Lua stack is empty, because a
 * value left behind by one call would pile up over the frames of a game.
 */
#include "platform/Log.h"
#include "script/LoadProfiler.h"
#include "script/LuaVM.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// A host over an in-memory set of script resources, with the debug log
// captured instead of printed.
class LuaVMTest : public ::testing::Test {
protected:
    // The sink is set before the host is made, so lines logged during its construction are
    // captured too. The reader counts each request, found or not, and answers an unknown name with
    // an empty String, which makes a missing script and an empty one look the same to the host.
    void SetUp() override {
        setLogEchoToStderr(false);
        setLogSink([this](const std::string& line) { log.push_back(line); });
        vm = std::make_unique<LuaVM>([this](const String& name) {
            ++reads[name.str()];
            auto it = resources.find(name.str());
            return it == resources.end() ? String() : String(it->second);
        });
    }
    // The host goes first, while the sink is still in place, so that anything it logs while
    // closing lands in the captured log and not on stderr.
    void TearDown() override {
        vm.reset();
        setLogSink(nullptr);
        setLogEchoToStderr(true);
    }

    // A fatal assertion leaves only this helper: the calling test goes on after a failed script.
    void run(const char* text) { ASSERT_TRUE(vm->runString(text)) << text; }

    // Reads a global as text. lua_tostring converts numbers but not booleans, so those are
    // replaced by a word first; nil, tables and functions all read as "<nil>". The text is copied
    // before the stack is emptied, because Lua may free the string once nothing refers to it.
    // Emptying the whole stack means this must not be called from inside a library function.
    std::string globalText(const char* name) {
        lua_State* L = vm->state();
        lua_getglobal(L, name);
        if (lua_isboolean(L, -1)) lua_pushstring(L, lua_toboolean(L, -1) ? "true" : "false");
        const char* text = lua_tostring(L, -1);
        std::string result = text ? text : "<nil>";
        lua_settop(L, 0);
        return result;
    }

    // Both parts must occur in the same line. The default empty second part is found in every
    // line, so one argument searches for that text alone.
    bool logContains(const std::string& a, const std::string& b = "") const {
        for (const auto& line : log)
            if (line.find(a) != std::string::npos && line.find(b) != std::string::npos) return true;
        return false;
    }

    std::map<std::string, std::string> resources;
    // Requests per script name, including names that have no resource.
    std::map<std::string, int> reads;
    std::vector<std::string> log;
    std::unique_ptr<LuaVM> vm;
};

TEST_F(LuaVMTest, StandardLibrariesAreOpenAndHostIsGlobal) {
    EXPECT_EQ(LuaVM::instance(), vm.get());
    run("libs = type(string.format) .. type(table.insert) .. type(math.floor) .. type(io.open) "
        ".. type(os.time) .. type(debug.getinfo) .. type(require)");
    // The seven type names are joined without separators, so a function that is absent shows up as
    // "nil" in its place.
    EXPECT_EQ(globalText("libs"), "functionfunctionfunctionfunctionfunctionfunctionfunction");
}

TEST_F(LuaVMTest, TextResults) {
    run("function getGameText(key, n) return key .. ':' .. n end "
        "function silentText() end "
        "function failingText() error('no text here') end "
        "function numberText() return 12 end "
        "function tableText() return {} end");
    struct Case {
        const char* function;
        bool succeeds;
        const char* expected;  // null: absent text; else a substring of the result
    };
    // A failed call still fills the text result, with the error message. A function that returns
    // nothing or a table succeeds but gives a null text, while a number is converted, so 12 reads
    // as "12".
    const Case cases[] = {
        {"getGameText", true, "TITLE:3"}, {"missingGameText", false, "attempt to call a nil value"},
        {"silentText", true, nullptr},    {"failingText", false, "no text here"},
        {"numberText", true, "12"},       {"tableText", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        // Starting from a real text shows that an absent result is written as null and not merely
        // left alone.
        const char* text = "untouched";
        EXPECT_EQ(vm->callFunction(c.function, "si>s", "TITLE", 3, &text), c.succeeds);
        if (!c.expected) {
            EXPECT_EQ(text, nullptr);
        } else {
            ASSERT_NE(text, nullptr);
            EXPECT_NE(std::string(text).find(c.expected), std::string::npos) << text;
        }
        EXPECT_EQ(lua_gettop(vm->state()), 0);
    }
}

TEST_F(LuaVMTest, BooleanAndNumberResults) {
    // The value travels as Lua source and is evaluated inside give(), which lets the table below
    // use expressions such as 0/0 that could not be passed as plain arguments.
    run("function give(v) if v == 'nil' then return nil elseif v == 'raise' then error('x') end "
        "return loadstring('return ' .. v)() end");
    struct Case {
        const char* value;  // Lua expression returned by give()
        bool boolean;
        float number;
        int integer;
    };
    // Integers are cut toward zero, 2.75 to 2 and -7.9 to -7, and held to the int range, so 1e300
    // gives INT_MAX. The same 1e300 is beyond a float and reads as infinity. NaN has no integer
    // and reads as 0.
    const Case cases[] = {
        {"nil", false, 0.0f, 0},
        {"false", false, 0.0f, 0},
        {"0", true, 0.0f, 0},  // every Lua value but nil and false is true
        {"2.75", true, 2.75f, 2},
        {"-7.9", true, -7.9f, -7},
        {"'3.5'", true, 3.5f, 3},  // numeric texts convert
        {"'abc'", true, 0.0f, 0},
        {"1e300", true, INFINITY, INT_MAX},
        {"-1e300", true, -INFINITY, INT_MIN},
        {"0/0", true, NAN, 0},
        {"raise", true, 0.0f, 0},  // the error message stands in for the result
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The start values differ from what each row expects: the boolean is the opposite, and -1
        // occurs in neither number column. A result that was never written therefore fails the
        // row.
        bool b = !c.boolean;
        float d = -1.0f;
        int i = -1;
        vm->callFunction("give", "s>b", c.value, &b);
        vm->callFunction("give", "s>d", c.value, &d);
        vm->callFunction("give", "s>i", c.value, &i);
        EXPECT_EQ(b, c.boolean);
        // NaN is unequal even to itself, so an ordinary comparison would fail here for a right
        // result.
        if (std::isnan(c.number)) {
            EXPECT_TRUE(std::isnan(d));
        } else {
            EXPECT_FLOAT_EQ(d, c.number);
        }
        EXPECT_EQ(i, c.integer);
    }
}

TEST_F(LuaVMTest, ArgumentsArrivePushedByType) {
    // select('#', ...) counts nil arguments as well, so a nil at the end of the list is still
    // described instead of being dropped.
    run("function describe(...) local out = {} "
        "for k = 1, select('#', ...) do local v = select(k, ...) "
        "out[#out + 1] = type(v) .. '=' .. tostring(v) end "
        "return table.concat(out, ' ') end");
    const char* text = nullptr;
    ASSERT_TRUE(vm->callFunction("describe", "bdis>s", true, 1.5, -42, "x", &text));
    EXPECT_STREQ(text, "boolean=true number=1.5 number=-42 string=x");
    // A null text arrives as nil, not as an empty string, and keeps its place in the argument
    // list.
    ASSERT_TRUE(vm->callFunction("describe", "bs>s", false, static_cast<const char*>(nullptr), &text));
    EXPECT_STREQ(text, "boolean=false nil=nil");
    // No '>' means arguments only.
    run("function count(...) calls = select('#', ...) end");
    ASSERT_TRUE(vm->callFunction("count", "dd", 1.0, 2.0));
    EXPECT_EQ(globalText("calls"), "2");
}

TEST_F(LuaVMTest, SeveralResultsAndFailureFillOnlyTheFirst) {
    run("function pair() return 5, 'five' end function one() return 1 end "
        "function broken() error('broken pair') end");
    float number = -1.0f;
    const char* text = "untouched";
    ASSERT_TRUE(vm->callFunction("pair", ">ds", &number, &text));
    EXPECT_FLOAT_EQ(number, 5.0f);
    EXPECT_STREQ(text, "five");

    // Two results are asked of a function that returns one. The missing one reads as nil, so text,
    // which still held "five", becomes null.
    ASSERT_TRUE(vm->callFunction("one", ">ds", &number, &text));
    EXPECT_FLOAT_EQ(number, 1.0f);
    EXPECT_EQ(text, nullptr);

    // On failure the message goes into the first result; the second carries no text.
    const char* first = nullptr;
    ASSERT_FALSE(vm->callFunction("broken", ">ss", &first, &text));
    ASSERT_NE(first, nullptr);
    EXPECT_NE(std::string(first).find("broken pair"), std::string::npos);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(lua_gettop(vm->state()), 0);
}

TEST_F(LuaVMTest, BadSignatureIsRefusedWithoutCalling) {
    run("calls = 0 function f() calls = calls + 1 return 1 end");
    // An unknown argument letter, an unknown result letter, a second '>' and an unknown letter
    // without '>'. The 1.0 does not fit the text that "s>>s" announces and the result pointer is
    // null, so the refusal has to come before either is used. The counter staying at 0 shows that
    // f never ran.
    for (const char* signature : {"x>", "d>q", "s>>s", "f"}) {
        SCOPED_TRACE(signature);
        EXPECT_FALSE(vm->callFunction("f", signature, 1.0, nullptr));
    }
    EXPECT_EQ(globalText("calls"), "0");
    EXPECT_TRUE(logContains("bad signature"));
}

TEST_F(LuaVMTest, ReturnedTextSurvivesGarbageCollection) {
    // The text is built at run time, 1000 letters and a digit, so no constant in the script keeps
    // it alive; once the call has returned, only the host can be holding it.
    run("function fresh(n) return string.rep('ab', 500) .. n end");
    const char* text = nullptr;
    ASSERT_TRUE(vm->callFunction("fresh", "i>s", 7, &text));
    // Churn and collect: an unanchored text would be freed and overwritten.
    run("local t = {} for k = 1, 20000 do t[k] = string.rep('z', 100) .. k end t = nil "
        "collectgarbage('collect')");
    // Measuring memory collects garbage as well, so the text has to survive a collection started
    // by the host in addition to the script's own.
    vm->memoryUsedBytes();
    ASSERT_NE(text, nullptr);
    std::string expected;
    for (int k = 0; k < 500; ++k) expected += "ab";
    EXPECT_EQ(std::string(text), expected + "7");
}

// A library function that calls back into the host must keep its own
// arguments: nested host calls restore the stack they found.
int callsBackIntoHost(lua_State* L) {
    LuaVM* host = LuaVM::instance();
    const char* inner = nullptr;
    // Each of the three nested calls could disturb the stack in its own way: by a result, by
    // running a chunk, and by a script that returns values nobody asked for.
    host->callFunction("inner", "d>s", 2.0, &inner);
    host->runString("ran = (ran or 0) + 1");
    host->loadScript("nested.lua");
    // Index 1 must still be this function's own argument. With "+arg" passed in, the pushed
    // "inner2" and the copy of the argument join to "inner2+arg"; if a nested call had emptied the
    // stack, the second half would be lost.
    lua_pushstring(L, inner ? inner : "<none>");
    lua_pushvalue(L, 1);
    lua_concat(L, 2);
    return 1;
}

TEST_F(LuaVMTest, NestedHostCallsKeepTheCallersStack) {
    // The three returned values are there to be dropped: left on the stack, they would be mixed
    // into the outer function's values.
    resources["nested.lua"] = "return 1, 2, 3";
    vm->registerFunction(callsBackIntoHost, "outer");
    run("function inner(x) return 'inner' .. x end");
    const char* text = nullptr;
    ASSERT_TRUE(vm->callFunction("outer", "s>s", "+arg", &text));
    EXPECT_STREQ(text, "inner2+arg");
    EXPECT_EQ(globalText("ran"), "1");
    EXPECT_EQ(lua_gettop(vm->state()), 0);
}

TEST_F(LuaVMTest, LoadScriptRunsResourcesAndContainsErrors) {
    resources["ok.lua"] = "okRan = true";
    resources["empty.lua"] = "";
    // The fault is found while compiling, so not even the correct first assignment runs, unlike
    // raise.lua, which keeps the effects from before its error.
    resources["syntax.lua"] = "syntaxRan = true x = = 1";
    resources["raise.lua"] = "before = 'yes' error('boom') after = 'yes'";
    resources["results.lua"] = "resultsRan = true return 1, 2, 3";
    // The explicit length of 40 covers 16 bytes of script, the zero and 23 bytes after it; without
    // it the string would end at the zero. The script has to load all the same, so the bytes
    // behind the zero must not reach the Lua parser.
    resources["padded.lua"] = std::string("paddedRan = true\0garbage that is not Lua", 40);
    struct Case {
        const char* name;
        bool result;
        const char* flag;  // a global the script sets when it runs, or null
        bool flagSet;
        const char* logged;  // expected in the log line with the name, or null
    };
    const Case cases[] = {
        {"ok.lua", true, "okRan", true, nullptr},         {"empty.lua", false, nullptr, false, nullptr},
        {"missing.lua", false, nullptr, false, nullptr},  {"syntax.lua", false, "syntaxRan", false, "syntax error"},
        {"raise.lua", false, "before", true, "boom"},     {"results.lua", true, "resultsRan", true, nullptr},
        {"padded.lua", true, "paddedRan", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        EXPECT_EQ(vm->loadScript(c.name), c.result);
        // The count is not reset between rows, but each name occurs in one row only, so 1 means
        // that loading read the resource a single time.
        EXPECT_EQ(reads[c.name], 1);
        if (c.flag) {
            EXPECT_EQ(globalText(c.flag) != "<nil>", c.flagSet);
        }
        if (c.logged) {
            EXPECT_TRUE(logContains(c.name, c.logged));
        } else {
            // Empty and missing resources return false without a log line; callers have only the
            // return value to tell them.
            EXPECT_TRUE(log.empty()) << log.front();
        }
        EXPECT_EQ(lua_gettop(vm->state()), 0);
    }
    // The error stopped raise.lua only, at the point of the error.
    EXPECT_EQ(globalText("after"), "<nil>");
}

TEST_F(LuaVMTest, LoadScriptIsTimedByTheLoadProfiler) {
    resources["a.lua"] = "x = 1";
    LoadProfiler& profiler = LoadProfiler::instance();
    profiler.clear();
    // The profiler is shared by the whole process, so it is switched on just around the two loads
    // and cleared on both sides.
    profiler.setEnabled(true);
    vm->loadScript("a.lua");
    // No such resource exists in this test, so this load fails early. The open count of 0 below
    // shows that the failing path ends its timing scope too.
    vm->loadScript("empty.lua");
    profiler.setEnabled(false);
    bool found = false;
    for (const auto& entry : profiler.totals()) found |= entry.first == "LuaVM::loadScript";
    EXPECT_TRUE(found);
    EXPECT_EQ(profiler.openCount(), 0);
    profiler.clear();
}

TEST_F(LuaVMTest, GlobalsPersistAcrossScripts) {
    resources["level1.lua"] = "function shared() return 'level1' end counter = 1";
    resources["level2.lua"] = "counter = counter + 1";
    resources["level3.lua"] = "function shared() return 'level3' end";
    // The scripts run in one Lua state: level2 raises level1's counter from 1 to 2, and level3's
    // shared() replaces the earlier definition. Loading them in another order would change both
    // outcomes.
    for (const char* name : {"level1.lua", "level2.lua", "level3.lua"}) EXPECT_TRUE(vm->loadScript(name));
    const char* text = nullptr;
    vm->callFunction("shared", ">s", &text);
    EXPECT_STREQ(text, "level3");
    EXPECT_EQ(globalText("counter"), "2");
}

TEST_F(LuaVMTest, RunStringErrorsAreLoggedAndDropped) {
    EXPECT_FALSE(vm->runString("a = "));
    // Text run without a file is named [string "script"] in messages, which sets it apart from
    // errors in loaded scripts.
    EXPECT_TRUE(logContains("syntax error", "[string \"script\"]"));
    EXPECT_FALSE(vm->runString("error('event failed')"));
    EXPECT_TRUE(logContains("event failed"));
    // Null is refused like a script that fails, and the next line shows that the host still works
    // after three failures in a row.
    EXPECT_FALSE(vm->runString(nullptr));
    EXPECT_TRUE(vm->runString("after = 'fine'"));
    EXPECT_EQ(globalText("after"), "fine");
    EXPECT_EQ(lua_gettop(vm->state()), 0);
}

TEST_F(LuaVMTest, RepeatedErrorsAreLoggedOnceThenCounted) {
    // Two failing calls every frame, as with a level that defines neither.
    for (int frame = 0; frame < 150; ++frame) {
        vm->callFunction("update", "d>", 0.016);
        const char* text = nullptr;
        vm->callFunction("getGameText", "si>s", "KEY", 0, &text);
    }
    std::vector<std::string> updateLines;
    for (const auto& line : log)
        if (line.find("in update") != std::string::npos) updateLines.push_back(line);
    // Of 150 equal failures, the 1st, 10th and 100th are logged. The second failing function is
    // counted separately, which makes 3 + 3 = 6 lines in the whole log.
    ASSERT_EQ(updateLines.size(), 3u);
    EXPECT_EQ(updateLines[0].find("seen"), std::string::npos);
    EXPECT_NE(updateLines[1].find("seen 10 times"), std::string::npos);
    EXPECT_NE(updateLines[2].find("seen 100 times"), std::string::npos);
    EXPECT_EQ(log.size(), 6u);
}

// A script error names the file and line where it happened, and a runtime
// error carries the chain of Lua frames that led there (innermost first);
// the traceback does not change the error value callers read.
TEST_F(LuaVMTest, ScriptErrorsCarryFileLineAndTraceback) {
    // The line numbers in the expected messages depend on these texts. Lua drops the caller's
    // frame on a tail call such as "return f()", so outer stores the value in a local first and
    // badArgument puts its call in parentheses; otherwise their lines would be missing from the
    // trace.
    resources["levels/a/helpers.lua"] =
        "function inner(t)\n"
        "  return t.missing.field\n"  // line 2
        "end\n"
        "function outer(t)\n"
        "  local value = inner(t)\n"  // line 5
        "  return value\n"
        "end\n"
        "function badArgument()\n"
        "  return (string.rep())\n"  // line 9: raised inside a library function
        "end\n";
    resources["levels/a/broken.lua"] = "x = 1\nif then\n";
    resources["levels/a/fails.lua"] = "local a = 1\nerror('on load')\n";
    ASSERT_TRUE(vm->loadScript("levels/a/helpers.lua"));
    EXPECT_FALSE(vm->loadScript("levels/a/broken.lua"));
    EXPECT_FALSE(vm->loadScript("levels/a/fails.lua"));
    const char* first = nullptr;
    // Indexing a string looks the key up in the string library, so t.missing gives nil without an
    // error and it is .field that raises, just as with the empty table passed further down.
    EXPECT_FALSE(vm->callFunction("outer", "s>s", "text", &first));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(first).find(" < "), std::string::npos) << "the error value is the message alone";
    EXPECT_FALSE(vm->callFunction("badArgument", ""));
    EXPECT_FALSE(vm->runString("outer({})"));
    EXPECT_FALSE(vm->callFunction("noSuchFunction", ""));

    struct Case {
        const char* starts;
        const char* contains;
    } cases[] = {
        {"Script syntax error in levels/a/broken.lua: levels/a/broken.lua:2:", nullptr},
        {"Script error in levels/a/fails.lua: levels/a/fails.lua:2: on load",
         "[at levels/a/fails.lua:2 in main chunk]"},
        {"Script error in outer: levels/a/helpers.lua:2: attempt to index",
         "[at levels/a/helpers.lua:2 in inner < levels/a/helpers.lua:5]"},
        {"Script error in badArgument: levels/a/helpers.lua:9: bad argument #1 to 'rep'",
         "[at levels/a/helpers.lua:9]"},
        {"Script error in outer({}): levels/a/helpers.lua:2: attempt to index",
         "[at levels/a/helpers.lua:2 in inner < levels/a/helpers.lua:5 in outer < [string \"script\"]:1 in main "
         "chunk]"},
        {"Script error in noSuchFunction: attempt to call a nil value", nullptr},
    };
    // Six failures, six lines, in the order they were caused. The size is asserted first because
    // the loop uses the same index for the table and the log.
    ASSERT_EQ(log.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        // A reverse search limited to position 0 can match only at the start of the line.
        EXPECT_EQ(log[i].rfind(cases[i].starts, 0), 0u) << log[i];
        if (cases[i].contains)
            EXPECT_NE(log[i].find(cases[i].contains), std::string::npos) << log[i];
        else
            EXPECT_EQ(log[i].find("[at "), std::string::npos) << log[i];
    }
    EXPECT_EQ(lua_gettop(vm->state()), 0);
}

TEST_F(LuaVMTest, RunFile) {
    // A writable array, because mkstemp replaces the X characters in place with a unique name and
    // creates the file.
    char path[] = "/tmp/twluaXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The chunk also returns two values, which the host has to drop for the stack check below to
    // hold.
    const std::string body = "fromFile = 'saved' return 1, 2";
    ASSERT_EQ(write(fd, body.data(), body.size()), static_cast<ssize_t>(body.size()));
    close(fd);
    EXPECT_TRUE(vm->runFile(path));
    EXPECT_EQ(globalText("fromFile"), "saved");
    EXPECT_EQ(lua_gettop(vm->state()), 0);
    unlink(path);
    // The file is gone by now: the call fails, and the log names the path so that the failure can
    // be traced.
    EXPECT_FALSE(vm->runFile(path));
    EXPECT_TRUE(logContains(path));
}

TEST_F(LuaVMTest, MemoryUseFollowsAllocationsAfterCollection) {
    const int64_t base = vm->memoryUsedBytes();
    lua_State* L = vm->state();
    // Lua reports its memory in two parts, whole kilobytes and the remaining bytes. Both are read
    // right after the measurement, before anything else is allocated, so the sum matches exactly.
    EXPECT_EQ(base, static_cast<int64_t>(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + lua_gc(L, LUA_GCCOUNTB, 0));
    run("big = {} for k = 1, 50000 do big[k] = 'entry' .. k end");
    const int64_t grown = vm->memoryUsedBytes();
    // A mere 20 bytes for each of the 50000 entries would make 1000000; the distinct strings and
    // their table slots need more than that.
    EXPECT_GT(grown, base + 1000000);
    run("big = nil");
    // Garbage is not counted: the measurement collects first. (Lua's string
    // table shrinks over several collections, so some growth remains.)
    EXPECT_LT(vm->memoryUsedBytes(), base + (grown - base) / 2);
}

TEST_F(LuaVMTest, ClearStackEmptiesIt) {
    lua_State* L = vm->state();
    lua_pushinteger(L, 1);
    lua_pushstring(L, "two");
    vm->clearStack();
    EXPECT_EQ(lua_gettop(L), 0);
}

// Without a reader of its own the host reads scripts as content resources:
// a loose file beside the program is found by name.
TEST(LuaVMContentTest, DefaultReaderReadsContentResources) {
    char exe[4096];
    // readlink does not terminate what it writes, so one byte of the buffer is held back for the
    // zero that is stored at the returned length.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    exe[n] = 0;
    const std::string dir = std::string(exe).substr(0, std::string(exe).rfind('/'));
    const std::string name = "lua_vm_content_probe.lua";
    FILE* file = fopen((dir + "/" + name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fputs("fromContent = 'found'", file);
    fclose(file);

    LuaVM vm;
    const bool loaded = vm.loadScript(name.c_str());
    // Removed before the assertion, so that a failed load does not leave the probe file beside the
    // program.
    unlink((dir + "/" + name).c_str());
    ASSERT_TRUE(loaded);
    lua_getglobal(vm.state(), "fromContent");
    EXPECT_STREQ(lua_tostring(vm.state(), -1), "found");
}

// --- Built-ins ---------------------------------------------------------------

std::vector<std::string> soundCalls;

// Declared apart from its definition to carry the attribute, with which the compiler checks the
// arguments against the format as it does for printf.
void record(const char* format, ...) __attribute__((format(printf, 1, 2)));
void record(const char* format, ...) {
    char line[128];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    soundCalls.push_back(line);
}

// Every hook writes a line of text instead of making a sound, with flags shown as 0 or 1. One name
// is known to findSound, as id 6; other names give -1.
ScriptSoundHooks recordingHooks() {
    ScriptSoundHooks hooks;
    hooks.playEffect = [](int id, bool loop, float volume, float pan) {
        record("effect %d %d %.2f %.2f", id, loop, volume, pan);
    };
    hooks.scheduleEffect = [](int id, float interval, float extra, float volume, float pan) {
        record("schedule %d %.2f %.2f %.2f %.2f", id, interval, extra, volume, pan);
    };
    hooks.playMusic = [](int id, bool loop, float volume) { record("music %d %d %.2f", id, loop, volume); };
    hooks.findSound = [](const String& name) { return name == "sounds/door.ogg" ? 6 : -1; };
    hooks.stopSound = [](int id) { record("stop %d", id); };
    hooks.stopAllSounds = [] { record("stopAll"); };
    return hooks;
}

TEST_F(LuaVMTest, BuiltinsDriveTheSoundModule) {
    vm->setSoundHooks(recordingHooks());
    EXPECT_TRUE(vm->registerBuiltins());
    struct Case {
        const char* script;
        const char* expected;  // null: no sound call
    };
    // The arguments after the name are id, pan, loop, volume, music flag and interval. A negative
    // id makes no call. A true music flag wins over an interval and drops the pan; otherwise an
    // interval above 0 schedules the effect. The id 2.9 is cut to 2, and words given for numbers
    // read as 0. An unknown name still reaches stopSound, as -1.
    const Case cases[] = {
        {"playSound('a', -1, 0.5, true, 1, true, 2)", nullptr},
        {"playSound('a', -1, 0, false, 1, false, 0)", nullptr},
        {"playSound('a', -3.5, 0, false, 1, false, 0)", nullptr},
        {"playSound('a', 3, -0.5, true, 0.8, false, 0)", "effect 3 1 0.80 -0.50"},
        {"playSound('a', 3, 0.25, false, 0.6, false, 2.5)", "schedule 3 2.50 0.00 0.60 0.25"},
        {"playSound('a', 4, 0.3, true, 0.7, true, 2)", "music 4 1 0.70"},
        {"playSound('a', 2.9, 0, nil, 1)", "effect 2 0 1.00 0.00"},
        {"playSound('a', 1, 'left', 'yes', 'loud')", "effect 1 1 0.00 0.00"},
        {"stopSound('sounds/door.ogg')", "stop 6"},
        {"stopSound('nothing')", "stop -1"},
        {"stopAllSound()", "stopAll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        soundCalls.clear();
        run(c.script);
        if (c.expected) {
            ASSERT_EQ(soundCalls.size(), 1u);
            EXPECT_EQ(soundCalls[0], c.expected);
        } else {
            EXPECT_TRUE(soundCalls.empty());
        }
    }
}

TEST_F(LuaVMTest, BuiltinsReturnNothingAndToleratePartialHooks) {
    vm->registerBuiltins();
    vm->setSoundHooks(ScriptSoundHooks());
    // select('#', f()) counts returned values, and even a returned nil would count as 1, so a sum
    // of 0 proves that each function returns nothing.
    run("n = select('#', println('hello')) + select('#', playSound('a', 1, 0, false, 1, false, 0)) "
        "+ select('#', stopSound('x')) + select('#', stopAllSound())");
    EXPECT_EQ(globalText("n"), "0");
    ScriptSoundHooks hooks;
    // With music alone hooked up, playing an effect, scheduling one and stopping a sound all meet
    // an unset hook and must pass over it.
    hooks.playMusic = [](int, bool, float) {};
    vm->setSoundHooks(hooks);
    run("playSound('a', 1, 0, false, 1, false, 0) playSound('a', 1, 0, false, 1, false, 3) stopSound('x')");
}

TEST_F(LuaVMTest, RegisteringBuiltinsAgainLeavesOneFunctionPerName) {
    // Walks the table of globals. Popping just the value leaves the key on the stack, which
    // lua_next needs to find the next entry; the last call removes the key itself, so the stack
    // ends as it began.
    auto globalCount = [this] {
        lua_State* L = vm->state();
        int count = 0;
        lua_pushnil(L);
        while (lua_next(L, LUA_GLOBALSINDEX)) {
            ++count;
            lua_pop(L, 1);
        }
        return count;
    };
    vm->registerBuiltins();
    const int once = globalCount();
    vm->registerBuiltins();
    EXPECT_EQ(globalCount(), once);
    for (const char* name : {"println", "playSound", "stopSound", "stopAllSound"}) {
        lua_getglobal(vm->state(), name);
        EXPECT_TRUE(lua_iscfunction(vm->state(), -1)) << name;
        lua_pop(vm->state(), 1);
    }
    // A later registration under the same name replaces the earlier one.
    vm->registerFunction(
        [](lua_State* L) {
            lua_pushstring(L, "replaced");
            return 1;
        },
        "println");
    EXPECT_EQ(globalCount(), once);
    run("replacedBy = println()");
    EXPECT_EQ(globalText("replacedBy"), "replaced");
}

}  // namespace
