// The demo's title menu through the script library, in-process on the demo
// content the build lays out: clicks on Levels, Back, Credits and Quit, and
// the status line the save game changes at the next start.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "game/VeskGameScene.h"
#include "platform/Log.h"
#include "script/LuaVM.h"
#include "vesk/VeskEngine.h"
#include "vesk/VeskScreen.h"

namespace {

class DemoMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The scripts write "savegame.lua" into the working folder (the
        // program makes that its settings folder).
        char pattern[] = "/tmp/tw-menu-XXXXXX";
        folder_ = mkdtemp(pattern);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        setLogEchoToStderr(false);
        setLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex_);
            logLines_.push_back(line);
        });
    }
    void TearDown() override {
        stop();
        setLogSink(nullptr);
        setLogEchoToStderr(true);
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }

    // Starts the game and runs frames until the title screen takes input.
    void startGame() {
        setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
        services_ = std::make_unique<EngineTestServices>(shellServices(TW_TEST_GAME_DIR "/bin"));
        shell = std::make_unique<GameEngine>(testShellOptions(exitStatus));
        shell->startUp();
        shell->waitForLoad();
        ASSERT_TRUE(shell->isLoaded());
        for (int i = 0; i < 200 && shell->gamePhase() == 0; ++i) frame(0.3);
        ASSERT_EQ(shell->gamePhase(), 1);
        ASSERT_NE(engine().root(), nullptr);
    }
    void stop() {
        shell.reset();
        services_.reset();
    }
    void frame(double seconds) {
        platformState().loop.frameSeconds = seconds;
        shell->frame();
    }
    VeskEngine& engine() { return static_cast<VeskGameScene*>(shell->scene())->engine(); }
    std::string rootId() { return engine().root() ? engine().root()->id().str() : "<none>"; }

    void click(int x, int y) {
        MouseEvent event;
        event.x = x;
        event.y = y;
        event.button = 1;
        event.kind = MouseMovedKind;
        shell->mouseMoved(event);
        event.kind = MousePressedKind;
        shell->mousePressed(event);
        event.kind = MouseReleasedKind;
        shell->mouseReleased(event);
    }
    // Frames until the root screen is `id` and no change is running.
    // The menu buttons slide in, so the screen is ready a second after
    // its change has ended.
    bool waitForScreen(const std::string& id) {
        for (int i = 0; i < 400; ++i) {
            if (rootId() == id && engine().transitionState() == 0) {
                for (int j = 0; j < 30; ++j) frame(0.05);
                return true;
            }
            frame(0.05);
        }
        return false;
    }
    std::string scriptText(const char* expression) {
        const std::string function = std::string("function probeText() return ") + expression + " end";
        engine().lua().runString(function.c_str());
        const char* out = nullptr;
        engine().lua().callFunction("probeText", ">s", &out);
        return out ? out : "<nil>";
    }
    std::vector<std::string> scriptErrors() {
        std::lock_guard<std::mutex> lock(logMutex_);
        std::vector<std::string> errors;
        for (const std::string& line : logLines_)
            if (line.find("Script error") != std::string::npos) errors.push_back(line);
        return errors;
    }

    std::unique_ptr<GameEngine> shell;
    int exitStatus = -1;

private:
    std::unique_ptr<EngineTestServices> services_;
    std::string folder_;
    std::filesystem::path previous_;
    std::mutex logMutex_;
    std::vector<std::string> logLines_;
};

TEST_F(DemoMenuTest, MenuButtonsChangeScreensAndQuit) {
    startGame();
    ASSERT_TRUE(waitForScreen("SCREEN_TITLE"));
    struct Step {
        int x, y;
        const char* screen;
    } steps[] = {
        {440, 575, "SCREEN_MAP"},      // Levels
        {200, 880, "SCREEN_TITLE"},    // Back
        {840, 575, "SCREEN_CREDITS"},  // Credits
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.screen);
        click(step.x, step.y);
        EXPECT_TRUE(waitForScreen(step.screen)) << "still on " << rootId();
    }
    EXPECT_EQ(scriptText("getCurrentScreenId()"), "SCREEN_CREDITS");
    EXPECT_EQ(exitStatus, -1);

    click(640, 880);  // Back
    ASSERT_TRUE(waitForScreen("SCREEN_TITLE"));
    click(840, 680);  // Quit
    EXPECT_EQ(exitStatus, 1);
    EXPECT_EQ(scriptErrors(), std::vector<std::string>{});
}

TEST_F(DemoMenuTest, SecondStartGreetsThePlayerBackWithoutScriptErrors) {
    startGame();
    EXPECT_EQ(scriptText("getText('TITLE_STATUS')"), "Welcome to Tarrowind");
    stop();
    startGame();
    EXPECT_EQ(scriptText("getText('TITLE_STATUS')"), "Welcome back! Visit 2");
    EXPECT_EQ(scriptErrors(), std::vector<std::string>{});
}

}  // namespace
