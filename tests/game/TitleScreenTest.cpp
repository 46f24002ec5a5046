// The game from start to title screen, in-process, on the demo content the
// build lays out (game/bin with the bundles "res" and "preload"): the real
// scene engine built on the loader thread, the recording graphics device, a
// test clock and injected mouse input.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "ShellTestSupport.h"
#include "game/VeskGameScene.h"
#include "platform/gfx/GfxRecordingDevice.h"
#include "vesk/VeskEngine.h"
#include "vesk/VeskScreen.h"
#include "vesk/components/VeskImage.h"

namespace {

class TitleScreenTest : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    void start() {
        setenv("XDG_CONFIG_HOME", (std::string(TW_TEST_GAME_DIR) + "/test-config").c_str(), 1);
        services = std::make_unique<EngineTestServices>(shellServices(TW_TEST_GAME_DIR "/bin"));
        shell = std::make_unique<GameEngine>(testShellOptions(exitStatus));
        shell->startUp();
    }
    void TearDown() override { stop(); }
    void stop() {
        shell.reset();
        services.reset();
    }
    void frame(double seconds) {
        platformState().loop.frameSeconds = seconds;
        shell->frame();
    }
    int runUntilNextStage() {
        const int start = shell->splashIndex();
        for (int i = 0; i < 100 && shell->splashIndex() == start && shell->gamePhase() == 0; ++i) frame(0.3);
        return shell->splashIndex();
    }
    VeskEngine& engine() { return static_cast<VeskGameScene*>(shell->scene())->engine(); }
    GfxRecordingDevice* device() { return static_cast<GfxRecordingDevice*>(Graphics::device()); }
    // Whether the last painted frame drew with the picture's texture.
    bool lastFrameDrew(Image* picture) {
        device()->clearRecords();
        shell->renderFrame();
        for (const auto& call : device()->drawCalls())
            if (picture && call.texture == picture->texture()) return true;
        return false;
    }

    std::unique_ptr<EngineTestServices> services;
    std::unique_ptr<GameEngine> shell;
    int exitStatus = -1;
};

}  // namespace

// A quit during the splash: shells destroyed right after start-up, with the
// atlases still queued on the content manager's thread. The request threads
// end with the shell, before its graphics device goes (under the address
// sanitizer a texture made on a freed device is reported).
TEST_F(TitleScreenTest, ShellDestroyedWhileAtlasesLoadEndsTheRequestThreadsFirst) {
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(ResourceManager::hasInstance(0));
        shell.reset();
        EXPECT_FALSE(ResourceManager::hasInstance(0)) << "round " << i;
        EXPECT_FALSE(ResourceManager::hasInstance(1)) << "round " << i;
        stop();
        start();
    }
    shell->waitForLoad();
    EXPECT_TRUE(shell->isLoaded());
}

TEST_F(TitleScreenTest, LogosThenTheTitleScreenWithButtonsThatReactToTheMouse) {
    // The start-up bundle is present: the logos come by their plain names.
    ASSERT_EQ(shell->splashIndex(), 1);
    ASSERT_NE(shell->splashImage(), nullptr);
    EXPECT_EQ(shell->splashImage()->name().str(), "ardo.png");
    EXPECT_GT(shell->splashImage()->width(), 200) << "the logo, not the placeholder";
    frame(0.3);
    EXPECT_TRUE(lastFrameDrew(shell->splashImage()));

    EXPECT_EQ(runUntilNextStage(), 2);
    EXPECT_EQ(shell->splashImage()->name().str(), "vantorel.png");
    frame(0.3);
    EXPECT_TRUE(lastFrameDrew(shell->splashImage()));

    shell->waitForLoad();
    ASSERT_TRUE(shell->isLoaded());
    while (shell->gamePhase() == 0) frame(0.3);

    ASSERT_NE(engine().root(), nullptr);
    EXPECT_EQ(engine().root()->id().str(), "SCREEN_TITLE");
    // The button's picture comes from the menu button template: its first
    // child. The menu slides in before it takes the mouse.
    auto* button = dynamic_cast<VeskComponent*>(engine().find("BUTTON_PLAY", 16));
    ASSERT_NE(button, nullptr);
    auto* buttonImage = dynamic_cast<VeskImage*>(button->childAt(0));
    ASSERT_NE(buttonImage, nullptr);
    for (int i = 0; i < 80; ++i) frame(0.02);
    ASSERT_NE(buttonImage->overImage(), nullptr);
    EXPECT_EQ(buttonImage->overImage()->name().str(), "button_over.png");
    EXPECT_EQ(buttonImage->overlayAlpha(), 0.0f);
    for (int i = 0; i < 5; ++i) frame(0.02);
    EXPECT_TRUE(lastFrameDrew(buttonImage->image()));
    EXPECT_FALSE(lastFrameDrew(buttonImage->overImage()));

    // Hover: the over picture fades in and is painted.
    MouseEvent event;
    event.x = 440;
    event.y = 470;
    event.kind = MouseMovedKind;
    shell->mouseMoved(event);
    for (int i = 0; i < 10; ++i) frame(0.02);
    EXPECT_EQ(buttonImage->overlayImage(), buttonImage->overImage());
    EXPECT_GT(buttonImage->overlayAlpha(), 0.0f);
    EXPECT_TRUE(lastFrameDrew(buttonImage->overImage()));

    // Pressing switches to the down picture.
    event.kind = MousePressedKind;
    event.button = 1;
    shell->mousePressed(event);
    for (int i = 0; i < 10; ++i) frame(0.02);
    EXPECT_EQ(buttonImage->overlayImage(), buttonImage->downImage());
    EXPECT_TRUE(lastFrameDrew(buttonImage->downImage()));

    // Leaving lets the overlay fade out again.
    event.kind = MouseMovedKind;
    event.x = 100;
    event.y = 100;
    shell->mouseReleased(event);
    shell->mouseMoved(event);
    for (int i = 0; i < 40; ++i) frame(0.02);
    EXPECT_NEAR(buttonImage->overlayAlpha(), 0.0f, 1e-5f);
    EXPECT_FALSE(lastFrameDrew(buttonImage->overImage()));
    EXPECT_EQ(exitStatus, -1);
}

