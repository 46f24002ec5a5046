// The program's entry in the browser: the same game session, with the shell
// sleeping through the browser so each frame hands control back to the page
// (the page draws, plays sound and delivers input only between frames).

#include <emscripten.h>

#include "game/GameSession.h"

int main() {
    GameSessionOptions options;
    // Every tab is its own process with its own memory; there is no other
    // copy to refuse.
    options.singleInstance = false;
    options.shell.sleep = [](int milliseconds) { emscripten_sleep(static_cast<unsigned>(milliseconds)); };
    // Counts the frames for the page (Module.frames: a frame rate for whoever
    // watches the page, and a sign of life for its tests) and notes when the
    // first one was done (Module.firstFrameAt, page clock).
    options.shell.frameDone = [] {
        EM_ASM({
            Module['frames'] = (Module['frames'] || 0) + 1;
            if (!Module['firstFrameAt']) Module['firstFrameAt'] = performance.now();
        });
    };
    return GameSession(std::move(options)).run();
}
