// Hot reload in debug mode: a scene file and a picture changed in the loose
// content folder of a running game show on the following frames, on the
// same screen.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "SmallGame.h"

namespace {

std::string screenWithText(const std::string& text) {
    std::string screen = SmallGame::screenXml();
    const std::string label =
        "    <TEXT id=\"LABEL\" font=\"s\" text=\"" + text + "\" x=\"640\" y=\"500\" width=\"900\" height=\"60\"/>\n";
    screen.insert(screen.find("  </SCREEN>"), label);
    return screen;
}

// Bright pixels in the text's area.
int litPixels(const PngPicture& picture) {
    int lit = 0;
    for (int y = 440; y < 560; ++y)
        for (int x = 200; x < 1080; ++x)
            if ((picture.at(x, y) & 0xFF) > 0x80) ++lit;
    return lit;
}

TEST(HotReloadProgram, ChangedSceneFileAndPictureShowOnTheNextFrames) {
    SmallGame game(TW_GAME_BINARY);
    // The bitmap font "s" as the build renders it.
    game.folder.write("res/initStart/s_font.xml", readWholeFile(TW_TEST_FONT_DIR "/s_font.xml"));
    std::filesystem::create_directories(game.path("res/fonts"));
    std::filesystem::copy(TW_TEST_FONT_DIR "/fontImages", game.path("res/fonts/fontImages"));
    game.folder.write("res/levels/t/t.xml", screenWithText("WWWWWWWWWW"));
    const std::string before = game.path("before.png"), after = game.path("after.png");
    game.folder.write("input.txt",
                      "1 text TARROWIN\n40 screenshot " + before + "\n250 screenshot " + after + "\n252 quit\n");
    const ChildProgram child = startChildProgram(
        game.program(), {}, game.environment({"TARROWIND_INPUT=" + game.path("input.txt")}), game.path("output.txt"));

    // Once the first picture is taken, the content changes on disk: the
    // text and the button's picture (written to a new file and moved over
    // the old one, as editors save).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(before) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(before)) << game.output();
    game.folder.write("res/levels/t/t.xml", screenWithText("."));
    const std::vector<uint32_t> red(100 * 60, 0xFFE02020u);
    game.folder.write("res/images/box.png.new", encodePng(red.data(), 100, 60));
    std::filesystem::rename(game.path("res/images/box.png.new"), game.path("res/images/box.png"));

    ASSERT_EQ(waitForChild(child, 90), 0) << game.output();
    PngPicture first, second;
    ASSERT_TRUE(readPngPicture(before, first));
    ASSERT_TRUE(readPngPicture(after, second));
    EXPECT_EQ(first.at(SmallGame::kButtonX, SmallGame::kButtonY), SmallGame::kButtonColour);
    EXPECT_EQ(second.at(SmallGame::kButtonX, SmallGame::kButtonY), 0xE02020u);
    EXPECT_GT(litPixels(first), 2000) << "ten letters";
    EXPECT_LT(litPixels(second), 200) << "a full stop";
    const std::string log = readWholeFile(game.debugLog());
    EXPECT_NE(log.find("Hot reload: "), std::string::npos) << log;
    EXPECT_NE(log.find("levels/t/t.xml"), std::string::npos) << log;
    EXPECT_NE(log.find("images/box.png"), std::string::npos) << log;
}

// Without debug mode nothing is watched: the change waits for the next start.
TEST(HotReloadProgram, NothingReloadsWithoutDebugMode) {
    SmallGame game(TW_GAME_BINARY);
    const std::string before = game.path("before.png"), after = game.path("after.png");
    game.folder.write("input.txt", "40 screenshot " + before + "\n150 screenshot " + after + "\n152 quit\n");
    const ChildProgram child = startChildProgram(
        game.program(), {}, game.environment({"TARROWIND_INPUT=" + game.path("input.txt")}), game.path("output.txt"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(before) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::vector<uint32_t> red(100 * 60, 0xFFE02020u);
    game.folder.write("res/images/box.png", encodePng(red.data(), 100, 60));
    ASSERT_EQ(waitForChild(child, 90), 0) << game.output();
    PngPicture second;
    ASSERT_TRUE(readPngPicture(after, second));
    EXPECT_EQ(second.at(SmallGame::kButtonX, SmallGame::kButtonY), SmallGame::kButtonColour);
    EXPECT_EQ(readWholeFile(game.debugLog()).find("Hot reload"), std::string::npos);
}

}  // namespace
