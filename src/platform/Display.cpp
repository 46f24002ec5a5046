/*
 * Holds the process's one display geometry and the native window pointer, without owning the
 * window.
 */
#include "platform/Display.h"

namespace {
DisplayGeometry geometry;
SDL_Window* nativeWindow = nullptr;
}  // namespace

DisplayGeometry& displayGeometry() { return geometry; }
SDL_Window* platformNativeWindow() { return nativeWindow; }
void setPlatformNativeWindow(SDL_Window* window) { nativeWindow = window; }
