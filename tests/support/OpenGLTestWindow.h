/*
 * Brings up SDL video, a hidden window and the OpenGL device for a test, and takes them down again
 * in close, which the destructor also calls. A test calls open first and draws through graphics
 * only if it succeeded.
 */
#pragma once

// An offscreen 1280 x 960 window with the OpenGL device installed and a
// Graphics drawing on it: the set-up every real-pixel test shares.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "platform/Display.h"
#include "platform/gfx/GfxOpenGLDevice.h"

class OpenGLTestWindow {
public:
    ~OpenGLTestWindow() { close(); }

    ::testing::AssertionResult open() {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return ::testing::AssertionFailure() << SDL_GetError();
        // SDL reads GL attributes when it creates the window, so they come first.
        prepareGLWindowAttributes();
        window = SDL_CreateWindow("Tarrowind", 0, 0, 1280, 960, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) return ::testing::AssertionFailure() << SDL_GetError();
        setPlatformNativeWindow(window);
        selectGfxBackend(GfxBackend::OpenGL);
        displayGeometry() = DisplayGeometry{};
        graphics = std::make_unique<Graphics>();
        if (!graphics->isReady()) return ::testing::AssertionFailure() << "no OpenGL 3.3 core device";
        return ::testing::AssertionSuccess();
    }

    void close() {
        // Makes a second call harmless, such as the destructor's after an explicit close.
        if (!window && !graphics) return;
        // The cache is emptied while graphics still exists, and the window goes only after both.
        ImageCache::clear();
        graphics.reset();
        selectGfxBackend(GfxBackend::Recording);
        setPlatformNativeWindow(nullptr);
        if (window) SDL_DestroyWindow(window);
        window = nullptr;
        SDL_Quit();
    }

    SDL_Window* window = nullptr;
    std::unique_ptr<Graphics> graphics;
};
