// The game shell end to end, in-process: real loader thread, real resource
// managers over a throw-away game folder, the recording graphics device, a
// test clock (the frame time is set per frame) and injected keys and mouse
// events. The scene engine is a stand-in that records what reaches it and
// hosts a real Lua state, so the save game and "loadGame()" run for real.
#include "ShellTestSupport.h"
#include "platform/gfx/GfxRecordingDevice.h"
#include "script/LuaVM.h"
#include "text/JLabel.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

class RecordingScene;
RecordingScene* liveScene = nullptr;

class RecordingScene : public GameScene {
public:
    RecordingScene(GameEngine& shell, const std::string& globalScript) : shell(shell) {
        liveScene = this;
        host = std::make_unique<LuaVM>([](const String&) { return String(); });
        host->registerFunction(&RecordingScene::luaAction, "action");
        host->registerFunction(&RecordingScene::luaRecord, "record");
        host->runString(globalScript.c_str());
    }
    ~RecordingScene() override { liveScene = nullptr; }

    void update(float seconds) override { updates.push_back(seconds); }
    void paint(Graphics&) override { ++paints; }
    void keyPressed(int code) override { keys.push_back(code); }
    void mouseDragged(MouseEvent) override { ++mouseEvents; }
    void mouseMoved(MouseEvent) override { ++mouseEvents; }
    void mouseClicked(MouseEvent) override { ++mouseEvents; }
    void mousePressed(MouseEvent) override { ++mouseEvents; }
    void mouseReleased(MouseEvent) override { ++mouseEvents; }
    void changeScreen(const String& id) override { calls.push_back("changeScreen " + id.str()); }
    void setVisibleById(const String& id) override { calls.push_back("visible " + id.str()); }
    void reloadAll() override { calls.push_back("reloadAll"); }
    void toggleIdDebug() override { calls.push_back("ids"); }
    void togglePolygonDebug() override { calls.push_back("polygons"); }
    void toggleShowCoordinates() override { calls.push_back("coordinates"); }

    // action(name): the script route to the shell's listener.
    static int luaAction(lua_State* L) {
        if (liveScene) liveScene->shell.action(luaL_checkstring(L, 1), 0);
        return 0;
    }
    // record(text): lets scripts leave a trace for the test.
    static int luaRecord(lua_State* L) {
        if (liveScene) liveScene->calls.push_back(std::string("script ") + luaL_checkstring(L, 1));
        return 0;
    }

    GameEngine& shell;
    std::unique_ptr<LuaVM> host;
    std::vector<float> updates;
    std::vector<int> keys;
    std::vector<std::string> calls;
    int paints = 0;
    int mouseEvents = 0;
};

const char* kGameScript =
    "function loadGame() record('loadGame') action('ACTION_QUIT') end\n"
    "function soundEvent(name, a, b) record('sound ' .. name) end\n";

class GameShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.writePicture("res/images/ardo.png", 200, 100, 0xE08020);
        folder.writePicture("res/images/vantorel.png", 300, 120, 0x2060A0);
    }
    void TearDown() override {
        releaseLoading();
        shell.reset();
    }

    // Makes the shell; its scene factory waits until releaseLoading()
    // when holdLoading is set, so the test decides when loading ends.
    void makeShell(bool holdLoading, const std::string& script = kGameScript) {
        gate = !holdLoading;
        ShellOptions options = testShellOptions(exitStatus);
        options.sceneFactory = [this, script](GameEngine& engine) -> GameScene* {
            while (!gate.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            scene = new RecordingScene(engine, script);
            return scene;
        };
        shell = std::make_unique<GameEngine>(options);
        shell->startUp();
    }
    void releaseLoading() { gate = true; }
    void finishLoading() {
        releaseLoading();
        shell->waitForLoad();
        ASSERT_TRUE(shell->isLoaded());
    }
    // One frame of the given length.
    void frame(double seconds) {
        platformState().loop.frameSeconds = seconds;
        shell->frame();
    }
    // Frames of 0.3 s until the splash stage changes; returns the new one.
    int runUntilNextStage(int limit = 100) {
        const int start = shell->splashIndex();
        for (int i = 0; i < limit && shell->splashIndex() == start && shell->gamePhase() == 0; ++i) frame(0.3);
        return shell->splashIndex();
    }
    std::string splashName() const { return shell->splashImage() ? shell->splashImage()->name().str() : "(none)"; }

    EngineTestServices services{shellServices()};
    ShellGameFolder folder;
    std::unique_ptr<GameEngine> shell;
    RecordingScene* scene = nullptr;
    std::atomic<bool> gate{true};
    int exitStatus = -1;
};

}  // namespace

