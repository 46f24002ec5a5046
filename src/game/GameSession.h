#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "game/GameEngine.h"
#include "platform/window/InstanceLock.h"
#include "platform/window/NativePlatform.h"
#include "app/services/EngineServices.h"

// What differs between the game's own run and a measured run of it; the
// defaults are the game's.
struct GameSessionOptions {
    // Exit at once, with status 0, while another copy of the game runs.
    bool singleInstance = true;
    // Make the player's settings folder the working folder: the scripts read
    // and write the save game there by a relative name.
    bool enterPlayerFolder = true;
    // A folder below the player's settings folder for the save game (a game
    // run from another folder keeps its own); empty for the program's game.
    std::string playerSubfolder;
    // The services the process installs before the platform starts.
    EngineServices services = EngineServices::game();
    // The shell's settings.
    ShellOptions shell;
    // Makes the shell from `shell`; null makes the game's own GameEngine.
    std::function<std::unique_ptr<GameEngine>(ShellOptions shell)> makeShell;
    // Called once the shell has started, before the first frame.
    std::function<void(GameEngine& shell)> started;
};

// The game's process from start to end, in the one order the ownership
// between the modules allows: one copy at a time, a display checked, the
// native platform and the engine's services, the window (shown, with its
// icon), the player's folder, the shell made and started and given the input
// and the frames, the frame loop; then the shell destroyed, the services
// stopped and the platform shut down.
class GameSession {
public:
    static constexpr unsigned kDesignWidth = 1280;
    static constexpr unsigned kDesignHeight = 960;
    static constexpr const char* kTitle = "Tarrowind";
    static constexpr const char* kSettingsKey = "Software\\Vantorel\\Tarrowind";
    static constexpr int kIconResource = 101;

    explicit GameSession(GameSessionOptions options = GameSessionOptions());
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Runs the game to its end; answers the process's exit status.
    int run();

private:
    // Everything up to the shown window. Without a value the game can run;
    // otherwise the exit status to end with.
    std::optional<int> openWindow();
    void startShell();
    void connectShell();
    void disconnectShell();
    void shutDown();

    GameSessionOptions options_;
    InstanceLock instanceLock_;
    std::unique_ptr<NativePlatform> native_;
    std::unique_ptr<GameEngine> shell_;
};
