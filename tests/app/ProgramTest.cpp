// Runs the real program: one copy at a time, no crash without a display,
// and offscreen frames written to a picture in both display modes.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "ChildProgram.h"
#include "TestSupport.h"

namespace {

using Program = ChildProgram;
using Picture = PngPicture;

// Starts the game with exactly the environment given (plus PATH, HOME and
// any sanitizer options).
Program startGame(const std::vector<std::string>& environment, const std::string& outputPath) {
    return startChildProgram(TW_GAME_BINARY, {}, environment, outputPath);
}
int waitForExit(const Program& program, int seconds) { return waitForChild(program, seconds); }
std::string readWhole(const std::string& path) { return readWholeFile(path); }
bool readPng(const std::string& path, Picture& out) { return readPngPicture(path, out); }

class GameProgram : public ::testing::Test {
protected:
    std::vector<std::string> offscreenEnv() const {
        return {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "XDG_CONFIG_HOME=" + config(),
                "XDG_RUNTIME_DIR=" + folder.path()};
    }
    std::string config() const { return folder.path() + "/config"; }
    std::string settingsFile() const { return config() + "/Vantorel/Tarrowind/settings"; }
    TempFolder folder;
};

TEST_F(GameProgram, SecondCopyExitsAtOnceAndChangesNothing) {
    Program first = startGame(offscreenEnv(), folder.path() + "/first.txt");
    // The first copy holds the lock before it opens its log beside the settings.
    std::string log = config() + "/Vantorel/Tarrowind/debug.log";
    for (int i = 0; i < 500 && !std::filesystem::exists(log); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(log));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(waitpid(first.pid, nullptr, WNOHANG), 0) << "the first copy is still running";

    auto started = std::chrono::steady_clock::now();
    Program second = startGame(offscreenEnv(), folder.path() + "/second.txt");
    EXPECT_EQ(waitForExit(second, 10), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_EQ(readWhole(second.outputPath), "") << "the second copy says nothing";
    EXPECT_FALSE(std::filesystem::exists(settingsFile())) << "nothing saved by anyone yet";
    EXPECT_EQ(waitpid(first.pid, nullptr, WNOHANG), 0) << "the first copy keeps running";

    // Asked to end, the first copy saves its settings and exits normally.
    kill(first.pid, SIGTERM);
    EXPECT_EQ(waitForExit(first, 20), 0);
    EXPECT_NE(readWhole(settingsFile()).find("Fullscreen=1\n"), std::string::npos);
}

// Closing the game while the splash shows and the content still loads on the
// worker threads: the program ends normally, with nothing reported by the
// sanitizers in their builds (their reports go to stderr).
TEST_F(GameProgram, QuitDuringTheSplashEndsCleanly) {
    const std::string log = config() + "/Vantorel/Tarrowind/debug.log";
    for (int delayMs : {0, 150, 400}) {
        std::filesystem::remove(log);
        const std::string out = folder.path() + "/quit" + std::to_string(delayMs) + ".txt";
        Program game = startGame(offscreenEnv(), out);
        for (int i = 0; i < 500 && !std::filesystem::exists(log); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        kill(game.pid, SIGTERM);
        EXPECT_EQ(waitForExit(game, 30), 0) << "quit " << delayMs << " ms into the splash";
        const std::string printed = readWhole(out);
        EXPECT_EQ(printed.find("Sanitizer"), std::string::npos) << printed;
        EXPECT_EQ(printed.find("runtime error"), std::string::npos) << printed;
    }
}

TEST_F(GameProgram, WithoutADisplayItSaysHowToRunHeadless) {
    struct Case {
        const char* name;
        std::vector<std::string> env;
    } cases[] = {
        {"nothing set", {"XDG_CONFIG_HOME=" + config(), "XDG_RUNTIME_DIR=" + folder.path()}},
        {"unusable driver",
         {"SDL_VIDEODRIVER=no-such-driver", "XDG_CONFIG_HOME=" + config(), "XDG_RUNTIME_DIR=" + folder.path()}},
    };
    for (const Case& c : cases) {
        Program program = startGame(c.env, folder.path() + "/out.txt");
        int code = waitForExit(program, 20);
        EXPECT_GT(code, 0) << c.name;
        EXPECT_LT(code, 128) << c.name << ": ended by a signal";
        std::string text = readWhole(program.outputPath);
        EXPECT_NE(text.find("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy"), std::string::npos) << c.name;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << c.name << ": " << text;
    }
}

TEST_F(GameProgram, DrawsFramesOffscreenInBothModes) {
    struct Case {
        const char* name;
        const char* settings;  // null: first run
        int width, height;     // of the back buffer
    } cases[] = {
        {"first run, full screen 800 x 600", nullptr, 800, 600},
        {"window 1024 x 768 (design-size back buffer)",
         "WindowX=10\nWindowY=10\ncWindowX=0\ncWindowY=0\ncWindowSizeX=256\ncWindowSizeY=256\nResX=1024\nResY=768\n"
         "Fullscreen=0\n",
         1280, 960},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(config());
        if (c.settings) {
            std::filesystem::create_directories(config() + "/Vantorel/Tarrowind");
            std::ofstream(settingsFile()) << c.settings;
        }
        std::string shot = folder.path() + "/shot.png";
        std::filesystem::remove(shot);
        std::vector<std::string> env = offscreenEnv();
        env.push_back("TARROWIND_SCREENSHOT=" + shot);
        env.push_back("TARROWIND_SCREENSHOT_FRAMES=2");
        Program program = startGame(env, folder.path() + "/out.txt");
        ASSERT_EQ(waitForExit(program, 120), 0) << c.name << "\n" << readWhole(program.outputPath);

        Picture picture;
        ASSERT_TRUE(readPng(shot, picture)) << c.name;
        EXPECT_EQ(picture.width, c.width) << c.name;
        EXPECT_EQ(picture.height, c.height) << c.name;
        // Something was drawn over the whole back buffer: many colours,
        // hardly any of the canvas's plain blue clear left showing, and no
        // black band where the window's surface kept its first, smaller size
        // (the first run changes the display before its first frame).
        std::set<uint32_t> colours;
        int clearBlue = 0, black = 0;
        for (int y = 0; y < picture.height; y += 4) {
            for (int x = 0; x < picture.width; x += 4) {
                uint32_t p = picture.at(x, y);
                colours.insert(p);
                if (p == 0x0000FFu) ++clearBlue;
                if (p == 0) ++black;
            }
        }
        int samples = (picture.width / 4) * (picture.height / 4);
        EXPECT_GT(colours.size(), 16u) << c.name;
        EXPECT_LT(clearBlue, samples / 10) << c.name;
        EXPECT_LT(black, samples / 10) << c.name;
        // The mode the run ended in was remembered.
        EXPECT_NE(readWhole(settingsFile()).find(c.settings ? "Fullscreen=0\n" : "Fullscreen=1\n"), std::string::npos)
            << c.name;
    }
}

}  // namespace
