// The program's entry: one copy at a time, the platform up, the engine made
// and started, the frame loop, then everything down in order.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/Platform.h"
#include "game/GameEngine.h"
#include "platform/Display.h"
#include "platform/Log.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/window/InstanceLock.h"
#include "platform/window/SdlPlatform.h"
#include "platform/window/SettingsFile.h"
#include "resources/ResourceManager.h"
#include "sound/Sound.h"
#include "telemetry/EventLogger.h"

namespace {

constexpr unsigned kDesignWidth = 1280;
constexpr unsigned kDesignHeight = 960;
const char* const kSettingsKey = "Software\\Vantorel\\Tarrowind";

void installSound() {
    SoundHooks hooks;
    hooks.initialise = [] { initSound(platformNativeWindow()); };
    hooks.update = [](float seconds) { updateSounds(seconds); };
    hooks.focusChanged = [](bool focused) { setSoundFocus(focused); };
    hooks.shutdown = [] { shutdownSound(); };
    setSoundHooks(hooks);
}

// TARROWIND_SCREENSHOT=file.png writes the picture of the game's
// TARROWIND_SCREENSHOT_FRAMES-th frame after the splash pictures (default 5)
// and quits; for looking at the output on a machine without a screen.
// The scripts read and write the save game ("savegame.lua") by a relative
// name. Running in the player's settings folder keeps it there, beside the
// window settings, rather than wherever the game was started from.
void enterPlayerFolder() {
    const std::string folder = settingsDirectoryFor(kSettingsKey);
    if (folder.empty()) return;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || chdir(folder.c_str()) != 0)
        logWarning("app", "the save game stays in the working folder: %s cannot be used", folder.c_str());
}

void armScreenshot(GameEngine& engine) {
    const char* path = getenv("TARROWIND_SCREENSHOT");
    if (!path || !*path) return;
    int frames = 5;
    if (const char* text = getenv("TARROWIND_SCREENSHOT_FRAMES")) frames = atoi(text);
    engine.captureGameFrame(frames, path);
}

}  // namespace

int main() {
    char title[64];
    snprintf(title, sizeof title, "%s", "Tarrowind");

    InstanceLock instanceLock;
    if (!instanceLock.acquire(title)) return 0;

    if (!displayConfigured()) {
        fprintf(stderr, "%s\n", kHeadlessHint);
        return 1;
    }
    std::string error;
    std::unique_ptr<NativePlatform> native = createSdlPlatform(error);
    if (!native) {
        fprintf(stderr, "%s\n", kHeadlessHint);
        return 1;
    }

    selectGfxBackend(GfxBackend::OpenGL);
    installSound();

    if (!platformInit(native.get(), kDesignWidth, kDesignHeight, title, kSettingsKey)) {
        logError("app", "the game window could not be created");
        platformShutdown();
        return 1;
    }
    showWindow(true);
    setWindowIcon(101);
    enterPlayerFolder();

    auto engine = std::make_unique<GameEngine>();
    engine->startUp();
    armScreenshot(*engine);

    setKeyListener(engine.get());
    setMouseListener(engine.get());
    setMouseMotionListener(engine.get());
    setRunnable(engine.get());
    setCanvas(engine.get());

    int result = runMainLoop();

    setCanvas(nullptr);
    setKeyListener(nullptr);
    setMouseListener(nullptr);
    setMouseMotionListener(nullptr);
    setRunnable(nullptr);
    engine.reset();
    // The resource threads end and free their atlases while the graphics
    // device and the image cache still exist (not during static
    // destruction, when the byte accounting they update may be gone).
    ResourceManager::destroyInstances();
    // Telemetry loggers drop their clients (each stops its sending thread).
    EventLogger::getInstance(1)->clearClients();
    EventLogger::getInstance(0)->clearClients();
    platformShutdown();
    return result;
}
