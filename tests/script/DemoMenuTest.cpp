// The demo's title menu through the script library, in-process on the demo
// content the build lays out: clicks on Levels, Back, Credits and Quit, and
// the status line the save game changes at the next start.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DemoGameFixture.h"
#include "game/VeskGameScene.h"
#include "platform/Log.h"
#include "script/LuaVM.h"
#include "vesk/VeskEngine.h"
#include "vesk/VeskScreen.h"

namespace {

class DemoMenuTest : public DemoGameFixture {
protected:
    // Move, press and release in one frame.
    void click(int x, int y) {
        mouse(MouseMovedKind, x, y);
        mouse(MousePressedKind, x, y);
        mouse(MouseReleasedKind, x, y);
    }
    // The menu buttons slide in, so the screen is ready a second and a half
    // after its change has ended.
    bool waitForScreen(const std::string& id) { return DemoGameFixture::waitForScreen(id, 30); }
    std::string scriptText(const char* expression) { return lua(expression); }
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
