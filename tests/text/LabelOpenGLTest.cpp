/*
 * Draws a text and the placeholder of a missing picture through the OpenGL backend, reads the
 * frame back and counts pixels by colour in chosen rectangles. The fixture opens the window with
 * vector labels switched on and then installs styles from memory. Counts are compared with loose
 * thresholds, not with a stored picture.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "OpenGLTestWindow.h"
#include "TextTestSupport.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/PngEncoder.h"

namespace {

const char* kDebugStyles =
    "<StyleTags><STYLE name=\"ROOT_DEFAULT\" typeface=\"Sans\" size=\"20\" colour=\"0xFFFFFF\"/></StyleTags>";

void savePng(const char* path, std::vector<uint32_t> argb, int w, int h) {
    // argb is a copy, so the caller's frame keeps its own alpha.
    for (uint32_t& c : argb) c |= 0xFF000000u;  // the frame as seen, without its alpha
    writePngFile(path, argb.data(), w, h);
}

// Real pixels: labels through the OpenGL backend on an offscreen window.
class LabelOpenGL : public ::testing::Test {
protected:
    void SetUp() override {
        EngineServices services;
        services.vectorLabels = true;
        ASSERT_TRUE(gl.open(services));
        TestContent::install(kDebugStyles);
    }
    void TearDown() override { gl.close(); }

    // Declared before the two references so that it exists when they bind to its members; they
    // then see whatever open() stores there.
    OpenGLTestWindow gl;
    SDL_Window*& window = gl.window;
    std::unique_ptr<Graphics>& graphics = gl.graphics;
};

TEST_F(LabelOpenGL, DebugTextAndThePlaceholderNameReachTheScreen) {
    Image* placeholder = ImageCache::get(String("images/missing_picture.png"), true);
    ASSERT_NE(placeholder, nullptr);

    ASSERT_TRUE(graphics->beginScene());
    graphics->clear(nullptr, 0, GfxClearTarget | GfxClearDepth | GfxClearStencil, 0xFF000000u, 1.0f);
    graphics->setColour(0xFFFF00);
    graphics->drawText(String("debug text 123"), 100.0f, 100.0f);
    graphics->drawImage(placeholder, 300.0f, 300.0f);
    // Queued drawing has to be in the frame before it is read back.
    Graphics::flush();

    std::vector<uint32_t> frame(1280 * 960);
    ASSERT_TRUE(graphics->readPixels(0, 0, 1280, 960, frame.data()));
    graphics->endScene();
    savePng("label_gl_frame.png", frame, 1280, 960);

    // The rectangles exclude x1 and y1, and alpha is masked off before the test sees a pixel.
    auto count = [&](int x0, int y0, int x1, int y1, auto test) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (test(frame[static_cast<size_t>(y) * 1280 + x] & 0xFFFFFFu)) ++n;
        return n;
    };
    // Yellow ink right of and below (100, 100), nothing of it above or left.
    auto yellow = [](uint32_t c) { return (c >> 16) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) < 60; };
    EXPECT_GT(count(100, 100, 300, 125, yellow), 100);
    EXPECT_EQ(count(0, 0, 1280, 98, yellow), 0);
    EXPECT_EQ(count(0, 0, 98, 960, yellow), 0);
    // The placeholder: magenta with the white name written at its top left.
    auto magenta = [](uint32_t c) { return c == 0xFF00FFu; };
    auto white = [](uint32_t c) { return (c >> 16) > 220 && ((c >> 8) & 0xFF) > 220 && (c & 0xFF) > 220; };
    // The placeholder covers 200 x 50 = 10000 pixels, so more than half must stay exactly magenta,
    // although yellow is the current colour.
    EXPECT_GT(count(300, 300, 500, 350, magenta), 5000);
    EXPECT_GT(count(300, 300, 500, 325, white), 100);
    EXPECT_EQ(count(300, 330, 500, 350, white), 0);
}

}  // namespace
