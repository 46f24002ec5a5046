// The program's entry: the game's session from start to end.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "game/CommandLine.h"
#include "game/GameSession.h"
#include "game/InputScript.h"
#include "game/TestInputDriver.h"
#include "platform/Log.h"
#include "resources/ResourcePaths.h"

namespace {

// TARROWIND_SCREENSHOT=file.png writes the picture of the game's
// TARROWIND_SCREENSHOT_FRAMES-th frame after the splash pictures (default 5)
// and quits; for looking at the output on a machine without a screen.
void armScreenshot(GameEngine& engine) {
    const char* path = getenv("TARROWIND_SCREENSHOT");
    if (!path || !*path) return;
    int frames = 5;
    if (const char* text = getenv("TARROWIND_SCREENSHOT_FRAMES")) frames = atoi(text);
    engine.captureGameFrame(frames, path);
}

// Test-only input, never shown to players:
//   TARROWIND_INPUT=<file>          scripted input (see game/InputScript.h)
//   TARROWIND_MONKEY=<seed>         seeded random input for
//   TARROWIND_MONKEY_SECONDS=<n>    n seconds of the game phase (default 30),
//                                   then the resident memory is logged and
//                                   the program quits
void armTestInput(GameEngine& engine) {
    const char* file = getenv("TARROWIND_INPUT");
    const char* seed = getenv("TARROWIND_MONKEY");
    const bool scripted = file && *file, monkey = seed && *seed;
    if (!scripted && !monkey) return;
    InputScript script;
    if (scripted) {
        std::ifstream in(file, std::ios::binary);
        if (!in) logWarning("input", "input script %s cannot be read", file);
        std::stringstream text;
        text << in.rdbuf();
        script = InputScript::parse(text.str());
        for (const InputScriptError& error : script.errors())
            logWarning("input", "%s:%d: %s", file, error.line, error.reason.c_str());
    }
    auto driver = std::make_unique<TestInputDriver>(std::move(script));
    if (monkey) {
        double seconds = 30;
        if (const char* text = getenv("TARROWIND_MONKEY_SECONDS"); text && atof(text) > 0) seconds = atof(text);
        driver->addMonkey(static_cast<uint32_t>(strtoul(seed, nullptr, 10)), seconds);
        logInfo("monkey", "seed %s for %.0f s", seed, seconds);
    }
    engine.setTestInput(std::move(driver));
}

}  // namespace

int main(int argc, char** argv) {
    const CommandLine line = CommandLine::parse(argc, argv);
    const char* program = argc > 0 ? argv[0] : "tarrowind";
    if (line.action == CommandLine::Action::Help) {
        fputs(CommandLine::usage(program).c_str(), stdout);
        return 0;
    }
    if (line.action == CommandLine::Action::Refuse) {
        fprintf(stderr, "%s: %s\n%s", program, line.problem.c_str(), CommandLine::usage(program).c_str());
        return 2;
    }
    GameSessionOptions options;
    if (!line.gameFolder.empty()) {
        std::string problem;
        const std::string folder = CommandLine::checkGameFolder(line.gameFolder, problem);
        if (folder.empty()) {
            fprintf(stderr, "%s: %s\n", program, problem.c_str());
            return 2;
        }
        ResourcePaths::useGameFolder(String(folder));
        options.playerSubfolder = CommandLine::playerFolderFor(folder);
    }

    // TARROWIND_FAST_SPLASH=1 (tests): the splash pictures pass in a frame
    // each; the game phase begins as soon as the content is loaded.
    if (const char* fast = getenv("TARROWIND_FAST_SPLASH"); fast && atoi(fast) != 0)
        options.shell.fadeInSeconds = options.shell.holdSeconds = options.shell.fadeOutSeconds = 0;
    options.started = [](GameEngine& engine) {
        armScreenshot(engine);
        armTestInput(engine);
    };
    return GameSession(std::move(options)).run();
}
