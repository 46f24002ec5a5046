// Broken content on the real program: a scene file or start-up file that
// does not parse is named in the debug log with the parser's position and
// reason, a script error with its file, line and Lua traceback; the game
// keeps running and ends cleanly at its scripted quit.

#include <gtest/gtest.h>

#include <algorithm>

#include "SmallGame.h"

namespace {

// "file:line:column" of the end of a text, as the parser reports a text that
// stops in the middle.
std::string endPosition(const std::string& file, const std::string& text) {
    const long line = 1 + std::count(text.begin(), text.end(), '\n');
    const size_t lastBreak = text.rfind('\n');
    const size_t column = 1 + (lastBreak == std::string::npos ? text.size() : text.size() - lastBreak - 1);
    return file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": XML parse error: ";
}

TEST(ContentErrorsProgram, BrokenContentIsLoggedWithItsPlaceAndTheGameGoesOn) {
    const std::string screen = SmallGame::screenXml();
    // Cut inside the second button's picture tag.
    const std::string truncatedScreen = screen.substr(0, screen.find("quit.png"));
    const std::string script = SmallGame::globalScript();
    const long failingLine = 2 + std::count(script.begin(), script.end(), '\n');
    const std::string brokenStart = "<VESKINIT initial=\"SCREEN_T\">\n  <SCREEN id=\"SCREEN_T\"\n    <LOADPATH/>\n";
    struct Case {
        const char* name;
        std::string file;      // below res/
        std::string content;   // replaces the file
        std::string input;     // scripted input before the quit
        std::string expected;  // in the debug log
    } cases[] = {
        {"truncated scene file", "levels/t/t.xml", truncatedScreen, "",
         endPosition("levels/t/t.xml", truncatedScreen) + "expected "},
        {"broken start-up file", "initStart/veskinit.xml", brokenStart, "",
         "initStart/veskinit.xml:3:5: XML parse error: "},
        {"script error on a click", "global/game.lua",
         SmallGame::globalScript() + "function onButton(id)\n  local entry = Missing[id]\nend\n", "2 click 300 200\n",
         "Script error in onButton(\"BUTTON_A_IMAGE\"): global/game.lua:" + std::to_string(failingLine) +
             ": attempt to index global 'Missing' (a nil value) [at global/game.lua:" + std::to_string(failingLine) +
             " in onButton < [string \"script\"]:1 in main chunk]"},
        {"script syntax error", "global/extra.lua", "function broken(\n  x = \nend\n", "",
         "Script syntax error in global/extra.lua: global/extra.lua:2:"},
    };
    for (const Case& c : cases) {
        SmallGame game(TW_GAME_BINARY);
        game.folder.write("res/" + c.file, c.content);
        game.folder.write("input.txt", c.input + "10 quit\n");
        EXPECT_EQ(game.run({"TARROWIND_INPUT=" + game.path("input.txt")}), 0) << c.name << "\n" << game.output();
        const std::string log = readWholeFile(game.debugLog());
        EXPECT_NE(log.find(c.expected), std::string::npos) << c.name << ": expected " << c.expected << "\n" << log;
        EXPECT_NE(log.find("I [input] quit at frame 10"), std::string::npos) << c.name << "\n" << log;
    }
}

}  // namespace

// In debug mode the last warning and error lines are drawn over the bottom
// of the game; without it the game's own picture is all there is.
TEST(ContentErrorsProgram, DebugModeDrawsTheLastProblemsOverTheGame) {
    for (const bool debug : {false, true}) {
        SmallGame game(TW_GAME_BINARY);
        // The labels' typeface and style, as the build lays them out.
        std::filesystem::create_directories(game.path("res/fonts"));
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                   game.path("res/fonts/DejaVuSans.ttf"));
        game.folder.write("res/global/textStyle.xml",
                          "<StyleTags><STYLE name=\"ROOT_DEFAULT\" typeface=\"DejaVuSans.ttf\" size=\"16\" "
                          "colour=\"0xFFFFFF\"/></StyleTags>\n");
        game.folder.write("res/global/game.lua",
                          SmallGame::globalScript() + "function onButton(id)\n  local entry = Missing[id]\nend\n");
        const std::string shot = game.path("shot.png");
        game.folder.write("input.txt", std::string(debug ? "1 text TARROWIN\n" : "") + "20 click 300 200\n" +
                                           "30 screenshot " + shot + "\n32 quit\n");
        ASSERT_EQ(game.run({"TARROWIND_INPUT=" + game.path("input.txt")}), 0) << game.output();
        PngPicture picture;
        ASSERT_TRUE(readPngPicture(shot, picture));
        ASSERT_EQ(picture.height, 960);
        // The bottom strip: a dark red panel with light text in debug mode,
        // the black of the empty scene otherwise.
        int panel = 0, text = 0, samples = 0;
        for (int y = 900; y < 960; y += 2)
            for (int x = 0; x < 1280; x += 2) {
                const uint32_t p = picture.at(x, y);
                const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                ++samples;
                if (r > 0x18 && r < 0x40 && g < 0x08 && b < 0x08) ++panel;
                if (r > 0x80 && g > 0x60) ++text;
            }
        if (debug) {
            EXPECT_GT(panel, samples / 2) << "the panel";
            EXPECT_GT(text, 50) << "the lines on it";
        } else {
            EXPECT_EQ(panel, 0);
            EXPECT_EQ(text, 0);
        }
        EXPECT_NE(readWholeFile(game.debugLog()).find("Script error in onButton"), std::string::npos);
    }
}
