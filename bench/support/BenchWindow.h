#pragma once

// The 1280 x 960 OpenGL window the drawing benchmarks draw into, with the
// OpenGL device installed for the Graphics made after it. Destroy every
// Graphics before the window.

#include <SDL2/SDL.h>

#include <cstdio>

#include "platform/Display.h"
#include "platform/gfx/GfxOpenGLDevice.h"

class BenchWindow {
public:
    // False, with the reason on stderr, when there is no window.
    bool open() {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
            return false;
        }
        prepareGLWindowAttributes();
        window_ = SDL_CreateWindow("Tarrowind", 0, 0, 1280, 960, SDL_WINDOW_OPENGL);
        if (!window_) {
            std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
            return false;
        }
        setPlatformNativeWindow(window_);
        selectGfxBackend(GfxBackend::OpenGL);
        return true;
    }

    ~BenchWindow() {
        selectGfxBackend(GfxBackend::Recording);
        setPlatformNativeWindow(nullptr);
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
    }

private:
    SDL_Window* window_ = nullptr;
};