TEST_F(GameShellTest, LogosThenTheGameOnceLoadingHasFinished) {
    makeShell(true);
    // No pre-splash picture: the publisher logo is the first stage shown.
    EXPECT_EQ(shell->splashIndex(), 1);
    EXPECT_EQ(splashName(), "images/ardo.png");
    EXPECT_EQ(shell->splashImage()->width(), 200);
    EXPECT_FLOAT_EQ(shell->splashScaleX(), 1.0f);

    EXPECT_EQ(runUntilNextStage(), 2);
    EXPECT_EQ(splashName(), "images/vantorel.png");

    // No post-splash picture: the maker logo fades in a second time and
    // stays while loading goes on.
    EXPECT_EQ(runUntilNextStage(), 4);
    EXPECT_EQ(splashName(), "images/vantorel.png");
    for (int i = 0; i < 200; ++i) frame(0.3);
    EXPECT_EQ(shell->gamePhase(), 0);
    EXPECT_EQ(shell->fadePhase(), 1);
    EXPECT_FLOAT_EQ(shell->splashAlpha(), 1.0f);
    EXPECT_FALSE(shell->isLoaded());

    finishLoading();
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->updates.empty());
    EXPECT_EQ(scene->paints, 0);
    frame(0.05);
    // The switch happens in this frame, which already paints the scene
    // (its update begins with the next frame).
    EXPECT_EQ(shell->gamePhase(), 1);
    EXPECT_EQ(scene->paints, 1);
    frame(0.05);
    ASSERT_EQ(scene->updates.size(), 1u);
    EXPECT_FLOAT_EQ(scene->updates[0], 0.05f);
    EXPECT_EQ(scene->paints, 2);
}

TEST_F(GameShellTest, FastLoadingEntersTheGameWhenTheMakerLogoHasFadedOut) {
    folder.writePicture("postsplash.png", 64, 48, 0x00FF00);
    makeShell(false);
    finishLoading();
    EXPECT_EQ(runUntilNextStage(), 2);
    int frames = 0;
    while (shell->gamePhase() == 0 && frames < 100) {
        frame(0.3);
        ++frames;
        if (shell->gamePhase() == 0) {
            EXPECT_EQ(shell->splashIndex(), 2) << "frame " << frames;
        }
    }
    EXPECT_EQ(shell->gamePhase(), 1);
    // 0.8 s in, 3 s held, 1.5 s out at 0.3 s a frame.
    EXPECT_EQ(frames, 3 + 11 + 6);
    EXPECT_EQ(scene->paints, 1);
}

