// The program's entry: the game's session from start to end.

#include <cstdlib>

#include "game/GameSession.h"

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

}  // namespace

int main() {
    GameSessionOptions options;
    options.started = armScreenshot;
    return GameSession(std::move(options)).run();
}
