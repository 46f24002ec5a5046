/*
 * Keeps the shared geometry, window pointer and runner as file-local globals, and sends graphics
 * work through the runner when one is set.
 */
#include "platform/Display.h"

#include <atomic>

namespace {
DisplayGeometry geometry;
SDL_Window* nativeWindow = nullptr;
std::atomic<GraphicsThreadRunner> graphicsRunner{nullptr};
}  // namespace

DisplayGeometry& displayGeometry() { return geometry; }
SDL_Window* platformNativeWindow() { return nativeWindow; }
void setPlatformNativeWindow(SDL_Window* window) { nativeWindow = window; }

void setGraphicsThreadRunner(GraphicsThreadRunner runner) { graphicsRunner.store(runner); }

void runOnGraphicsThread(GraphicsThreadWork work, void* context) {
    // A single load serves both test and call, so a concurrent reset cannot make the call go
    // through null.
    if (GraphicsThreadRunner runner = graphicsRunner.load())
        runner(work, context);
    else
        work(context);
}