TEST_F(TitleScreenTest, SaveGameWrittenByTheScriptsIsReadAtTheNextStart) {
    // The save game lives in the working directory.
    stop();
    char pattern[] = "/tmp/tw-save-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    auto readSave = [&] {
        std::ifstream in(folder + "/savegame.lua");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    for (int run = 1; run <= 3; ++run) {
        start();
        shell->waitForLoad();
        EXPECT_NE(readSave().find("starts = " + std::to_string(run) + ","), std::string::npos) << "run " << run << ":\n"
                                                                                               << readSave();
        stop();
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    start();
}

// The title's backdrop is four tiles of the opaque atlas, which loads on the
// content manager's thread while the loader thread starts. The loader waits
// for the atlases, so the first screen gets the atlas pictures, and the
// tiled picture they make up is assembled, whichever thread runs first.
TEST_F(TitleScreenTest, TheFirstScreenGetsThePicturesOfTheAtlasesQueuedAtStartUp) {
    shell->waitForLoad();
    ASSERT_TRUE(shell->isLoaded());
    EXPECT_FALSE(ResourceManager::getInstance(0)->isBusy());
    for (const char* id : {"TITLE_BACKGROUND_A", "TITLE_BACKGROUND_B", "TITLE_BACKGROUND_C", "TITLE_BACKGROUND_D"}) {
        auto* tile = dynamic_cast<VeskImage*>(engine().find(id, 16));
        ASSERT_NE(tile, nullptr) << id;
        ASSERT_NE(tile->image(), nullptr) << id;
        EXPECT_NE(tile->image()->atlas(), nullptr) << id << ": the placeholder stands in";
        EXPECT_EQ(tile->image()->width(), 640) << id;
    }
    Image* whole = ImageCache::find("images\\title_bg.png");
    ASSERT_NE(whole, nullptr);
    EXPECT_TRUE(whole->isTiled());
    EXPECT_EQ(whole->width(), 1280);
    EXPECT_EQ(whole->height(), 960);
}

TEST_F(TitleScreenTest, AtlasesAndSoundsOfTheDemoAreLoaded) {
    shell->waitForLoad();
    ResourceManager* content = ResourceManager::getInstance(0);
    for (int i = 0; i < 500 && content->isBusy(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(content->isBusy());
    // The opaque atlas (five pages: the four tiles of each of the title and
    // the level backdrops and a panel, named "images\\...") and the
    // translucent one (one page).
    EXPECT_EQ(content->atlasPageCount(), 6);
    for (const char* name : {"gem_red.png", "piece_blue.png", "star_big.png", "images\\gallery_panel.png",
                             "images\\QUAD_level_bg.D.png", "images\\QUAD_title_bg.A.png"}) {
        Image* picture = ImageCache::find(name);
        ASSERT_NE(picture, nullptr) << name;
        EXPECT_NE(picture->atlas(), nullptr) << name;
    }
    // Every sound is registered under its name, the long musics among them:
    // two from the sound atlas and fourteen loose ones.
    for (const char* name : {"sounds\\chime.ogg", "sounds\\pickup.ogg", "sounds/bounce.ogg", "sounds/click.ogg",
                             "sounds/hover.ogg", "sounds/music_title.ogg", "sounds/music_level.ogg",
                             "sounds/music_credits.ogg", "sounds/match.ogg", "sounds/tick.ogg"})
        EXPECT_GE(findSound(name), 0) << name;
    EXPECT_EQ(soundCount(), 16);
    // The loose sounds are decoded while the scene is built but registered
    // after it, in the order of their names, after the atlas's two.
    int id = 1;
    for (const char* name : {"bounce", "click", "combo", "crack", "drop", "hover", "lose", "match", "music_credits",
                             "music_level", "music_title", "refuse", "tick", "win"})
        EXPECT_EQ(findSound(String((std::string("sounds/") + name + ".ogg").c_str())), ++id) << name;
}
