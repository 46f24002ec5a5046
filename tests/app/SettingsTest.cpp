/*
 * Checks how window settings are turned into text, stored on disk and applied to the global
 * platform state. The tests climb from the parser and formatter, through the folder and file
 * functions, to loadWindowSettings and saveWindowSettings running against a fake store, and end
 * with the real platform writing and reading a real file. Nine values make up a complete set, and
 * their order matters when sets are compared.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TestSupport.h"
#include "platform/Log.h"
#include "platform/window/SdlPlatform.h"
#include "platform/window/SettingsFile.h"

namespace {

// Binary mode keeps the bytes as they are on disk, so line ends can be compared exactly. A file
// that cannot be opened gives an empty string.
std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A last line without its line feed is dropped, because ResY=76 may be the start of ResY=768. Also
// dropped are lines with trailing characters, no value, no name or no equals sign, and numbers
// outside 32 bits: 2147483648 is one too large, while -2147483648 just fits. A carriage return
// before the line feed is accepted, and a repeated name keeps one entry with the later value.
TEST(SettingsText, KeepsOnlyCompleteWellFormedLines) {
    struct Case {
        const char* text;
        SettingsValues expected;
    } cases[] = {
        {"WindowX=12\nWindowY=-20\n", {{"WindowX", 12}, {"WindowY", -20}}},
        {"ResX=1024\nResY=76", {{"ResX", 1024}}},  // cut-off last line
        {"A=12x\nB=\n=5\nC 4\nD=7\n", {{"D", 7}}},
        {"Big=2147483648\nSmall=-2147483648\nMax=2147483647\n", {{"Small", INT32_MIN}, {"Max", INT32_MAX}}},
        {"Fullscreen=1\r\n", {{"Fullscreen", 1}}},
        {"A=1\nA=2\n", {{"A", 2}}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseSettingsText(c.text), c.expected) << c.text;
}

TEST(SettingsText, FormatThenParseGivesTheSameValues) {
    SettingsValues values = nineValues(-20, 0, 5, 6, 300, 200, 1280, 960, 1);
    // Eleven characters cover the first name, the equals sign and -20, which shows that the sign
    // is written.
    EXPECT_EQ(formatSettingsText(values).substr(0, 11), "WindowX=-20");
    EXPECT_EQ(parseSettingsText(formatSettingsText(values)), values);
}

TEST(SettingsFolder, FollowsTheConfigurationFolderAndTheKeyPath) {
    ScopedEnv home("HOME", "/home/player");
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "/cfg");
        // The leading Software part is left out and backslashes become folder separators.
        EXPECT_EQ(settingsDirectoryFor("Software\\Vantorel\\Tarrowind"), "/cfg/Vantorel/Tarrowind");
        // The dot and dot-dot parts are dropped rather than followed, so a key path cannot climb
        // out of the configuration folder; etc and x remain as ordinary folder names.
        EXPECT_EQ(settingsDirectoryFor("Software\\..\\..\\etc\\.\\x"), "/cfg/etc/x");
    }
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ(settingsDirectoryFor("Software\\Vantorel\\Tarrowind"), "/home/player/.config/Vantorel/Tarrowind");
    }
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "relative/path");  // not absolute: ignored
        EXPECT_EQ(settingsDirectoryFor("Software\\Vantorel\\Tarrowind"), "/home/player/.config/Vantorel/Tarrowind");
    }
}

TEST(SettingsFileOnDisk, WritesWholeFileByRenameAndLeavesNoTemporaryFiles) {
    TempFolder folder;
    // The folders a and b don't exist yet: reading must fail without them, and the first write
    // must create them.
    std::string path = folder.path() + "/a/b/settings";
    SettingsValues missing;
    EXPECT_FALSE(readSettingsFile(path, missing));

    ASSERT_TRUE(writeSettingsFile(path, nineValues(1, 2, 3, 4, 500, 600, 800, 600, 0)));
    // The second write replaces an existing file, and the values read back must all come from it.
    ASSERT_TRUE(writeSettingsFile(path, nineValues(9, 9, 9, 9, 900, 900, 1024, 768, 1)));
    SettingsValues read;
    ASSERT_TRUE(readSettingsFile(path, read));
    EXPECT_EQ(read, nineValues(9, 9, 9, 9, 900, 900, 1024, 768, 1));

    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() + "/a/b")) {
        ++entries;
        EXPECT_EQ(entry.path().filename(), "settings");
    }
    EXPECT_EQ(entries, 1);
}

TEST(SettingsFileOnDisk, FailedReplaceKeepsTheOldFileAndCleansUp) {
    TempFolder folder;
    // A folder where the file should be: the rename cannot replace it.
    std::string path = folder.path() + "/settings";
    std::filesystem::create_directory(path);
    // The folder is not empty, so simply removing the target before the rename would fail as well.
    std::ofstream(path + "/keep") << "x";
    EXPECT_FALSE(writeSettingsFile(path, nineValues(1, 2, 3, 4, 5, 6, 7, 8, 9)));
    EXPECT_TRUE(std::filesystem::is_directory(path));
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++entries;
    EXPECT_EQ(entries, 1);  // no temporary file left behind
}

// Loading and saving reach the store through platformState().native, so the fake supplies and
// receives the values and no file is touched.
class WindowSettings : public ::testing::Test {
protected:
    void SetUp() override {
        resetPlatformState();
        platformState().native = &fake;
        platformState().settings.keyPath = "Software\\Vantorel\\Tarrowind";
    }
    void TearDown() override { resetPlatformState(); }
    FakePlatform fake;
};

TEST_F(WindowSettings, IncompleteOrDamagedStoreIsTreatedAsFirstRun) {
    struct Case {
        const char* name;
        bool present;
        SettingsValues values;
    } cases[] = {
        {"no file", false, {}},
        {"eight of nine", true,
         [] {
             // Index 4 is cWindowSizeX. One missing value is enough to reject the other eight.
             SettingsValues v = nineValues(50, 60, 0, 0, 300, 300, 1024, 768, 0);
             v.erase(v.begin() + 4);
             return v;
         }()},
        {"zero width", true, nineValues(50, 60, 0, 0, 300, 300, 0, 768, 0)},
        {"negative height", true, nineValues(50, 60, 0, 0, 300, 300, 1024, -768, 0)},
    };
    for (const Case& c : cases) {
        fake.settingsPresent = c.present;
        fake.stored = c.values;
        PlatformState& s = platformState();
        // These starting values differ from what the cases could apply: fullscreen must turn from
        // false to true, while 7 and 640 must survive. A rejected store therefore changes the mode
        // and leaves position and size alone.
        s.display.fullscreen = false;
        s.window.x = 7;
        s.display.displayWidth = 640;
        loadWindowSettings();
        EXPECT_FALSE(s.settings.loaded) << c.name;
        EXPECT_TRUE(s.display.fullscreen) << c.name;
        EXPECT_EQ(s.window.x, 7) << c.name << ": nothing applied";
        EXPECT_EQ(s.display.displayWidth, 640u) << c.name;
    }
}

TEST_F(WindowSettings, LoadAppliesAllNineWithTheirCorrections) {
    // A negative window x is kept, but a negative y becomes 0. The console rectangle is taken
    // whole or not at all: a width or height of 10, or a y of -1, replaces all four numbers with
    // 0, 0, 256, 256, while 11 x 11 is accepted. The window position, resolution and mode are
    // applied even when the console part is replaced.
    struct Case {
        SettingsValues values;
        int windowX, windowY, consoleX, consoleY, consoleW, consoleH;
    } cases[] = {
        {nineValues(-20, -20, 30, 40, 500, 400, 1024, 768, 0), -20, 0, 30, 40, 500, 400},
        {nineValues(10, 20, 30, 40, 10, 400, 1024, 768, 0), 10, 20, 0, 0, 256, 256},
        {nineValues(10, 20, 30, 40, 400, 10, 1024, 768, 0), 10, 20, 0, 0, 256, 256},
        {nineValues(10, 20, 30, -1, 400, 400, 1024, 768, 0), 10, 20, 0, 0, 256, 256},
        {nineValues(10, 20, 30, 40, 11, 11, 1024, 768, 0), 10, 20, 30, 40, 11, 11},
    };
    for (const Case& c : cases) {
        fake.settingsPresent = true;
        fake.stored = c.values;
        loadWindowSettings();
        const PlatformState& s = platformState();
        EXPECT_TRUE(s.settings.loaded);
        EXPECT_FALSE(s.display.fullscreen);
        EXPECT_EQ(s.display.displayWidth, 1024u);
        EXPECT_EQ(s.display.displayHeight, 768u);
        EXPECT_EQ(s.window.x, c.windowX);
        EXPECT_EQ(s.window.y, c.windowY);
        EXPECT_EQ(s.window.consoleX, c.consoleX);
        EXPECT_EQ(s.window.consoleY, c.consoleY);
        EXPECT_EQ(s.window.consoleWidth, c.consoleW);
        EXPECT_EQ(s.window.consoleHeight, c.consoleH);
    }
}

TEST_F(WindowSettings, SaveRecordsPlacementSizeAndMode) {
    PlatformState& s = platformState();
    fake.window = true;
    s.display.displayWidth = 1024;
    s.display.displayHeight = 768;

    // Full screen: position 0, 0 and "Fullscreen" 1 whatever the window says.
    s.display.fullscreen = true;
    // This rectangle would give 300, 200 if it were used, so the zeros stored below show that it
    // was ignored.
    fake.outer = ScreenRect{300, 200, 1324, 968};
    saveWindowSettings();
    EXPECT_EQ(fake.stored, nineValues(0, 0, 0, 0, 0, 0, 1024, 768, 1));

    // Windowed: the outer top-left, a top above the screen stored as 0.
    s.display.fullscreen = false;
    // The rectangle is 1039 x 840, yet 1024 x 768 is stored: the size comes from the display state
    // and only the position from the window. Left of the screen, -15 is kept.
    fake.outer = ScreenRect{-15, -40, 1024, 800};
    saveWindowSettings();
    EXPECT_EQ(fake.stored, nineValues(-15, 0, 0, 0, 0, 0, 1024, 768, 0));

    // A console window's rectangle goes with it.
    fake.console = true;
    // The store holds a size, not the right and bottom edges: 405 - 5 = 400 and 306 - 6 = 300.
    fake.consoleArea = ScreenRect{5, 6, 405, 306};
    fake.outer = ScreenRect{100, 120, 1140, 926};
    saveWindowSettings();
    EXPECT_EQ(fake.stored, nineValues(100, 120, 5, 6, 400, 300, 1024, 768, 0));
    EXPECT_EQ(fake.saves, 3);
}

TEST_F(WindowSettings, QuittingWhileMinimisedKeepsThePreviousSave) {
    fake.window = true;
    fake.settingsPresent = true;
    fake.stored = nineValues(1, 2, 3, 4, 300, 300, 800, 600, 0);
    fake.minimised = true;
    // A save made now would store Fullscreen as 1 in place of the 0 above, so an unwanted save
    // would show in the values as well as in the count.
    platformState().display.fullscreen = true;
    quitApplication();
    EXPECT_EQ(fake.saves, 0);
    EXPECT_EQ(fake.stored, nineValues(1, 2, 3, 4, 300, 300, 800, 600, 0));
    // Skipping the save must not stop the quit itself: the message is still posted.
    ASSERT_FALSE(fake.messages.empty());
    EXPECT_EQ(fake.messages.back().kind, WindowMessageKind::Quit);
}

// The real store: what one run saves, the next run loads.
TEST(SettingsStoreOnDisk, NextRunLoadsWhatTheLastSaved) {
    TempFolder folder;
    // Set before the platform is created, so that the settings and the log both land in the
    // temporary folder and not in the user's own.
    ScopedEnv xdg("XDG_CONFIG_HOME", folder.path().c_str());
    std::string error;
    auto native = createSdlPlatform(error);
    ASSERT_TRUE(native) << error;

    const char* key = "Software\\Vantorel\\Tarrowind";
    SettingsValues values;
    // Nothing has been saved in the new folder, so the load must report failure.
    EXPECT_FALSE(native->loadSettings(key, values));

    native->saveSettings(key, nineValues(-20, 35, 0, 0, 256, 256, 1024, 768, 0));
    std::string file = folder.path() + "/Vantorel/Tarrowind/settings";
    // The exact text pins the names, their order and the final line feed, without which the parser
    // would drop Fullscreen on the next load.
    EXPECT_EQ(readWhole(file),
              "WindowX=-20\nWindowY=35\ncWindowX=0\ncWindowY=0\ncWindowSizeX=256\ncWindowSizeY=256\n"
              "ResX=1024\nResY=768\nFullscreen=0\n");
    ASSERT_TRUE(native->loadSettings(key, values));
    EXPECT_EQ(values, nineValues(-20, 35, 0, 0, 256, 256, 1024, 768, 0));
    // The debug log lives beside the settings.
    EXPECT_TRUE(std::filesystem::exists(folder.path() + "/Vantorel/Tarrowind/debug.log"));
    setLogDirectory(nullptr);
}

}  // namespace
