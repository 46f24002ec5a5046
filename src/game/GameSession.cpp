#include "game/GameSession.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/Platform.h"
#include "platform/Log.h"
#include "platform/window/SdlPlatform.h"
#include "platform/window/SettingsFile.h"

namespace {

// The scripts read and write the save game ("savegame.lua") by a relative
// name. Running in the player's settings folder keeps it there, beside the
// window settings, rather than wherever the game was started from.
void enterPlayerFolder(const std::string& subfolder) {
    std::string folder = settingsDirectoryFor(GameSession::kSettingsKey);
    if (folder.empty()) return;
    if (!subfolder.empty()) folder += "/" + subfolder;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || chdir(folder.c_str()) != 0)
        logWarning("app", "the save game stays in the working folder: %s cannot be used", folder.c_str());
}

}  // namespace

GameSession::GameSession(GameSessionOptions options) : options_(std::move(options)) {}

int GameSession::run() {
    if (const std::optional<int> status = openWindow()) return *status;
    startShell();
    connectShell();
    const int result = runMainLoop();
    shutDown();
    return result;
}

std::optional<int> GameSession::openWindow() {
    if (options_.singleInstance && !instanceLock_.acquire(kTitle)) return 0;
    if (!displayConfigured()) {
        fprintf(stderr, "%s\n", kHeadlessHint);
        return 1;
    }
    std::string error;
    native_ = createSdlPlatform(error);
    if (!native_) {
        fprintf(stderr, "%s\n", kHeadlessHint);
        return 1;
    }

    installEngineServices(options_.services);

    if (!platformInit(native_.get(), kDesignWidth, kDesignHeight, kTitle, kSettingsKey)) {
        logError("app", "the game window could not be created");
        platformShutdown();
        return 1;
    }
    showWindow(true);
    setWindowIcon(kIconResource);
    if (options_.enterPlayerFolder) enterPlayerFolder(options_.playerSubfolder);
    return std::nullopt;
}

void GameSession::startShell() {
    shell_ = options_.makeShell ? options_.makeShell(options_.shell) : std::make_unique<GameEngine>(options_.shell);
    shell_->startUp();
    if (options_.started) options_.started(*shell_);
}

void GameSession::connectShell() {
    setKeyListener(shell_.get());
    setMouseListener(shell_.get());
    setMouseMotionListener(shell_.get());
    setRunnable(shell_.get());
    setCanvas(shell_.get());
}

void GameSession::disconnectShell() {
    setCanvas(nullptr);
    setKeyListener(nullptr);
    setMouseListener(nullptr);
    setMouseMotionListener(nullptr);
    setRunnable(nullptr);
}

void GameSession::shutDown() {
    disconnectShell();
    shell_.reset();
    // The resource threads end and free their atlases here, not during
    // static destruction, when the byte accounting they update may be gone;
    // the telemetry loggers drop their clients (each stops its thread).
    stopEngineServices();
    platformShutdown();
}
