#pragma once

// The 1280 x 960 window with an OpenGL context that the real-pixel tests and
// the drawing benchmarks draw into: SDL video, the window, the engine's
// services with the OpenGL device on a fresh process state, and a Graphics
// on it. Close it (or let it go) after every Graphics made on it.

#include <SDL2/SDL.h>

#include <memory>
#include <string>

#include "graphics/Graphics.h"
#include "platform/Display.h"
#include "platform/gfx/GfxOpenGLDevice.h"
#include "app/services/EngineServices.h"

class OpenGLWindow {
public:
    OpenGLWindow() = default;
    ~OpenGLWindow() { close(); }
    OpenGLWindow(const OpenGLWindow&) = delete;
    OpenGLWindow& operator=(const OpenGLWindow&) = delete;

    // Tests keep the window hidden; the benchmarks show theirs.
    enum class Visibility { Hidden, Shown };

    // Empty when the window and a ready Graphics exist, else the reason.
    std::string open(Visibility visibility, EngineServices services = EngineServices()) {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return std::string("SDL: ") + SDL_GetError();
        prepareGLWindowAttributes();
        const Uint32 flags = SDL_WINDOW_OPENGL | (visibility == Visibility::Hidden ? SDL_WINDOW_HIDDEN : 0);
        window = SDL_CreateWindow("Tarrowind", 0, 0, 1280, 960, flags);
        if (!window) return std::string("SDL: ") + SDL_GetError();
        resetEngineServices();
        services.graphics = GfxBackend::OpenGL;
        installEngineServices(services);
        setPlatformNativeWindow(window);
        graphics = std::make_unique<Graphics>();
        if (!graphics->isReady()) return "no OpenGL 3.3 core device";
        return std::string();
    }

    // Images and labels go while the device exists, then the Graphics (and
    // with it the device), then the window.
    void close() {
        if (!window && !graphics) return;
        resetEngineServices();
        graphics.reset();
        if (window) SDL_DestroyWindow(window);
        window = nullptr;
        SDL_Quit();
    }

    SDL_Window* window = nullptr;
    std::unique_ptr<Graphics> graphics;
};
