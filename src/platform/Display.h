#pragma once

// Window and display geometry shared by the window code, which sets it, and
// the graphics device, which sizes its back buffer and letterbox from it.
// There is one, returned by displayGeometry(); the application shell's state
// holds it as its display group rather than keeping a copy. A default value
// is a window of the design size.
struct DisplayGeometry {
    unsigned designWidth = 1280;  // the space the game is authored in
    unsigned designHeight = 960;
    unsigned displayWidth = 1280;  // current back-buffer size in pixels
    unsigned displayHeight = 960;
    int offsetX = 0;  // letterbox margins in pixels
    int offsetY = 0;
    bool fullscreen = false;
};

DisplayGeometry& displayGeometry();

// The native window the graphics backend draws into (an SDL_Window), or null
// when there is none (tests with the recording device).
struct SDL_Window;
SDL_Window* platformNativeWindow();
void setPlatformNativeWindow(SDL_Window* window);

// Work that must run on the thread the graphics context is current on, such
// as moving the context to a new window. It runs at once on the calling
// thread unless the graphics device draws on a thread of its own; that
// device installs a runner that plays the work there, after everything it
// has been given to draw, and waits for it.
using GraphicsThreadWork = void (*)(void* context);
using GraphicsThreadRunner = void (*)(GraphicsThreadWork work, void* context);
void setGraphicsThreadRunner(GraphicsThreadRunner runner);
void runOnGraphicsThread(GraphicsThreadWork work, void* context);
