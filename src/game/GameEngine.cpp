#include "game/GameEngine.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "app/Platform.h"
#include "game/VeskGameScene.h"
#include "graphics/Image.h"
#include "platform/Log.h"
#include "resources/ResourceManager.h"
#include "resources/ResourcePaths.h"
#include "script/LuaVM.h"
#include "sound/Sound.h"
#include "text/GfxFont.h"
#include "text/JLabel.h"

namespace {

constexpr float kDesignWidth = 1280.0f;
constexpr float kDesignHeight = 960.0f;
constexpr int kPreSplash = 0, kPublisherLogo = 1, kMakerLogo = 2, kPostSplash = 3, kLastSplash = 4;

bool isPictureName(const std::string& name) {
    return name.size() > 4 && (strcasecmp(name.c_str() + name.size() - 4, ".png") == 0 ||
                               strcasecmp(name.c_str() + name.size() - 4, ".dds") == 0);
}

bool fileExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

GameEngine::GameEngine(ShellOptions options) : options_(std::move(options)), loader_(this) {
    if (!options_.sleep) options_.sleep = [this](int ms) { pause_.sleep(ms); };
    if (!options_.exitProcess) options_.exitProcess = [](int status) { std::_Exit(status); };
}

GameEngine::~GameEngine() {
    // A quit during start-up waits for the loader: load() uses this object.
    loader_.waitfor();
    delete scene_;
    // The resource managers' request threads may still be loading the atlases
    // queued at start-up (a quit during the splash). They create textures on
    // this shell's graphics device and register pictures in the image cache,
    // so they end here, queued requests dropped and their atlases freed,
    // while the device still exists; it goes with the canvas after this.
    ResourceManager::destroyInstances();
}

std::string GameEngine::splashPicturePath(const char* name) { return ResourcePaths::exeParent().str() + name; }

namespace {
// Queued at start-up; the first screen waits for them.
const char* const kStartUpAtlases[] = {"DXT3_ImgAtlas.iaf", "DXT1_ImgAtlas.iaf", "SndAtlas.saf"};
}  // namespace

void GameEngine::startUp() {
    debugMode_ = false;
    setWindowIcon(101);
    setGamePhase(0);

    ResourceManager* preload = ResourceManager::getInstance(1);
    preload->setBundle("preload");
    preload->addFolder("./");
    preload->addFolder("images/");
    preload->start();
    while (preload->isBusy()) options_.sleep(100);

    ResourceManager* content = ResourceManager::getInstance(0);
    content->setBundle("res");
    for (const char* folder :
         {"./", "images/", "fonts/fontImages/", "scripts/", "sounds/", "vesk/", "fonts/", "global/", "levels/"})
        content->addFolder(folder);
    for (const String& path : content->listFolders("levels")) {
        if (path.indexOf(".svn") >= 0) continue;
        String folder("levels/");
        folder.append(ResourceManager::baseName(path));
        folder.append("/");
        content->addFolder(folder);
    }

    // Fonts live until the process ends: "s", and the body font "b" when the
    // content describes one.
    new GfxFont("s", -10, -4);
    if (char* body = content->readBuffer("initStart/b_font.xml")) {
        new GfxFont("b", -10, -4, body);
        delete[] body;
    }

    for (const char* atlas : kStartUpAtlases) content->queueRequest(atlas);
    // The loose sounds are decoded on the same thread after the atlases,
    // while the loader builds the scene; the loader registers them after
    // the scene as before, so their ids and what the scene's scripts see
    // do not depend on which thread was quicker.
    for (const String& name : content->listResources("sounds")) content->queuePreparation(name);
    content->start();

    splashImage_ = nullptr;
    splashIndex_ = -1;
    nextSplash();

    engineReady_.store(false, std::memory_order_release);
    loader_.start();
}

void GameEngine::load() {
    // The atlases queued at start-up load on the content manager's own
    // thread. The tiled pictures are built from their QUAD_ tiles, and the
    // first screen takes its pictures from them: both must wait until the
    // atlases are in, or they find placeholders depending on thread timing.
    waitForStartUpAtlases();
    ImageCache::assembleQuadImages();
    scene_ = options_.sceneFactory ? options_.sceneFactory(*this) : new VeskGameScene(this, options_.sceneOptions);

    ResourceManager* content = ResourceManager::getInstance(0);
    // Each sound registers itself as it loads; its stream stays in the
    // manager's cache (release frees only a stream the cache did not keep).
    for (const String& name : content->listResources("sounds"))
        content->release(content->getResource(name, false, true));
    dropPreparedSounds();

    setSoundUpdatesEnabled(true);
    engineReady_.store(true, std::memory_order_release);

    if (LuaVM* host = LuaVM::instance()) {
        if (fileExists(kSaveGamePath)) host->runFile(kSaveGamePath);
        host->runString("loadGame()");
    }
    loaded_.store(true, std::memory_order_release);
    // The frame loop need not finish its pause to begin the game.
    pause_.wake();
}

// ---- splash ------------------------------------------------------------------

Image* GameEngine::loadFullScreenPicture(const char* name) {
    const std::string path = splashPicturePath(name);
    std::ifstream file(path, std::ios::binary);
    if (!file) return nullptr;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Image* picture = ImageCache::registerImageFromBytes(name, bytes.data(), bytes.size());
    if (picture && picture->width() > 0 && picture->height() > 0) return picture;
    // A picture that does not decode has no size to scale by: skip it.
    logWarning("game", "Splash picture %s could not be read", path.c_str());
    return nullptr;
}

Image* GameEngine::loadLogo(const char* name) {
    ResourceManager* preload = ResourceManager::getInstance(1);
    if (preload->isBundlePresent()) return ImageCache::get(name, true);
    std::string inImages = std::string("images/") + name;
    preload->release(preload->getResource(String(inImages), false, true));
    return ImageCache::get(String(inImages), true);
}

void GameEngine::waitForStartUpAtlases() {
    ResourceManager* content = ResourceManager::getInstance(0);
    // A request thread that never gets through its queue must not hold the
    // game at the logos for ever: after ten seconds loading goes on with
    // what is there. (Real time: the injected sleep stands for the frame
    // loop's pause and may not pause at all.)
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto atlasesPending = [content] {
        for (const char* atlas : kStartUpAtlases)
            if (content->isPending(atlas)) return true;
        return false;
    };
    while (atlasesPending() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (atlasesPending()) logWarning("game", "the atlases are still loading; the first screen may miss pictures");
}

void GameEngine::nextSplash() {
    if (splashIndex_ >= kLastSplash) return;
    splashScaleX_ = splashScaleY_ = 1;
    ++splashIndex_;
    switch (splashIndex_) {
    case kPreSplash:
    case kPostSplash: {
        Image* picture = loadFullScreenPicture(splashIndex_ == kPreSplash ? "/presplash.png" : "/postsplash.png");
        if (picture) {
            splashImage_ = picture;
            splashScaleX_ = kDesignWidth / static_cast<float>(picture->width());
            splashScaleY_ = kDesignHeight / static_cast<float>(picture->height());
        }
        // The post-splash picture is shown by the last stage only.
        if (!picture || splashIndex_ == kPostSplash) {
            const float keepX = splashScaleX_, keepY = splashScaleY_;
            const bool keepScale = picture != nullptr;
            nextSplash();
            if (keepScale) splashScaleX_ = keepX, splashScaleY_ = keepY;
            return;
        }
        break;
    }
    case kPublisherLogo: splashImage_ = loadLogo("ardo.png"); break;
    case kMakerLogo: splashImage_ = loadLogo("vantorel.png"); break;
    case kLastSplash:
        if (isLoaded()) setGamePhase(1);
        break;
    }
    fadePhase_ = 0;
    fadeTimer_ = 0;
    splashAlpha_ = 0;
}

void GameEngine::updateSplash(float seconds) {
    if (splashIndex_ >= kLastSplash && isLoaded()) setGamePhase(1);
    fadeTimer_ += seconds;
    if (fadePhase_ == 0) {
        splashAlpha_ = options_.fadeInSeconds > 0 ? fadeTimer_ / options_.fadeInSeconds : 2.0f;
        if (splashAlpha_ > 1) {
            splashAlpha_ = 1;
            fadePhase_ = 1;
            fadeTimer_ = 0;
        }
    }
    if (fadePhase_ == 1) {
        // The last stage holds until the game phase begins.
        const bool held = options_.holdSeconds > 0 ? fadeTimer_ > options_.holdSeconds : true;
        if (splashIndex_ < kLastSplash && held) {
            fadePhase_ = 2;
            fadeTimer_ = 0;
        }
    }
    if (fadePhase_ == 2) {
        splashAlpha_ = options_.fadeOutSeconds > 0 ? 1 - fadeTimer_ / options_.fadeOutSeconds : -1.0f;
        if (splashAlpha_ < 0) nextSplash();
    }
}

void GameEngine::paintSplash(Graphics& g) {
    g.setColour(0xFFFFFF);
    g.fillRect(0, 0, static_cast<int>(kDesignWidth), static_cast<int>(kDesignHeight));
    if (splashImage_)
        g.drawImageScaled(splashImage_, kDesignWidth / 2, kDesignHeight / 2, AnchorCentre, 0xFFFFFF, splashScaleX_,
                          splashScaleY_, splashAlpha_);
}

// ---- frames ------------------------------------------------------------------

void GameEngine::sleepAfterFrame() {
    if (options_.frameDone) options_.frameDone();
    options_.sleep(kFrameSleepMs);
}

void GameEngine::deliverTestInput() {
    if (testInput_) testInput_->deliver(*this, gameFramesDrawn_, secondsNow());
}

void GameEngine::frame() {
    if (gamePhase() != 0) deliverTestInput();
    if (gamePhase() != 0) followContentChanges();
    handleKeys();
    float seconds = static_cast<float>(frameSeconds());
    if (seconds > kMaxFrameSeconds) seconds = kMaxFrameSeconds;
    if (gamePhase() != 0 && isEngineReady() && scene_) scene_->update(seconds);
    if (gamePhase() == 0) updateSplash(seconds);
    const bool inGame = gamePhase() != 0;
    // The frame that ends the splash is the game phase's first.
    if (inGame) deliverTestInput();
    const bool capturing = inGame && captureFrame_ >= 0 && gameFramesDrawn_ == captureFrame_;
    if (capturing) captureNextFrame(capturePath_.c_str());
    renderFrame();
    if (inGame) ++gameFramesDrawn_;
    if (capturing) {
        captureFrame_ = -1;
        logInfo("game", "Frame capture %s %s", capturePath_.c_str(), lastCaptureWritten() ? "written" : "failed");
        quitApplication();
    }
    sleepAfterFrame();
}

void GameEngine::captureGameFrame(int frames, const std::string& pngPath) {
    captureFrame_ = frames < 0 ? 0 : frames;
    capturePath_ = pngPath;
}

void GameEngine::paintContents(Graphics& g) {
    g.setColour(0x000000);
    g.fillRect(0, 0, static_cast<int>(kDesignWidth), static_cast<int>(kDesignHeight));
    if (gamePhase() == 0) {
        paintSplash(g);
        return;
    }
    if (scene_) scene_->paint(g);
    if (debugMode_) paintProblemOverlay(g);
}

void GameEngine::paintProblemOverlay(Graphics& g) {
    constexpr size_t kMaxCharacters = 150;
    constexpr float kLineHeight = 22, kMargin = 8;
    const std::vector<std::string> lines = recentLogProblems(kProblemOverlayLines);
    if (lines.empty()) return;
    const float height = kLineHeight * static_cast<float>(lines.size()) + 2 * kMargin;
    const float top = kDesignHeight - height;
    g.setAlpha(0.8f);
    g.setColour(0x300000);
    g.fillRect(0, top, static_cast<int>(kDesignWidth), static_cast<int>(height));
    g.setAlpha(1);
    g.setColour(0xFFD040);
    float y = top + kMargin;
    for (const std::string& line : lines) {
        const std::string shown = line.size() > kMaxCharacters ? line.substr(0, kMaxCharacters - 3) + "..." : line;
        g.drawText(String(shown), kMargin, y);
        y += kLineHeight;
    }
}

// ---- input -------------------------------------------------------------------

void GameEngine::handleKeys() {
    if (!hasQueuedKey()) return;
    const int code = popKey();
    if (gamePhase() == 0) return;  // keys during the splash are dropped
    if (isEngineReady() && scene_) scene_->keyPressed(code);

    if (!debugMode_) {
        if (code == kDebugSequence[debugCodePosition_]) {
            if (++debugCodePosition_ == kDebugSequenceLength) {
                debugMode_ = true;
                // Hot reload follows the loose content folder from now on.
                const std::string looseFolder = ResourcePaths::exeParent().str() + "/res";
                if (!contentWatcher_.isWatching() && contentWatcher_.start(looseFolder))
                    logInfo("game", "Debug mode: watching %s for changes", looseFolder.c_str());
                if (LuaVM* host = LuaVM::instance()) host->callFunction("soundEvent", "sid>", "SFX_BOUNCE", 1, 0.0);
                if (scene_) {
                    scene_->setVisibleById("BUTTON_SHOW_ALL_LEVELS");
                    scene_->setVisibleById("SKIP_CONVERSATION");
                }
            }
        } else if (code > 0) {
            debugCodePosition_ = 0;
        }
        return;
    }

    if (!scene_) return;
    switch (code) {
    case 1:  // Escape
        scene_->changeScreen("SCREEN_TITLE");
        stopAllSounds();
        break;
    case 8:  // 7
        scene_->toggleIdDebug();
        break;
    case 9:  // 8
        scene_->togglePolygonDebug();
        break;
    case 10:  // 9
        scene_->toggleShowCoordinates();
        break;
    case 62:  // F4
        if (LuaVM* host = LuaVM::instance()) host->loadScript("sounds.lua");
        break;
    case 64:  // F6
        reloadContent();
        break;
    default: break;
    }
}

void GameEngine::reloadContent() {
    if (!scene_) return;
    scene_->reloadAll();
    if (LuaVM* host = LuaVM::instance(); host && fileExists(kSaveGamePath)) host->runFile(kSaveGamePath);
    scene_->setVisibleById("BUTTON_SHOW_ALL_LEVELS");
    scene_->setVisibleById("SKIP_CONVERSATION");
}

void GameEngine::followContentChanges() {
    if (!debugMode_ || !contentWatcher_.isWatching() || !isEngineReady() || !scene_) return;
    const double now = secondsNow();
    for (std::string& name : contentWatcher_.takeChanges()) {
        if (std::find(changedContent_.begin(), changedContent_.end(), name) == changedContent_.end())
            changedContent_.push_back(std::move(name));
        lastContentChange_ = now;
    }
    if (changedContent_.empty() || now - lastContentChange_ < kHotReloadQuietSeconds) return;

    std::string names;
    bool scenesOrScripts = false;
    ResourceManager* content = ResourceManager::getInstance(0);
    for (const std::string& path : changedContent_) {
        names += (names.empty() ? "" : ", ") + path;
        if (!isPictureName(path)) {
            scenesOrScripts = true;
            continue;
        }
        // A picture the game has loaded is read again under the name it was
        // asked for (its path below the content folder, or its plain name
        // in a picture folder); the cached object takes the new picture
        // over, so everything that holds it shows the change.
        const std::string base = path.substr(path.find_last_of('/') + 1);
        for (int i = 0; i < ImageCache::count(); ++i) {
            Image* image = ImageCache::at(i);
            if (!image) continue;
            const std::string name = ResourcePaths::toDiskPath(image->name().str());
            const bool same =
                name == path || name == base ||
                (path.size() > name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0 &&
                 path[path.size() - name.size() - 1] == '/');
            if (same) content->release(content->getResource(image->name(), false, true));
        }
    }
    logInfo("game", "Hot reload: %s changed", names.c_str());
    changedContent_.clear();
    if (scenesOrScripts) reloadContent();
}

void GameEngine::mouseDragged(MouseEvent event) {
    if (gamePhase() == 1 && isEngineReady() && scene_) scene_->mouseDragged(event);
}
void GameEngine::mouseMoved(MouseEvent event) {
    if (gamePhase() == 1 && isEngineReady() && scene_) scene_->mouseMoved(event);
}
void GameEngine::mouseClicked(MouseEvent event) {
    if (gamePhase() == 1 && isEngineReady() && scene_) scene_->mouseClicked(event);
}
void GameEngine::mousePressed(MouseEvent event) {
    if (gamePhase() == 1 && isEngineReady() && scene_) scene_->mousePressed(event);
}
void GameEngine::mouseReleased(MouseEvent event) {
    if (gamePhase() == 1 && isEngineReady() && scene_) scene_->mouseReleased(event);
}

void GameEngine::deviceRestored() { JLabel::invalidateAll(); }

// ---- listener ------------------------------------------------------------------

void GameEngine::action(const String& name, int) {
    if (gamePhase() != 1 || strcasecmp(name.c_str(), "ACTION_QUIT") != 0) return;
    if (testInput_ && testInput_->hasMonkey()) {
        logInfo("monkey", "quit command ignored");
        return;
    }
    quitApplication();
    options_.exitProcess(1);
}

namespace {

// Code paint 1: the piece timer of the quick levels.
constexpr int kTimerPaintId = 1;

// The timer's colour for the share of time left: gold while more than half
// is left, then through orange to red at a quarter and below.
uint32_t timerColour(float share) {
    constexpr int gold[3] = {0xF2, 0xC1, 0x4E}, red[3] = {0xE0, 0x40, 0x4A};
    const float t = std::clamp((0.5f - share) / 0.25f, 0.0f, 1.0f);
    uint32_t rgb = 0;
    for (int i = 0; i < 3; ++i)
        rgb = rgb << 8 | static_cast<uint32_t>(static_cast<float>(gold[i]) + (red[i] - gold[i]) * t + 0.5f);
    return rgb;
}

// A bar `width` pixels long whose left middle is (x, y), filled to `share`,
// with a small clock face before it whose wedge shows the same share.
void paintTimer(Graphics& g, float share, int width, int x, int y) {
    constexpr int kHeight = 18, kFrame = 3, kDial = 30;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const float alpha = g.alpha();
    const uint32_t fill = timerColour(share);

    g.setColour(0x2F6074);
    g.fillRect(fx - kFrame, fy - kHeight / 2 - kFrame, width + 2 * kFrame, kHeight + 2 * kFrame);
    g.setColour(0x142734);
    g.fillRect(fx, fy - kHeight / 2, width, kHeight);
    const int filled = static_cast<int>(static_cast<float>(width) * share + 0.5f);
    if (filled > 0) {
        g.setColour(fill);
        g.fillRect(fx, fy - kHeight / 2, filled, kHeight);
        // A lighter band along the top edge gives the bar some depth.
        g.setAlpha(alpha * 0.35f);
        g.setColour(0xFFFFFF);
        g.fillRect(fx, fy - kHeight / 2 + 2, filled, 4);
        g.setAlpha(alpha);
    }

    const float dx = fx - kFrame - 8 - kDial, dy = fy - kDial / 2.0f;
    g.fillArc(dx - kFrame, dy - kFrame, kDial + 2 * kFrame, kDial + 2 * kFrame, 0, 360, 0x2F6074, alpha);
    g.fillArc(dx, dy, kDial, kDial, 0, 360, 0x142734, alpha);
    if (share > 0.001f) g.fillArc(dx, dy, kDial, kDial, 90, 90 + 360 * share, fill, alpha);
}

}  // namespace

// Code-paint components: the game's scripts say through "codePaintShare"
// (paint id -> 0..1) how full a gauge is; a negative answer, or scripts
// without that function, draw nothing. The component's value is the
// gauge's width in design pixels.
void GameEngine::paint(Graphics& g, int paintId, int value, int x, int y) {
    if (paintId != kTimerPaintId || value <= 0) return;
    LuaVM* host = LuaVM::instance();
    if (!host || !host->hasFunction("codePaintShare")) return;
    float share = -1.0f;
    if (!host->callFunction("codePaintShare", "i>d", paintId, &share) || !(share >= 0.0f)) return;
    paintTimer(g, std::min(share, 1.0f), value, x, y);
}

String GameEngine::textFor(int value) { return value == 0 ? String(listenerText_) : String(); }

float GameEngine::getEngineValue(const String&, float) { return 0.0f; }
