#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "app/DezozeduVaviva.h"
#include "game/ContentWatcher.h"
#include "game/FramePause.h"
#include "game/GameScene.h"
#include "game/TestInputDriver.h"
#include "graphics/Graphics.h"
#include "resources/BackgroundLoader.h"
#include "resources/Loadable.h"
#include "vesk/VeskEngine.h"

class Image;
class GameEngine;

// Settings of the shell that tests and benchmarks change; the defaults are
// the game's own.
struct ShellOptions {
    // Builds the scene engine on the loader thread, with the shell as its
    // listener. Null: the game's scene engine, made with sceneOptions.
    std::function<GameScene*(GameEngine& shell)> sceneFactory;
    // Additions to the scene engine's construction (its script library,
    // the particle class); title, size and listener are the shell's.
    VeskEngineOptions sceneOptions;
    // Fade timing of the splash pictures, in seconds.
    float fadeInSeconds = 0.8f;
    float holdSeconds = 3.0f;
    float fadeOutSeconds = 1.5f;
    // Pause after each presented frame (and between the start-up's checks
    // for the first bundle). Unset: a pause that the loader ends early when
    // the content is in.
    std::function<void(int milliseconds)> sleep;
    // Called after each presented frame, before its pause; may be empty.
    std::function<void()> frameDone;
    // Ends the process at once (the quit command).
    std::function<void(int status)> exitProcess;
};

// The game's engine: registers the content with the resource managers,
// shows the splash pictures while a loader thread builds the scene engine,
// loads the sounds and runs the save game, then hands every frame and input
// event to the scene engine. Also the scene engine's listener (the quit
// command) and the keeper of the debug keys. The engine's services (content
// hand-over, vector labels) are installed before it starts (GameSession).
class GameEngine : public DezozeduVaviva, public Initialisable, public VeskListener, public Loadable {
public:
    static constexpr int kSplashStages = 5;
    static constexpr float kMaxFrameSeconds = 0.3f;
    static constexpr int kFrameSleepMs = 10;
    static constexpr int kDebugSequenceLength = 8;
    // T A R R O W I N as keyboard scan codes.
    static constexpr int kDebugSequence[kDebugSequenceLength] = {20, 30, 19, 19, 24, 17, 23, 49};
    static constexpr const char* kSaveGamePath = "savegame.lua";
    // Debug mode draws the last warning and error lines of the log (content
    // that did not load, script errors) over the game.
    static constexpr int kProblemOverlayLines = 5;
    // Debug mode reloads the content when a loose content file changes, once
    // the folder has been quiet this long (an editor may write in steps).
    static constexpr double kHotReloadQuietSeconds = 0.25;

    explicit GameEngine(ShellOptions options = ShellOptions());
    ~GameEngine() override;

    // ---- engine base ------------------------------------------------------
    void startUp() override;
    void frame() override;
    void paintContents(Graphics& g) override;
    void mouseDragged(MouseEvent event) override;
    void mouseMoved(MouseEvent event) override;
    void mouseClicked(MouseEvent event) override;
    void mousePressed(MouseEvent event) override;
    void mouseReleased(MouseEvent event) override;
    void focusLost() override {}
    void focusGained() override {}
    void deviceRestored() override;

    // ---- loader thread ----------------------------------------------------
    void load() override;

    // ---- scene engine listener ----------------------------------------------
    // "ACTION_QUIT" (any case) in the game phase quits at once; everything
    // else does nothing.
    void action(const String& name, int value) override;
    // Draws the game's code-paint gauges (the piece timer).
    void paint(Graphics& g, int paintId, int value, int x, int y) override;
    using Canvas::paint;
    // For 0 the (always empty) listener text; otherwise no text.
    String textFor(int value) override;
    float getEngineValue(const String& name, float value) override;

    // ---- the shell's own steps (public for tests) -----------------------------
    void waitForStartUpAtlases();
    void nextSplash();
    void updateSplash(float seconds);
    void paintSplash(Graphics& g);
    void paintProblemOverlay(Graphics& g);
    void handleKeys();
    // What F6 does: every screen, script and the save game again, staying on
    // the current screen.
    void reloadContent();
    // In debug mode: reloads what changed in the loose content folder.
    void followContentChanges();

    // ---- state ---------------------------------------------------------------
    bool isLoaded() const { return loaded_.load(std::memory_order_acquire); }
    bool isEngineReady() const { return engineReady_.load(std::memory_order_acquire); }
    int gamePhase() const { return gamePhase_.load(std::memory_order_acquire); }
    int splashIndex() const { return splashIndex_; }
    Image* splashImage() const { return splashImage_; }
    float splashAlpha() const { return splashAlpha_; }
    float splashScaleX() const { return splashScaleX_; }
    float splashScaleY() const { return splashScaleY_; }
    int fadePhase() const { return fadePhase_; }
    float fadeTimer() const { return fadeTimer_; }
    bool debugMode() const { return debugMode_; }
    int debugCodePosition() const { return debugCodePosition_; }
    GameScene* scene() const { return scene_; }
    // Blocks until the loader thread has finished (tests, benchmarks).
    void waitForLoad() { loader_.waitfor(); }
    // Writes the picture of the game phase's frame number `frames` (0 is
    // the first game frame) to a PNG file and then quits; for looking at
    // the game without a screen.
    void captureGameFrame(int frames, const std::string& pngPath);
    // Frames painted since the game phase began.
    int gameFramesDrawn() const { return gameFramesDrawn_; }
    // Scripted or random input for tests, delivered at the start of each
    // frame of the game phase. While random input runs, the quit command is
    // logged and ignored, so the run lasts its full time.
    void setTestInput(std::unique_ptr<TestInputDriver> driver) { testInput_ = std::move(driver); }

    // Where the optional full-screen pictures "/presplash.png" and
    // "/postsplash.png" are looked for on disk: the game folder (the parent
    // of the program's folder) followed by the name.
    static std::string splashPicturePath(const char* name);

private:
    // Reads a full-screen splash picture; null when absent or undecodable.
    Image* loadFullScreenPicture(const char* name);
    Image* loadLogo(const char* name);
    void setGamePhase(int phase) { gamePhase_.store(phase, std::memory_order_release); }
    void sleepAfterFrame();
    void deliverTestInput();

    ShellOptions options_;
    FramePause pause_;
    BackgroundLoader loader_;
    std::atomic<bool> loaded_{false};
    std::atomic<bool> engineReady_{false};
    std::atomic<int> gamePhase_{0};
    char listenerText_[256] = {};
    Image* splashImage_ = nullptr;
    int splashIndex_ = -1;
    float splashAlpha_ = 0;
    float splashScaleX_ = 1, splashScaleY_ = 1;
    bool debugMode_ = false;
    int fadePhase_ = 0;
    float fadeTimer_ = 0;
    int debugCodePosition_ = 0;
    GameScene* scene_ = nullptr;  // written once by the loader thread, before engineReady
    int gameFramesDrawn_ = 0;
    int captureFrame_ = -1;
    std::string capturePath_;
    std::unique_ptr<TestInputDriver> testInput_;
    ContentWatcher contentWatcher_;
    std::vector<std::string> changedContent_;
    double lastContentChange_ = 0;
};