TEST_F(GameShellTest, FullScreenSplashPicturesFillTheDesignArea) {
    folder.writePicture("presplash.png", 640, 480, 0xFF0000);
    folder.writePicture("postsplash.png", 320, 240, 0x00FF00);
    makeShell(true);
    EXPECT_EQ(shell->splashIndex(), 0);
    EXPECT_EQ(splashName(), "/presplash.png");
    EXPECT_FLOAT_EQ(shell->splashScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(shell->splashScaleY(), 2.0f);
    EXPECT_EQ(runUntilNextStage(), 1);
    EXPECT_EQ(runUntilNextStage(), 2);
    // The post-splash picture shows in the last stage with its own scale.
    EXPECT_EQ(runUntilNextStage(), 4);
    EXPECT_EQ(splashName(), "/postsplash.png");
    EXPECT_FLOAT_EQ(shell->splashScaleX(), 4.0f);
    EXPECT_FLOAT_EQ(shell->splashScaleY(), 4.0f);
}

TEST_F(GameShellTest, UndecodableSplashPictureIsSkipped) {
    folder.write("presplash.png", "not a picture");
    makeShell(false);
    EXPECT_EQ(shell->splashIndex(), 1);
    EXPECT_EQ(splashName(), "images/ardo.png");
}

TEST_F(GameShellTest, MissingLogoShowsThePlaceholderForTheNormalTime) {
    std::filesystem::remove(folder.root() + "/res/images/ardo.png");
    makeShell(true);
    ASSERT_NE(shell->splashImage(), nullptr);
    EXPECT_EQ(splashName(), "images/ardo.png");
    EXPECT_EQ(shell->splashImage()->width(), 200);
    EXPECT_EQ(shell->splashImage()->height(), 50);
    int frames = 0;
    while (shell->splashIndex() == 1 && frames < 100) frame(0.3), ++frames;
    EXPECT_EQ(frames, 3 + 11 + 6);
}

TEST_F(GameShellTest, LongFramesAdvanceTheFadeByAtMostTheCap) {
    makeShell(true);
    ASSERT_EQ(shell->fadePhase(), 0);
    frame(2.0);
    EXPECT_FLOAT_EQ(shell->fadeTimer(), 0.3f);
    EXPECT_FLOAT_EQ(shell->splashAlpha(), 0.3f / 0.8f);
    EXPECT_EQ(shell->splashIndex(), 1);
}

TEST_F(GameShellTest, KeysDuringTheSplashAreDroppedAndLaterOnePerFrame) {
    makeShell(false);
    finishLoading();
    shell->keyDown(57);
    shell->keyUp(57);
    frame(0.01);
    frame(0.01);
    EXPECT_FALSE(DezozeduVaviva::hasQueuedKey());
    while (shell->gamePhase() == 0) frame(0.3);
    EXPECT_TRUE(scene->keys.empty());

    shell->keyDown(57);
    shell->keyUp(57);
    frame(0.01);
    EXPECT_EQ(scene->keys, (std::vector<int>{57}));
    frame(0.01);
    EXPECT_EQ(scene->keys, (std::vector<int>{57, -57}));
}

TEST_F(GameShellTest, MouseReachesTheSceneOnlyInTheGamePhase) {
    makeShell(false);
    finishLoading();
    MouseEvent event;
    shell->mouseMoved(event);
    shell->mousePressed(event);
    EXPECT_EQ(scene->mouseEvents, 0);
    while (shell->gamePhase() == 0) frame(0.3);
    shell->mouseMoved(event);
    shell->mousePressed(event);
    shell->mouseReleased(event);
    shell->mouseClicked(event);
    shell->mouseDragged(event);
    EXPECT_EQ(scene->mouseEvents, 5);
}

TEST_F(GameShellTest, DebugSequenceSwitchesDebugModeOn) {
    makeShell(false);
    finishLoading();
    while (shell->gamePhase() == 0) frame(0.3);
    auto type = [&](std::vector<int> codes) {
        for (int code : codes) {
            shell->keyDown(code);
            frame(0.01);
        }
    };
    const std::vector<int> sequence(std::begin(GameEngine::kDebugSequence), std::end(GameEngine::kDebugSequence));
    scene->calls.clear();
    // One wrong key in the middle starts over.
    type({20, 30, 19, 57});
    EXPECT_EQ(shell->debugCodePosition(), 0);
    // A wrong key that equals the first entry does not count as it.
    type({20, 30, 20, 30});
    EXPECT_EQ(shell->debugCodePosition(), 0);
    // Releases neither advance nor reset.
    type({20, -20, 30, -30});
    EXPECT_EQ(shell->debugCodePosition(), 2);
    EXPECT_FALSE(shell->debugMode());
    type(std::vector<int>(sequence.begin() + 2, sequence.end()));
    EXPECT_TRUE(shell->debugMode());
    EXPECT_EQ(scene->calls, (std::vector<std::string>{"script sound SFX_BOUNCE", "visible BUTTON_SHOW_ALL_LEVELS",
                                                      "visible SKIP_CONVERSATION"}));

    scene->calls.clear();
    scene->keys.clear();
    type({1, 8, 9, 10, 64, 2});
    EXPECT_EQ(scene->keys, (std::vector<int>{1, 8, 9, 10, 64, 2}));
    EXPECT_EQ(scene->calls,
              (std::vector<std::string>{"changeScreen SCREEN_TITLE", "ids", "polygons", "coordinates", "reloadAll",
                                        "visible BUTTON_SHOW_ALL_LEVELS", "visible SKIP_CONVERSATION"}));
}

TEST_F(GameShellTest, QuitCommandWorksOnlyInTheGamePhase) {
    makeShell(false);
    finishLoading();
    // loadGame() sent ACTION_QUIT during loading: nothing happened.
    EXPECT_EQ(scene->calls, (std::vector<std::string>{"script loadGame"}));
    EXPECT_EQ(exitStatus, -1);
    shell->action("ACTION_QUIT", 0);
    EXPECT_EQ(exitStatus, -1);

    while (shell->gamePhase() == 0) frame(0.3);
    shell->action("ACTION_SOMETHING", 0);
    EXPECT_EQ(exitStatus, -1);
    scene->host->runString("action('action_quit')");
    EXPECT_EQ(exitStatus, 1);
}

TEST_F(GameShellTest, SaveGameRunsBeforeLoadGame) {
    // The save game is looked up in the working directory.
    const std::string previous = std::filesystem::current_path().string();
    std::filesystem::current_path(folder.root());
    folder.write("savegame.lua", "record('savegame') level = 7\n");
    makeShell(false, "function loadGame() record('loadGame ' .. tostring(level)) end\n");
    finishLoading();
    std::filesystem::current_path(previous);
    EXPECT_EQ(scene->calls, (std::vector<std::string>{"script savegame", "script loadGame 7"}));
}

TEST_F(GameShellTest, ListenerAnswers) {
    makeShell(false);
    EXPECT_TRUE(shell->textFor(0).isEmpty());
    EXPECT_TRUE(shell->textFor(1).isEmpty());
    EXPECT_EQ(shell->getEngineValue("anything", 3), 0.0f);
    EXPECT_EQ(shell->getEngineValue("", -1), 0.0f);
}

TEST_F(GameShellTest, QuittingDuringLoadingWaitsForTheLoader) {
    makeShell(true);
    std::thread releaser([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        releaseLoading();
    });
    shell.reset();  // must block until load() has returned
    releaser.join();
    EXPECT_TRUE(gate.load());
}

TEST_F(GameShellTest, DeviceResetMarksEveryLabelForRenderingAgain) {
    makeShell(false);
    JLabel first, second;
    first.validate();
    second.validate();
    auto* device = static_cast<GfxRecordingDevice*>(Graphics::device());
    ASSERT_NE(device, nullptr);
    // A device that needs a reset: the next frame resets it and the shell
    // hears of it.
    device->forceCooperativeLevel(GfxResult::DeviceNotReset);
    frame(0.01);
    device->forceCooperativeLevel(GfxResult::Ok);
    EXPECT_FALSE(first.isValid());
    EXPECT_FALSE(second.isValid());
}
