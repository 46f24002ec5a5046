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
    return GameSession(std::move(options)).run();
}
