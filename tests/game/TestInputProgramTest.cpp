// The test input switches on the real program, run on a small game folder:
// scripted clicks reach a button (and its script) once each, frame captures
// show the scene at design coordinates, and the seeded monkey runs its time
// and ends cleanly with its memory figures in the log.

#include <gtest/gtest.h>

#include <regex>

#include "SmallGame.h"

namespace {

bool noScriptTrouble(const std::string& log) { return log.find("W [script]") == std::string::npos; }

TEST(TestInputProgram, ScriptedClicksReachTheButtonOnceEachAndTheCaptureShowsIt) {
    SmallGame game(TW_GAME_BINARY);
    const std::string shot = game.path("shot.png");
    game.folder.write("input.txt",
                      "# clicks on the button, one beside it, a bad line, a capture, the end\n"
                      "0 move 10 10\n"
                      "2 click 300 200\n"
                      "5 click 310 210   # still on the button\n"
                      "8 click 600 600\n"
                      "9 wiggle 1 2\n"
                      "12 screenshot " +
                          shot +
                          "\n"
                          "14 quit\n");
    ASSERT_EQ(game.run({"TARROWIND_INPUT=" + game.path("input.txt")}), 0) << game.output();

    EXPECT_EQ(readWholeFile(game.playerFolder() + "/clicked.txt"), "BUTTON_A_IMAGE\nBUTTON_A_IMAGE\n");
    const std::string log = readWholeFile(game.debugLog());
    EXPECT_NE(log.find("input.txt:6: unknown command \"wiggle\""), std::string::npos) << log;
    EXPECT_TRUE(noScriptTrouble(log)) << log;

    PngPicture picture;
    ASSERT_TRUE(readPngPicture(shot, picture));
    ASSERT_EQ(picture.width, 1280);
    ASSERT_EQ(picture.height, 960);
    EXPECT_EQ(picture.at(SmallGame::kButtonX, SmallGame::kButtonY), SmallGame::kButtonColour);
    EXPECT_EQ(picture.at(SmallGame::kButtonX + 45, SmallGame::kButtonY + 25), SmallGame::kButtonColour);
    EXPECT_NE(picture.at(SmallGame::kButtonX + 60, SmallGame::kButtonY), SmallGame::kButtonColour);
}

// Keys typed by the script reach the shell in order, one a frame: the debug
// sequence typed as text switches debug mode on (the shell then sends the
// sound event SFX_BOUNCE); a broken sequence does not.
TEST(TestInputProgram, TypedDebugSequenceSwitchesDebugModeOn) {
    struct Case {
        const char* typed;
        const char* sounds;
    } cases[] = {
        {"1 key Escape\n2 text TARROWIN\n", "SFX_BOUNCE\n"},
        {"2 text TARROWIX\n", ""},
        {"2 text tarrow\n3 key I\n4 key N\n", "SFX_BOUNCE\n"},
    };
    for (const Case& c : cases) {
        SmallGame game(TW_GAME_BINARY);
        game.folder.write("input.txt", std::string(c.typed) + "40 quit\n");
        ASSERT_EQ(game.run({"TARROWIND_INPUT=" + game.path("input.txt")}), 0) << game.output();
        EXPECT_EQ(readWholeFile(game.playerFolder() + "/sounds.txt"), c.sounds) << c.typed;
        const std::string log = readWholeFile(game.debugLog());
        EXPECT_NE(log.find("I [input] quit at frame 40"), std::string::npos) << log;
        EXPECT_TRUE(noScriptTrouble(log)) << log;
    }
}

// The monkey runs for its time and quits with status 0, logging the memory
// figures; a quit command on the way (a scripted click on the quit button)
// is ignored so the run lasts.
TEST(TestInputProgram, MonkeyRunsItsTimeAndEndsCleanly) {
    SmallGame game(TW_GAME_BINARY);
    game.folder.write("input.txt", "3 click 1000 800\n");
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(
        game.run({"TARROWIND_MONKEY=11", "TARROWIND_MONKEY_SECONDS=3", "TARROWIND_INPUT=" + game.path("input.txt")}), 0)
        << game.output();
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));

    const std::string log = readWholeFile(game.debugLog());
    EXPECT_NE(log.find("I [monkey] quit command ignored"), std::string::npos) << log;
    std::smatch figures;
    ASSERT_TRUE(std::regex_search(log, figures, std::regex("I \\[monkey\\] rss warm=([0-9]+) end=([0-9]+)"))) << log;
    EXPECT_GT(std::stol(figures[1]), 1000);
    EXPECT_GT(std::stol(figures[2]), 1000);
    EXPECT_TRUE(noScriptTrouble(log)) << log;
}

}  // namespace
