// The maker's reference is written from description tables that sit next to
// the engine's own tables; these tests keep the two in step.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "script/LuaVM.h"
#include "vesk/ScriptLibrary.h"
#include "vesk/VeskReference.h"
#include "vesk/VeskTypeTable.h"

extern "C" {
#include <lua.h>
}

namespace {

// Splits on whitespace into a set, so a name written twice in one row counts once. Text with no
// words gives an empty set.
std::set<std::string> splitNames(const char* names) {
    std::set<std::string> out;
    std::istringstream in(names);
    for (std::string n; in >> n;) out.insert(n);
    return out;
}

// A file that cannot be opened yields an empty string and no error. The scans below therefore
// check that they found something before they trust an empty list of complaints.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Attribute names the loaders of a set of source files read, with the file
// that reads each.
std::map<std::string, std::string> attributesReadIn(const std::vector<std::filesystem::path>& files,
                                                    const std::regex& pattern) {
    std::map<std::string, std::string> names;
    for (const auto& file : files) {
        // The text has to stay in a named local for the whole loop, because the regex iterator
        // keeps iterators into it instead of a copy.
        const std::string text = readFile(file);
        // Group 1 of the pattern is the attribute name. The map keeps the first file found for a
        // name, so a failure message points to one reader even when several files read it.
        for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
            names.emplace((*it)[1].str(), file.filename().string());
    }
    return names;
}

// Collects .cpp files at any depth. Files with Reference or Docs in their names are left out, so a
// name quoted there cannot pass for a name that a loader reads. A folder that does not exist makes
// the iterator throw, which fails the calling test.
std::vector<std::filesystem::path> sourcesUnder(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".cpp" &&
            entry.path().filename().string().find("Reference") == std::string::npos &&
            entry.path().filename().string().find("Docs") == std::string::npos)
            files.push_back(entry.path());
    return files;
}

// A common attribute counts whatever kinds are asked for. Otherwise the name may belong to any tag
// of the wanted kinds: the check is by file kind, not by the tag whose loader reads the name.
bool describedIn(const std::string& name, std::initializer_list<VeskDocFile> kinds) {
    for (const VeskAttributeDoc& a : veskCommonAttributeDocs())
        if (name == a.name) return true;
    for (const VeskTagDoc& t : veskTagDocs()) {
        bool wanted = false;
        for (VeskDocFile k : kinds) wanted = wanted || t.file == k;
        if (!wanted) continue;
        for (const VeskAttributeDoc& a : t.attributes)
            if (name == a.name) return true;
    }
    return false;
}

}  // namespace

TEST(ReferenceTables, EveryTagOfTheTypeTableIsDescribed) {
    for (const VeskTypeRow& row : veskTypeRows()) {
        const VeskTagDoc* doc = veskTagDoc(row.tag, VeskDocFile::Scene);
        // This must be an ASSERT, because the next lines read through the pointer. The first tag
        // without a description therefore ends the test.
        ASSERT_NE(doc, nullptr) << row.tag;
        EXPECT_GT(std::string(doc->meaning).size(), 5u) << row.tag;
        // Components read the common attributes; the description says so.
        if (row.type >= 0 && row.component && row.has(VeskTypeIsComponent)) {
            EXPECT_TRUE(doc->commonAttributes) << row.tag;
        }
    }
}

TEST(ReferenceTables, EveryAttributeHasAKindDefaultAndMeaning) {
    for (const VeskTagDoc& t : veskTagDocs())
        for (const VeskAttributeDoc& a : t.attributes) {
            // The pointer is tested before its first character, so both a null and an empty
            // default fail. An attribute without a real default still needs words that say so.
            EXPECT_TRUE(a.defaultValue && *a.defaultValue) << t.tag << " " << a.name;
            EXPECT_GT(std::string(a.meaning).size(), 3u) << t.tag << " " << a.name;
            if (a.kind == VeskValueKind::Choice) {
                EXPECT_TRUE(a.choices && *a.choices) << t.tag << " " << a.name;
            }
        }
}

