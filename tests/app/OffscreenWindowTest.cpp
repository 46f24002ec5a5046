// The real SDL platform on the off-screen video driver: a window that
// changes size gets a drawing surface of its new size, as a window on a
// display does, and the OpenGL context keeps drawing into it.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Display.h"
#include "platform/gfx/GlDriverPin.h"
#include "platform/window/SdlPlatform.h"

namespace {

constexpr unsigned kGlColourBufferBit = 0x00004000;
constexpr unsigned kGlFramebuffer = 0x8D40;
constexpr unsigned kGlRgba = 0x1908;
constexpr unsigned kGlUnsignedByte = 0x1401;

// The few OpenGL and EGL entry points the test calls, from the driver.
struct GlCalls {
    void (*clearColor)(float, float, float, float) = nullptr;
    void (*clear)(unsigned) = nullptr;
    void (*bindFramebuffer)(unsigned, unsigned) = nullptr;
    void (*readPixels)(int, int, int, int, unsigned, unsigned, void*) = nullptr;
    void* (*currentDisplay)() = nullptr;
    void* (*currentSurface)(int) = nullptr;
    unsigned (*querySurface)(void*, void*, int, int*) = nullptr;

    bool load() {
        auto get = [](const char* name) { return SDL_GL_GetProcAddress(name); };
        clearColor = reinterpret_cast<decltype(clearColor)>(get("glClearColor"));
        clear = reinterpret_cast<decltype(clear)>(get("glClear"));
        bindFramebuffer = reinterpret_cast<decltype(bindFramebuffer)>(get("glBindFramebuffer"));
        readPixels = reinterpret_cast<decltype(readPixels)>(get("glReadPixels"));
        currentDisplay = reinterpret_cast<decltype(currentDisplay)>(get("eglGetCurrentDisplay"));
        currentSurface = reinterpret_cast<decltype(currentSurface)>(get("eglGetCurrentSurface"));
        querySurface = reinterpret_cast<decltype(querySurface)>(get("eglQuerySurface"));
        return clearColor && clear && bindFramebuffer && readPixels && currentDisplay && currentSurface &&
               querySurface;
    }
    // Width and height of the surface the context draws into.
    void surfaceSize(int& width, int& height) const {
        constexpr int kEglDraw = 0x3059, kEglWidth = 0x3057, kEglHeight = 0x3056;
        width = height = 0;
        void* display = currentDisplay();
        void* surface = currentSurface(kEglDraw);
        querySurface(display, surface, kEglWidth, &width);
        querySurface(display, surface, kEglHeight, &height);
    }
    // Clears the window's own framebuffer and reads one pixel back as RGBA
    // bytes; a pixel outside the surface keeps the marker it starts with.
    uint32_t clearAndRead(int x, int y) const {
        bindFramebuffer(kGlFramebuffer, 0);
        clearColor(0.0f, 1.0f, 0.0f, 1.0f);
        clear(kGlColourBufferBit);
        uint32_t pixel = 0xDEADBEEFu;
        readPixels(x, y, 1, 1, kGlRgba, kGlUnsignedByte, &pixel);
        return pixel;
    }
};

TEST(OffscreenWindow, DrawingSurfaceFollowsTheWindowsSize) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!driver || std::strcmp(driver, "offscreen") != 0) GTEST_SKIP() << "runs on the off-screen video driver";
    std::string error;
    auto native = createSdlPlatform(error);
    ASSERT_TRUE(native) << error;
    ASSERT_TRUE(native->createWindow("Tarrowind", false, ScreenRect{0, 0, 640, 480}));
    SDL_Window* first = platformNativeWindow();
    ASSERT_NE(first, nullptr);
    SDL_GLContext context = SDL_GL_CreateContext(first);
    ASSERT_NE(context, nullptr) << SDL_GetError();
    // As the engine's device does: the driver stays mapped until the process
    // ends, so the leak checker sees its memory as the driver's.
    pinGraphicsDriverModules();
    ASSERT_EQ(SDL_GL_MakeCurrent(first, context), 0);
    GlCalls gl;
    ASSERT_TRUE(gl.load());
    int width = 0, height = 0;
    gl.surfaceSize(width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);

    const uint32_t green = 0xFF00FF00u;  // RGBA bytes read as a little-endian word
    struct Change {
        bool fullscreen;
        int width, height;
    } changes[] = {{false, 800, 600}, {true, 1024, 768}, {false, 1024, 768}, {false, 320, 200}};
    for (const Change& c : changes) {
        native->setWindowStyle(c.fullscreen, c.width, c.height);
        SDL_Window* now = platformNativeWindow();
        ASSERT_NE(now, nullptr);
        int windowWidth = 0, windowHeight = 0;
        SDL_GetWindowSize(now, &windowWidth, &windowHeight);
        EXPECT_EQ(windowWidth, c.width);
        EXPECT_EQ(windowHeight, c.height);
        // The same context, now on the window that has the new size.
        EXPECT_EQ(SDL_GL_GetCurrentContext(), context);
        EXPECT_EQ(SDL_GL_GetCurrentWindow(), now);
        gl.surfaceSize(width, height);
        EXPECT_EQ(width, c.width) << c.width << " x " << c.height;
        EXPECT_EQ(height, c.height) << c.width << " x " << c.height;
        EXPECT_EQ(gl.clearAndRead(c.width - 1, c.height - 1), green) << "the far corner of " << c.width;
    }
    SDL_GL_MakeCurrent(platformNativeWindow(), nullptr);
    SDL_GL_DeleteContext(context);
    native->destroyWindow();
}

}  // namespace
