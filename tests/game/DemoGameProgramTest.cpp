// The demo game on the real program, offscreen, driven by a test input
// script: the first level won by drags at design coordinates, the result
// frame showing its stars, the save game, and after a restart the second
// level open on the map. Frame numbers leave room for the fastest frame
// rate the program can run at (it sleeps 10 ms after every frame), so every
// screen change and animation has ended when the next input comes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ChildProgram.h"
#include "GameFolder.h"

namespace {

// Centres of board cells and tray slots, in design coordinates.
std::string cell(int column, int row) {
    return std::to_string(344 + column * 96 + 48) + " " + std::to_string(184 + row * 96 + 48);
}
struct Point2 {
    int x, y;
};
std::string slot(int n) { return "1080 " + std::to_string(300 + (n - 1) * 180); }

struct Rgb {
    int r, g, b;
};
Rgb rgb(uint32_t argb) {
    return {static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF), static_cast<int>(argb & 0xFF)};
}

class DemoGameProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A window of the design size, so that captures are in design
        // coordinates.
        folder_.write("config/Vantorel/Tarrowind/settings",
                      "WindowX=10\nWindowY=10\ncWindowX=0\ncWindowY=0\ncWindowSizeX=256\ncWindowSizeY=256\n"
                      "ResX=1024\nResY=768\nFullscreen=0\n");
        std::filesystem::create_directories(folder_.root() + "/runtime");
        std::filesystem::permissions(folder_.root() + "/runtime", std::filesystem::perms::owner_all);
    }

    std::string path(const std::string& relative) const { return folder_.root() + "/" + relative; }
    std::string playerFolder() const { return path("config/Vantorel/Tarrowind"); }

    // Runs the game with the input script; answers its exit status and
    // keeps the debug log of the run.
    int play(const std::string& name, const std::string& script) {
        folder_.write(name, script);
        const std::vector<std::string> environment = {
            "SDL_VIDEODRIVER=offscreen",          "SDL_AUDIODRIVER=dummy",   "XDG_CONFIG_HOME=" + path("config"),
            "XDG_RUNTIME_DIR=" + path("runtime"), "TARROWIND_FAST_SPLASH=1", "TARROWIND_INPUT=" + path(name)};
        const int status = waitForChild(startChildProgram(TW_GAME_BINARY, {}, environment, path("output.txt")), 420);
        log_ += readWholeFile(playerFolder() + "/debug.log");
        return status;
    }

    bool scriptErrors() const {
        return log_.find("Script error") != std::string::npos || log_.find("Script syntax error") != std::string::npos;
    }

    GameFolder folder_;
    std::string log_;
};

TEST_F(DemoGameProgramTest, FirstLevelWonByDragsOpensTheSecondLevelAfterARestart) {
    const std::string result = path("result.png"), map = path("map.png");
    std::string script =
        "# title -> Play -> story -> Skip -> level 1\n"
        "0 move 640 900\n"
        "150 click 440 470\n"
        "400 click 540 820\n";
    // Three red gems in a row, then (once the next tray has scaled in)
    // three blue gems in a column: six gems cleared, the goal of level 1.
    int frame = 700;
    for (int n = 1; n <= 3; ++n, frame += 40)
        script += std::to_string(frame) + " drag " + slot(n) + " " + cell(n - 1, 0) + " 8\n";
    frame += 150;
    for (int n = 1; n <= 3; ++n, frame += 40)
        script += std::to_string(frame) + " drag " + slot(n) + " " + cell(4, n) + " 8\n";
    // The level ends, the result screen comes and its stars scale in.
    script += std::to_string(frame + 500) + " screenshot " + result + "\n" + std::to_string(frame + 502) + " quit\n";
    ASSERT_EQ(play("win.txt", script), 0) << readWholeFile(path("output.txt"));

    const std::string save = readWholeFile(playerFolder() + "/savegame.lua");
    EXPECT_NE(save.find("unlocked = 2,"), std::string::npos) << save;
    PngPicture picture;
    ASSERT_TRUE(readPngPicture(result, picture));
    ASSERT_EQ(picture.width, 1280);
    // Three gold stars (the empty ones are slate blue): a point inside each.
    for (const int x : {520, 640, 760}) {
        const Rgb star = rgb(picture.at(x, x == 640 ? 290 : 310));
        EXPECT_GT(star.r, 180) << x;
        EXPECT_GT(star.r, star.b + 80) << x;
    }

    ASSERT_EQ(play("map.txt",
                   "0 move 640 900\n"
                   "150 click 440 575\n"
                   "450 screenshot " +
                       map + "\n452 quit\n"),
              0)
        << readWholeFile(path("output.txt"));
    ASSERT_TRUE(readPngPicture(map, picture));
    // Level 2's badge is green (open), level 3's grey (locked); points on
    // the badges' faces beside their numbers and locks.
    const Rgb open = rgb(picture.at(470 - 32, 560 + 10)), locked = rgb(picture.at(330 - 32, 360 + 10));
    EXPECT_GT(open.g, open.r + 40);
    EXPECT_GT(open.g, open.b + 20);
    EXPECT_LT(std::abs(locked.r - locked.g), 30);
    EXPECT_LT(locked.g, 140);
    EXPECT_FALSE(scriptErrors()) << log_;
}

TEST_F(DemoGameProgramTest, EscapeOpensThePauseDialogOnTheLevelAndClosesItAgain) {
    const std::string playing = path("playing.png"), paused = path("paused.png"), resumed = path("resumed.png");
    const std::string script =
        "0 move 640 900\n"
        "150 click 440 470\n"
        "400 click 540 820\n"
        "700 screenshot " +
        playing +
        "\n"
        "702 key Escape\n"
        "760 screenshot " +
        paused +
        "\n"
        "762 key Escape\n"
        "820 screenshot " +
        resumed +
        "\n"
        "822 quit\n";
    ASSERT_EQ(play("escape.txt", script), 0) << readWholeFile(path("output.txt"));
    PngPicture before, during, after;
    ASSERT_TRUE(readPngPicture(playing, before));
    ASSERT_TRUE(readPngPicture(paused, during));
    ASSERT_TRUE(readPngPicture(resumed, after));
    // Board cells beside the dialog and the backdrop: the shade darkens
    // them while paused, and they are as before once the dialog is gone.
    const Point2 probes[] = {{360, 520}, {900, 740}, {150, 150}};
    for (const Point2& p : probes) {
        const Rgb a = rgb(before.at(p.x, p.y)), b = rgb(during.at(p.x, p.y)), c = rgb(after.at(p.x, p.y));
        EXPECT_LT(b.r + b.g + b.b, (a.r + a.g + a.b) * 6 / 10) << p.x << "," << p.y;
        EXPECT_LT(std::abs((c.r + c.g + c.b) - (a.r + a.g + a.b)), 12) << p.x << "," << p.y;
    }
    // The dialog is in the paused frame only: its middle differs from the
    // board below it.
    const Rgb panel = rgb(during.at(640, 470)), board = rgb(after.at(640, 470));
    EXPECT_GT(std::abs(panel.r - board.r) + std::abs(panel.g - board.g) + std::abs(panel.b - board.b), 40);
    EXPECT_FALSE(scriptErrors()) << log_;
}

}  // namespace