TEST(ReferenceTables, EveryAttributeTheSceneLoadersReadIsDescribed) {
    const std::filesystem::path src = std::filesystem::path(TW_SOURCE_DIR) / "src";
    // Captures a literal passed as the second argument after a plain identifier, so
    // VeskXml::text(node, "id") gives id. The raw strings use the delimiter re because the pattern
    // itself contains a parenthesis followed by a quote, which would end an undelimited raw string
    // early.
    const std::regex veskRead(R"re(VeskXml::(?:text|floatValue|intValue|boolValue|has)\(\s*\w+,\s*"([^"]+)")re");
    const std::regex rangeRead(R"re(readRange\(\s*\w+,\s*"([^"]+)")re");
    const auto files = sourcesUnder(src / "vesk");
    auto read = attributesReadIn(files, veskRead);
    const auto ranges = attributesReadIn(files, rangeRead);
    // Insert leaves existing entries alone, so a name found by both scans is reported with the
    // file from the first one.
    read.insert(ranges.begin(), ranges.end());
    ASSERT_GT(read.size(), 60u) << "the scan found too few attribute reads to be looking at the loaders";
    for (const auto& [name, file] : read)
        EXPECT_TRUE(describedIn(name, {VeskDocFile::Scene, VeskDocFile::Startup, VeskDocFile::Behaviour}))
            << "\"" << name << "\" is read in " << file << " but has no description";
}

TEST(ReferenceTables, EveryAttributeTheFontAndStyleLoadersReadIsDescribed) {
    const std::filesystem::path text = std::filesystem::path(TW_SOURCE_DIR) / "src" / "text";
    const auto font = attributesReadIn({text / "GfxFont.cpp"}, std::regex(R"re(intAttribute\(\s*\w+,\s*"([^"]+)")re"));
    ASSERT_FALSE(font.empty());
    for (const auto& [name, file] : font) EXPECT_TRUE(describedIn(name, {VeskDocFile::Font})) << name;
    // Four call shapes are matched. The name comes first in the read...Attribute and
    // attributeValue calls, second in readString, and third in readStyleNumber, whose middle
    // argument may contain dots.
    const auto style = attributesReadIn(
        {text / "GenericFormatter.cpp"},
        std::regex(
            R"re((?:read(?:Bool|Float|Int)Attribute\(|readString\(\s*\w+,\s*|readStyleNumber\(\s*\w+,\s*[\w.]+,\s*|attributeValue\()"([^"]+)")re"));
    ASSERT_GT(style.size(), 10u);
    for (const auto& [name, file] : style) EXPECT_TRUE(describedIn(name, {VeskDocFile::Style})) << name;
}

TEST(ReferenceTables, EveryDescribedAttributeIsReadSomewhere) {
    // A description of an attribute no loader reads would send makers after
    // something that does nothing.
    std::string sources;
    const std::filesystem::path src = std::filesystem::path(TW_SOURCE_DIR) / "src";
    // The file filter of sourcesUnder matters most here: if the descriptions were part of the
    // searched text, each name could find itself and the test would prove nothing.
    for (const auto& file : sourcesUnder(src / "vesk")) sources += readFile(file);
    sources += readFile(src / "text" / "GfxFont.cpp") + readFile(src / "text" / "GenericFormatter.cpp");
    // The search includes the surrounding quotes, so a short name such as x cannot match inside a
    // longer one.
    for (const VeskAttributeDoc& a : veskCommonAttributeDocs())
        EXPECT_NE(sources.find("\"" + std::string(a.name) + "\""), std::string::npos) << a.name;
    for (const VeskTagDoc& t : veskTagDocs())
        for (const VeskAttributeDoc& a : t.attributes) {
            // Accepted for older content; no loader reads it (the description says so).
            if (std::string(t.tag) == "LOADATLAS") continue;
            EXPECT_NE(sources.find("\"" + std::string(a.name) + "\""), std::string::npos) << t.tag << " " << a.name;
        }
}

TEST(ReferenceTables, EveryNameOfTheScriptLibraryIsDescribedOnce) {
    std::map<std::string, int> described;
    for (const ScriptFunctionDoc& d : scriptFunctionDocs()) {
        // Arguments, results and meaning must each hold text, even for a function that takes or
        // returns nothing.
        EXPECT_TRUE(*d.arguments && *d.results && *d.meaning) << d.names;
        const std::set<std::string> names = splitNames(d.names);
        // The example calls the function it illustrates.
        bool callsIt = false;
        for (const std::string& n : names)
            callsIt = callsIt || std::string(d.example).find(n + "(") != std::string::npos;
        EXPECT_TRUE(callsIt) << d.names << ": " << d.example;
        // Counts rows per name. The same name in two rows reaches 2 and fails the check for
        // exactly one below.
        for (const std::string& n : names) ++described[n];
    }
    std::set<std::string> registered;
    for (const ScriptLibraryEntry& e : scriptLibraryEntries()) {
        registered.insert(e.name);
        // Indexing adds a zero entry for a registered name that has no description. The
        // expectation then fails here, while the last loop accepts the entry because the name is
        // registered.
        EXPECT_EQ(described[e.name], 1) << e.name << " is registered; it needs exactly one description";
    }
    for (const auto& [name, count] : described) EXPECT_TRUE(registered.count(name)) << name << " is not registered";
}

TEST(ReferenceTables, NamesThatShareADescriptionShareAFunction) {
    std::map<std::string, lua_CFunction> functionOf;
    for (const ScriptLibraryEntry& e : scriptLibraryEntries()) functionOf[e.name] = e.function;
    for (const ScriptFunctionDoc& d : scriptFunctionDocs()) {
        const std::set<std::string> names = splitNames(d.names);
        // The first name is the alphabetically smallest, not the first one written. Comparing the
        // others with it is enough to show that they are all the same function. An unregistered
        // name looks up as null here; registration itself is checked by the test above.
        const lua_CFunction first = functionOf[*names.begin()];
        for (const std::string& n : names) EXPECT_EQ(functionOf[n], first) << d.names;
    }
}

TEST(ReferenceTables, TheHostsOwnFunctionsAreDescribed) {
    LuaVM vm([](const String&) { return String(); });
    vm.registerBuiltins();
    std::set<std::string> described;
    for (const ScriptFunctionDoc& d : scriptBuiltinDocs()) {
        described.insert(d.names);
        // The whole text of a row is used as one global's name, so a row for a host function holds
        // a single name, unlike the rows that splitNames takes apart.
        lua_getglobal(vm.state(), d.names);
        EXPECT_TRUE(lua_isfunction(vm.state(), -1)) << d.names << " is described but the host does not register it";
        lua_pop(vm.state(), 1);
    }
    // Every global function of a fresh host beyond the standard library is
    // one of them.
    lua_State* L = vm.state();
    // A nil key starts the table walk. From then on each step needs the previous key on top of the
    // stack.
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0) {
        // The key type is tested before lua_tostring, which would turn a number key into a string
        // in place and confuse lua_next. Library tables such as string are passed over because
        // they are not C functions.
        if (lua_type(L, -2) == LUA_TSTRING && lua_iscfunction(L, -1)) {
            const std::string name = lua_tostring(L, -2);
            static const std::set<std::string> standard = {
                "assert",       "collectgarbage", "dofile",  "error",    "gcinfo",     "getfenv",
                "getmetatable", "ipairs",         "load",    "loadfile", "loadstring", "module",
                "newproxy",     "next",           "pairs",   "pcall",    "print",      "rawequal",
                "rawget",       "rawset",         "require", "select",   "setfenv",    "setmetatable",
                "tonumber",     "tostring",       "type",    "unpack",   "xpcall"};
            if (!standard.count(name)) {
                EXPECT_TRUE(described.count(name)) << name << " has no description";
            }
        }
        // Removes the value and leaves the key for the next lua_next call.
        lua_pop(L, 1);
    }
}

TEST(ReferenceTables, EveryEventTypeIsDescribedUnderTheNameTheLoaderReads) {
    std::set<int> kinds;
    for (const VeskEventDoc& e : veskEventDocs()) {
        // Looks the described name up the way a loader would and expects the same kind back, so a
        // misspelt name fails even if its kind is right.
        EXPECT_EQ(veskEventKindOf(e.name), e.kind) << e.name;
        kinds.insert(e.kind);
    }
    // VeskEventNever ends the range of real kinds. A kind added before it fails here until it gets
    // a description.
    for (int kind = 0; kind < VeskEventNever; ++kind) EXPECT_TRUE(kinds.count(kind)) << "event kind " << kind;
    EXPECT_EQ(veskEventKindOf("mouseClicked"), VeskEventNever);
}

TEST(ReferenceTables, TheEngineCallsTheFunctionsItIsSaidToCall) {
    // Fixed names: the code calls each by that name.
    std::string sources;
    const std::filesystem::path src = std::filesystem::path(TW_SOURCE_DIR) / "src";
    for (const char* folder : {"vesk", "game"})
        for (const auto& file : sourcesUnder(src / folder)) sources += readFile(file);
    for (const EngineCallDoc& c : engineCallDocs()) {
        const std::string name = c.name;
        // A name containing Function is searched for as a complete quoted literal. Other names
        // need only the opening quote, so a literal that goes on after the name, for instance with
        // a call's parenthesis, still matches.
        const bool attribute = name.find("Function") != std::string::npos;
        EXPECT_NE(sources.find("\"" + name + (attribute ? "\"" : "")), std::string::npos) << name;
    }
}
