// The content checker on a small clean game and on copies of it with one
// mistake each: every mistake is named with its file and line.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "ContentChecker.h"
#include "ContentTree.h"

namespace fs = std::filesystem;

namespace {

// A two-screen game using templates, events, a behaviour, a movie, a drop
// target, a text in the font "s" and a text style.
const std::map<std::string, std::string> kCleanGame = {
    {"initStart/veskinit.xml",
     "<VESKINIT initial=\"SCREEN_A\">\n"
     "  <SCREEN id=\"SCREEN_A\"><LOADPATH dir=\"levels/a/\"/></SCREEN>\n"
     "  <SCREEN id=\"SCREEN_B\" rescale=\"1.0\"><LOADPATH dir=\"levels/b/\"/></SCREEN>\n"
     "</VESKINIT>\n"},
    {"initStart/s_font.xml",
     "<font width=\"20\" height=\"30\" chars=\"AB\">\n  <g width=\"12\" y=\"0\"/>\n  <g width=\"12\" y=\"-1\"/>\n"
     "</font>\n"},
    {"fonts/fontImages/s0.png", "png"},
    {"fonts/fontImages/s1.png", "png"},
    {"images/bg.png", "png"},
    {"images/button.png", "png"},
    {"images/spark.png", "png"},
    {"global/textStyle.xml",
     "<StyleTags>\n  <STYLE name=\"ROOT_DEFAULT\" typeface=\"DejaVuSans.ttf\" size=\"16\" colour=\"0xFFFFFF\"/>\n"
     "  <PARAGRAPH name=\"centre\" align=\"centre\"/>\n</StyleTags>\n"},
    {"global/game.lua",
     "Texts = { HELLO = \"Hello\" }\n"
     "function cacheGlobals() end\n"
     "function update(dt) end\n"
     "function getGameText(key) return Texts[key] or key end\n"
     "function soundEvent(name) end\n"
     "function loadGame() end\n"
     "function onButton(id)\n"
     "  if id == \"BUTTON_GO\" then transitionInScreen(\"SCREEN_B\") end\n"
     "  if id == \"BUTTON_HELP\" then setScreenModal(\"SCREEN_B_HELP\", true) end\n"
     "end\n"
     "accept = function(target, dropped) return true end\n"},
    {"global/templates.xml",
     "<VESK>\n"
     "  <CURSOR src=\"button.png\" handle=\"TL\"/>\n"
     "  <DEFAULTFONTSTYLE font=\"ROOT_DEFAULT\"/>\n"
     "  <BUTTON id=\"TEMPLATE_BUTTON\" wobbleOnClick=\"true\">\n"
     "    <IMAGE src=\"button.png\"/>\n"
     "  </BUTTON>\n"
     "  <BEHAVIOUR id=\"RISE\" lifetime=\"1.5\" image=\"spark.png\">\n"
     "    <MOTION type=\"cartesian\" velocityY.min=\"-80\" velocityY.max=\"-40\"/>\n"
     "    <ALPHA type=\"targeted\" target=\"0\" speed=\"1\"/>\n"
     "    <COLOUR type=\"randompick\" colour0=\"0xFF0000\" colour1=\"0x00FF00\" colour2=\"0x0000FF\"/>\n"
     "  </BEHAVIOUR>\n"
     "</VESK>\n"},
    {"levels/a/a.xml",
     "<VESK>\n"
     "  <SCREEN id=\"SCREEN_A\" handle=\"TL\">\n"
     "    <IMAGE id=\"A_BG\" src=\"bg.png\" x=\"640\" y=\"480\"/>\n"
     "    <BUTTON id=\"BUTTON_GO\" x=\"640\" y=\"600\" mouseReleasedLuaFunction=\"onButton\">\n"
     "      <TEMPLATE id=\"TEMPLATE_BUTTON\"/>\n"
     "      <TEXT id=\"BUTTON_GO_TEXT\" font=\"s\" text=\"HELLO\" width=\"200\" height=\"40\"/>\n"
     "      <EVENT type=\"mouseEntered\"><LUA>soundEvent(\"SFX_HOVER\")</LUA></EVENT>\n"
     "    </BUTTON>\n"
     "    <DROPTARGET id=\"SLOT\" type=\"grid\" gridCountX=\"6\" acceptFunction=\"accept\"/>\n"
     "    <EMITTER id=\"SPARKS\" behaviour=\"RISE\" rate=\"10\"/>\n"
     "    <MOVIE id=\"TWINKLE\" initialFrameSet=\"ON\" alwaysPlay=\"true\">\n"
     "      <FRAMESET id=\"ON\" mode=\"PINGPONG\" interval=\"0.2\" framesetOnFinish=\"ON\">\n"
     "        <FRAME><IMAGE src=\"spark.png\"/></FRAME>\n"
     "      </FRAMESET>\n"
     "    </MOVIE>\n"
     "  </SCREEN>\n"
     "</VESK>\n"},
    {"levels/a/a.lua", "ShownA = true\n"},
    {"levels/b/b.xml",
     "<VESK>\n  <SCREEN id=\"SCREEN_B\">\n    <IMAGE id=\"B_BG\" src=\"bg.png\"/>\n  </SCREEN>\n"
     // A dialog: a screen made by a SCREEN element of a level's own file.
     "  <SCREEN id=\"SCREEN_B_HELP\" visible=\"false\"/>\n</VESK>\n"},
};

// Wipes root before writing, so nothing from an earlier game in the same folder can affect the
// next check. Pass only a folder whose whole content may go.
void writeGame(const fs::path& root, const std::map<std::string, std::string>& files) {
    fs::remove_all(root);
    for (const auto& [name, text] : files) {
        fs::create_directories((root / name).parent_path());
        // Binary mode keeps the bytes exactly as the map has them. The temporary stream closes at
        // the end of the statement, so each file is complete before a checker reads it.
        std::ofstream(root / name, std::ios::binary) << text;
    }
}

// Gives the 1-based line of the first occurrence of part, or -1 when it is absent. Looking for "c"
// in "a\nb\nc" finds offset 4 with two newlines before it, so the result is 3. A text that occurs
// earlier in the file as well would give the earlier line, so callers pass something distinctive.
int lineOf(const std::string& text, const std::string& part) {
    const size_t at = text.find(part);
    if (at == std::string::npos) return -1;
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

struct CheckRun {
    Diagnostics diagnostics;
    int errors = 0;
    int warnings = 0;
    std::string text;  // every diagnostic, for failure messages
};

// Opens the folder and runs the checker in one step. Findings from opening come first and those
// from checking are appended. When the tree cannot be opened the checker is skipped, and the run
// holds only what opening reported.
CheckRun check(const fs::path& root) {
    CheckRun run;
    ContentTree tree;
    if (tree.open(root.string(), run.diagnostics)) {
        ContentChecker checker(tree);
        checker.run();
        run.diagnostics.insert(run.diagnostics.end(), checker.diagnostics().begin(), checker.diagnostics().end());
    }
    // Counts and text are built from the merged list, so they cover both stages. Whatever is not
    // an Error counts as a warning. The "file:line: message" layout matters, because the bundle
    // test searches for parts of it.
    for (const Diagnostic& d : run.diagnostics) {
        (d.severity == Diagnostic::Error ? run.errors : run.warnings)++;
        run.text += d.file + ":" + std::to_string(d.line) + ": " + d.message + "\n";
    }
    return run;
}

class ContentCheck : public ::testing::Test {
protected:
    // Only composes the path; writeGame creates the folder. The process id and the test name
    // together keep tests that run at the same time, in separate processes or not, out of each
    // other's folders.
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("tw-check-" + std::to_string(getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    // Runs after a failed ASSERT too, so a failing test leaves no folder behind. A test that never
    // wrote anything is fine, since remove_all accepts a path that does not exist.
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

}  // namespace

// The baseline for the tests that edit copies of this game. If it had findings of its own, the
// warning rows that demand zero errors could fail for reasons unrelated to their mistake.
TEST_F(ContentCheck, TheCleanGameHasNoFindings) {
    writeGame(root_, kCleanGame);
    const CheckRun run = check(root_);
    EXPECT_EQ(run.errors, 0) << run.text;
    EXPECT_EQ(run.warnings, 0) << run.text;
}

// The coverage listing counts every tag the content writes, wherever it
// stands: a region inside a behaviour's motion and a top-level SLIDERBAR
// (which makes nothing and is warned about) are used tags.
TEST_F(ContentCheck, TagsInsideBehaviourPartsAndAtTheTopLevelCountAsUsed) {
    std::map<std::string, std::string> files = kCleanGame;
    std::string& templates = files["global/templates.xml"];
    const std::string motion = "<MOTION type=\"cartesian\" velocityY.min=\"-80\" velocityY.max=\"-40\"/>";
    // Without this check, a changed template text would make replace throw out_of_range on npos
    // instead of failing with a clear message.
    ASSERT_NE(templates.find(motion), std::string::npos);
    templates.replace(templates.find(motion), motion.size(),
                      "<MOTION type=\"targeted\"><REGION type=\"rect\" x=\"-30\" y=\"-5\" width=\"60\" "
                      "height=\"10\"/></MOTION>");
    // The 7 is the length of "</VESK>". The closing tag is written back after the new element, so
    // SLIDERBAR becomes a direct child of the root and the file stays well formed.
    templates.replace(templates.find("</VESK>"), 7, "  <SLIDERBAR id=\"UNUSED\"/>\n</VESK>");
    writeGame(root_, files);

    // Uses the tree and the checker directly instead of check(), because check() hands back
    // diagnostics only and this test needs the usage record. The findings themselves are not
    // examined here.
    ContentTree tree;
    Diagnostics opened;
    ASSERT_TRUE(tree.open(root_.string(), opened));
    ContentChecker checker(tree);
    checker.run();
    const std::set<std::string>& tags = checker.usage().tags;
    EXPECT_TRUE(tags.count("REGION"));
    EXPECT_TRUE(tags.count("SLIDERBAR"));
    EXPECT_TRUE(tags.count("MOTION"));
}

// One mistake per row: the file changed, the text replaced (an empty "to"
// with remove set deletes the file), and the finding expected on the line
// where the new text stands (or 0 for a finding about the whole file).
struct Mistake {
    const char* name;
    const char* file;
    // Must occur in the clean file. Only its first occurrence is replaced, so a row that means a
    // later one has to include enough of the surrounding text.
    const char* from;
    // May be empty without remove being set: the row for loadGame cuts the function out of the
    // script and keeps the file.
    const char* to;
    Diagnostic::Severity severity;
    const char* expected;      // part of the message
    // Needed when the mistake shows up elsewhere. Renaming the SCREEN element in levels/b/b.xml,
    // for instance, is reported against the description in initStart/veskinit.xml.
    const char* expectedFile;  // file the finding names (the changed file when null)
    // Searched for in the expected file after the change, so it may be text that only the change
    // brings in. With null the line is not compared at all.
    const char* lineOf;        // text whose line the finding names; null: no line
    // Stands last with a default, so that only the rows that delete a file have to mention it.
    bool remove = false;
};

const Mistake kMistakes[] = {
    {"truncated scene file", "levels/a/a.xml", "    </MOVIE>\n  </SCREEN>\n</VESK>\n", "    </MOVIE>\n  </SCR",
     Diagnostic::Error, "malformed XML", nullptr, "</SCR"},
    {"closing tag that does not match", "levels/a/a.xml", "    </BUTTON>\n", "    </BUTON>\n", Diagnostic::Warning,
     "a closing tag does not match its element", nullptr, "</BUTON>"},
    {"unknown tag", "levels/a/a.xml", "<IMAGE id=\"A_BG\"", "<IMAG id=\"A_BG\"", Diagnostic::Error,
     "unknown tag <IMAG> (did you mean <IMAGE>?)", nullptr, "<IMAG "},
    {"misspelt attribute", "levels/a/a.xml", "src=\"bg.png\" x=", "scr=\"bg.png\" x=", Diagnostic::Error,
     "unknown attribute \"scr\" on IMAGE (did you mean \"src\"?)", nullptr, "scr="},
    {"attribute in the wrong case", "levels/a/a.xml", "mouseReleasedLuaFunction", "MouseReleasedLuaFunction",
     Diagnostic::Error, "attribute names are case-sensitive", nullptr, "MouseReleased"},
    {"number that does not parse", "levels/a/a.xml", "x=\"640\" y=\"480\"", "x=\"left\" y=\"480\"", Diagnostic::Error,
     "\"left\" is not a number", nullptr, "x=\"left\""},
    {"choice that does not exist", "levels/a/a.xml", "mode=\"PINGPONG\"", "mode=\"PINGPOMG\"", Diagnostic::Error,
     "did you mean \"PINGPONG\"?", nullptr, "PINGPOMG"},
    {"id used twice", "levels/a/a.xml", "<EMITTER id=\"SPARKS\"", "<EMITTER id=\"A_BG\"", Diagnostic::Error,
     "id \"A_BG\" is used twice", nullptr, "<EMITTER id=\"A_BG\""},
    {"id of a global component used again in a level", "levels/b/b.xml", "id=\"B_BG\"", "id=\"TEMPLATE_BUTTON\"",
     Diagnostic::Error, "id \"TEMPLATE_BUTTON\" is used twice", nullptr, "id=\"TEMPLATE_BUTTON\""},
    {"absent picture", "levels/b/b.xml", "src=\"bg.png\"", "src=\"bg2.png\"", Diagnostic::Error,
     "picture \"bg2.png\" is neither a content file nor in an atlas", nullptr, "bg2.png"},
    {"absent template", "levels/a/a.xml", "<TEMPLATE id=\"TEMPLATE_BUTTON\"/>", "<TEMPLATE id=\"TEMPLATE_BUTON\"/>",
     Diagnostic::Error, "template \"TEMPLATE_BUTON\" is not defined", nullptr, "TEMPLATE_BUTON"},
    {"absent behaviour", "levels/a/a.xml", "behaviour=\"RISE\"", "behaviour=\"RISES\"", Diagnostic::Error,
     "behaviour \"RISES\" is not defined", nullptr, "RISES"},
    {"absent frame set", "levels/a/a.xml", "initialFrameSet=\"ON\"", "initialFrameSet=\"OFF\"", Diagnostic::Error,
     "frame set \"OFF\" is not defined", nullptr, "OFF"},
    {"function named in XML that no script defines", "levels/a/a.xml", "mouseReleasedLuaFunction=\"onButton\"",
     "mouseReleasedLuaFunction=\"onButon\"", Diagnostic::Error,
     "the function onButon, which no script in global/ or levels/a/ defines (did you mean onButton?)", nullptr,
     "onButon"},
    {"accept function that no script defines", "levels/a/a.xml", "acceptFunction=\"accept\"",
     "acceptFunction=\"acceptPiece\"", Diagnostic::Error, "the function acceptPiece", nullptr, "acceptPiece"},
    {"Lua syntax error in a script", "global/game.lua", "function update(dt) end", "function update(dt) if end",
     Diagnostic::Error, "Lua syntax error", nullptr, "if end"},
    {"Lua syntax error inside a LUA element", "levels/a/a.xml", "<LUA>soundEvent(\"SFX_HOVER\")</LUA>",
     "<LUA>\nsoundEvent(\"SFX_HOVER\"\n</LUA>", Diagnostic::Error, "Lua syntax error", nullptr, "</LUA>"},
    {"script function called in XML that no script defines", "levels/a/a.xml", "soundEvent(\"SFX_HOVER\")",
     "soundEvnt(\"SFX_HOVER\")", Diagnostic::Warning, "calls the function soundEvnt", nullptr, "soundEvnt"},
    {"undefined function called after joining texts", "levels/a/a.xml", "soundEvent(\"SFX_HOVER\")",
     "soundEvent(\"SFX_\" .. hoverNam())", Diagnostic::Warning, "calls the function hoverNam", nullptr, "hoverNam"},
    {"script changes to a screen that is not described", "global/game.lua", "transitionInScreen(\"SCREEN_B\")",
     "transitionInScreen(\"SCREEN_BB\")", Diagnostic::Error,
     "transitionInScreen: screen \"SCREEN_BB\" is not described in initStart/veskinit.xml (did you mean \"SCREEN_B\"?)",
     nullptr, "SCREEN_BB"},
    {"initial screen not described", "initStart/veskinit.xml", "initial=\"SCREEN_A\"", "initial=\"SCREEN_C\"",
     Diagnostic::Error, "initial screen \"SCREEN_C\" is not described", nullptr, "SCREEN_C"},
    {"screen without its SCREEN element", "levels/b/b.xml", "<SCREEN id=\"SCREEN_B\">", "<SCREEN id=\"SCREEN_BB\">",
     Diagnostic::Error, "screen \"SCREEN_B\" has no SCREEN element", "initStart/veskinit.xml", "SCREEN_B\" rescale"},
    {"level folder that does not exist", "initStart/veskinit.xml", "levels/b/", "levels/c/", Diagnostic::Error,
     "LOADPATH folder \"levels/c/\" holds no content files", nullptr, "levels/c/"},
    {"a font the game does not create", "levels/a/a.xml", "font=\"s\"", "font=\"big\"", Diagnostic::Error,
     "the game creates only \"s\" and \"b\"", "initStart/big_font.xml", nullptr},
    {"absent font description", "initStart/s_font.xml", "", "", Diagnostic::Error, "missing", nullptr, nullptr, true},
    {"absent glyph picture", "fonts/fontImages/s1.png", "", "", Diagnostic::Error, "first s1.png",
     "initStart/s_font.xml", nullptr, true},
    {"more glyphs than characters", "initStart/s_font.xml", "chars=\"AB\"", "chars=\"A\"", Diagnostic::Error,
     "more glyph elements than characters", nullptr, "y=\"-1\""},
    {"malformed text styles", "global/textStyle.xml", "<PARAGRAPH name", "<PARAGRAPH name=", Diagnostic::Error,
     "malformed XML", nullptr, "<PARAGRAPH"},
    {"text style that does not exist", "global/templates.xml", "font=\"ROOT_DEFAULT\"", "font=\"ROOT\"",
     Diagnostic::Warning, "text style \"ROOT\" is not in textStyle.xml", nullptr, "ROOT\""},
    {"boolean that is neither true nor false", "global/templates.xml", "wobbleOnClick=\"true\"",
     "wobbleOnClick=\"sure\"", Diagnostic::Warning, "is not true or false (it reads as false)", nullptr, "sure"},
    {"behaviour part without a type", "global/templates.xml", "<ALPHA type=\"targeted\"", "<ALPHA", Diagnostic::Warning,
     "ALPHA without a type is ignored", nullptr, "<ALPHA"},
    {"component where it is ignored", "levels/a/a.xml", "<EVENT type=\"mouseEntered\">",
     "<EVENT type=\"mouseEntered\"><IMAGE src=\"bg.png\"/>", Diagnostic::Warning, "IMAGE is ignored inside EVENT",
     nullptr, "<EVENT"},
    {"a function the engine calls is missing", "global/game.lua", "function loadGame() end", "", Diagnostic::Warning,
     "no script defines loadGame", "global/", nullptr},
};

// Applies each row to a copy of the clean game, checks the result and looks for one finding that
// matches in severity, message, file and line together. Further findings are tolerated, because
// one mistake can lead to several. A failed EXPECT lets the remaining rows run, while a failed
// ASSERT, which means the row itself does not fit the game, ends the whole test.
TEST_F(ContentCheck, EachMistakeIsNamedWithItsFileAndLine) {
    for (const Mistake& m : kMistakes) {
        // The rows share one test, so this trace is what tells in a failure report which row was
        // being tried.
        SCOPED_TRACE(m.name);
        std::map<std::string, std::string> files = kCleanGame;
        // Must come before the subscript below, which would quietly insert an empty file for a
        // mistyped name.
        ASSERT_TRUE(files.count(m.file)) << m.file;
        std::string& text = files[m.file];
        if (m.remove) {
            // This destroys the string that text refers to, so text must not be used after this
            // point in a row that removes its file.
            files.erase(m.file);
        } else {
            const size_t at = text.find(m.from);
            ASSERT_NE(at, std::string::npos) << m.from;
            text.replace(at, std::strlen(m.from), m.to);
        }
        writeGame(root_, files);
        const CheckRun run = check(root_);
        const std::string expectedFile = m.expectedFile ? m.expectedFile : m.file;
        // Looks in the changed copy, not in kCleanGame, since the edit can add lines. If the
        // expected file is not in the map, the subscript inserts an empty text and lineOf returns
        // -1, which the next check catches. The game is already on disk by now, so the inserted
        // entry does no harm there.
        const int expectedLine = m.lineOf ? lineOf(files[expectedFile], m.lineOf) : 0;
        ASSERT_NE(expectedLine, -1) << "the row's line text is not in " << expectedFile;
        bool found = false;
        // The file is compared as a suffix, so a diagnostic may carry a longer path:
        // "x/levels/a/a.xml" matches "levels/a/a.xml". The size test has to come first, because
        // the unsigned subtraction would wrap for a shorter name and compare would then throw.
        for (const Diagnostic& d : run.diagnostics)
            if (d.severity == m.severity && d.message.find(m.expected) != std::string::npos &&
                d.file.size() >= expectedFile.size() &&
                d.file.compare(d.file.size() - expectedFile.size(), expectedFile.size(), expectedFile) == 0 &&
                (!m.lineOf || d.line == expectedLine))
                found = true;
        EXPECT_TRUE(found) << "expected " << (m.severity == Diagnostic::Error ? "an error" : "a warning") << " \""
                           << m.expected << "\" at " << expectedFile << ":" << expectedLine << "; got:\n"
                           << run.text;
        // Holds a warning to its meaning: content with only this mistake must not be counted as
        // broken, which is also what the exit code test relies on.
        if (m.severity == Diagnostic::Warning) {
            EXPECT_EQ(run.errors, 0) << run.text;
        }
    }
}

TEST_F(ContentCheck, AGameFolderWithABundleHidesItsLooseFiles) {
    // bin/res holds the whole content; a loose file beside it is never read.
    const fs::path content = root_ / "tree";
    writeGame(content, kCleanGame);
    fs::create_directories(root_ / "game" / "bin");
    {
        // Bundle records: nameLength, name, compression, dataLength, data.
        std::ofstream out(root_ / "game" / "bin" / "res", std::ios::binary);
        // Writes the most significant byte first, whatever the machine's own order. The name
        // "initStart/veskinit.xml" has 22 characters, so its length goes out as 00 00 00 16.
        auto be32 = [&](uint32_t v) {
            const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
            out.write(b, 4);
        };
        for (const auto& [name, text] : kCleanGame) {
            be32(static_cast<uint32_t>(name.size()));
            out << name;
            // With zero in the compression field the data follows as plain bytes, and the length
            // after it is simply the size of the text.
            be32(0);
            be32(static_cast<uint32_t>(text.size()));
            out << text;
        }
    }
    // Loose files: one the bundle lacks, one it holds in another version,
    // one it holds as it is (only the first two are hidden edits).
    std::map<std::string, std::string> loose = {{"images/extra.png", "png"},
                                                {"global/game.lua", kCleanGame.at("global/game.lua") + "x = 1\n"},
                                                {"levels/b/b.xml", kCleanGame.at("levels/b/b.xml")}};
    // Aimed at game/res and not at game, because writeGame clears its root first and would
    // otherwise delete the bundle just written.
    writeGame(root_ / "game" / "res", loose);
    const CheckRun run = check(root_ / "game");
    EXPECT_EQ(run.errors, 0) << run.text;
    // Three loose files but two warnings: the unchanged b.xml must pass without a finding. An
    // ASSERT, so a wrong count stops the test before the bundle is cut.
    ASSERT_EQ(run.warnings, 2) << run.text;
    // The ":0:" comes from the layout check() uses, so these searches also pin the finding to the
    // file as a whole and not to a line in it.
    EXPECT_NE(run.text.find("extra.png:0: hidden: while bin/res exists"), std::string::npos) << run.text;
    EXPECT_NE(run.text.find("game.lua:0: hidden: differs from the bundle's copy"), std::string::npos) << run.text;

    // A bundle cut off inside a record is damaged, and says so.
    const auto size = fs::file_size(root_ / "game" / "bin" / "res");
    // The map is sorted by name, so levels/b/b.xml is the last record. Its data is longer than 10
    // bytes, so the cut falls within that data while the length before it still promises the full
    // size.
    fs::resize_file(root_ / "game" / "bin" / "res", size - 10);
    const CheckRun cut = check(root_ / "game");
    EXPECT_NE(cut.text.find("cut off"), std::string::npos) << cut.text;
    EXPECT_GT(cut.errors, 0);
}

// Runs the real program instead of the classes, because the exit status is decided outside
// ContentChecker's diagnostics and is what a calling script sees.
TEST_F(ContentCheck, TheProgramExitsWithOneOnErrorsAndZeroWithOnlyWarnings) {
    const std::string program = TW_CHECK_PROGRAM;
    auto exitCode = [&](const std::map<std::string, std::string>& files) {
        writeGame(root_, files);
        // The quotes keep a path with spaces in one piece. Only standard output is discarded, so
        // messages on standard error still reach the test log.
        const std::string command = "'" + program + "' '" + root_.string() + "' > /dev/null";
        // system() returns a wait status, not the exit code, so it has to be unpacked. A command
        // that did not exit normally becomes -1, which matches neither expected value, and a
        // program the shell cannot find gives 127, which fails as well.
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(exitCode(kCleanGame), 0);
    auto warningOnly = kCleanGame;
    // The first "true" in the templates is the value of wobbleOnClick, and 6 is its length with
    // both quotes. This is the same edit as the boolean row in kMistakes, which shows that it
    // gives a warning and no error.
    warningOnly["global/templates.xml"].replace(warningOnly["global/templates.xml"].find("\"true\""), 6, "\"sure\"");
    EXPECT_EQ(exitCode(warningOnly), 0);
    auto broken = kCleanGame;
    // Replaces the whole file with two elements that are never closed, so the scene is malformed
    // XML and has to count as an error.
    broken["levels/b/b.xml"] = "<VESK><SCREEN id=\"SCREEN_B\">";
    EXPECT_EQ(exitCode(broken), 1);
}
