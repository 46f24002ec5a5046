// Real pixels: movies drawn through the OpenGL device on an offscreen window.
// Each frame of a movie is a solid square of its own colour, so the colour
// at a movie's centre tells which frame is on screen. The frames are written
// as PNG files beside the test binary.
#include <cstdlib>

#include "OpenGLTestWindow.h"
#include "SceneFixture.h"
#include "vesk/components/VeskFrameSet.h"
#include "vesk/components/VeskMovie.h"

namespace {

class MovieOpenGL : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.open());
        square("red.png", 0xFFFF0000u);
        square("green.png", 0xFF00FF00u);
        square("blue.png", 0xFF0000FFu);
        square("yellow.png", 0xFFFFFF00u);
        square("cyan.png", 0xFF00FFFFu);
        square("magenta.png", 0xFFFF00FFu);
    }
    void TearDown() override {
        engine.reset();
        gl.close();
    }

    static void square(const char* name, uint32_t argb) {
        const auto png = solidPng(80, 80, argb);
        ASSERT_NE(Image::fromBytes(name, png.data(), png.size(), true), nullptr);
    }

    void startWithScreen(const std::string& body) {
        content.addMainScreen(body);
        engine = makeTestEngine(content);
    }

    // Paints one frame, writes it to `png` and keeps its pixels.
    void frame(const char* png) {
        pixels = paintFrameToPng(*engine, *gl.graphics, kBackground, png);
        ASSERT_FALSE(pixels.empty());
    }

    // Whether every pixel of the w x h rectangle centred on (cx, cy) has
    // the colour (alpha ignored, a few levels of rounding allowed).
    ::testing::AssertionResult filled(int cx, int cy, int w, int h, uint32_t rgb) const {
        for (int y = cy - h / 2; y < cy + h / 2; ++y)
            for (int x = cx - w / 2; x < cx + w / 2; ++x) {
                const uint32_t c = pixels[static_cast<size_t>(y) * 1280 + x];
                for (int shift : {16, 8, 0}) {
                    const int got = (c >> shift) & 0xFF, want = (rgb >> shift) & 0xFF;
                    if (std::abs(got - want) > 3)
                        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex
                                                             << (c & 0xFFFFFF) << ", not " << rgb;
                }
            }
        return ::testing::AssertionSuccess();
    }

    static constexpr uint32_t kBackground = 0xFF202020u;
    OpenGLTestWindow gl;
    MemoryContent content;
    std::unique_ptr<VeskEngine> engine;
    std::vector<uint32_t> pixels;
};

TEST_F(MovieOpenGL, FramesReplaceEachOtherOnScreen) {
    startWithScreen(R"(
        <MOVIE id="loop" x="300" y="300" alwaysPlay="true"><FRAMESET id="colours" interval="0.1">
          <FRAME><IMAGE src="red.png"/></FRAME><FRAME><IMAGE src="green.png"/></FRAME>
          <FRAME><IMAGE src="blue.png"/></FRAME></FRAMESET></MOVIE>
        <MOVIE id="remove" x="700" y="300" alwaysPlay="true"><FRAMESET id="once" interval="0.1" mode="FORWARDREMOVE">
          <FRAME><IMAGE src="yellow.png"/></FRAME><FRAME><IMAGE src="cyan.png"/></FRAME></FRAMESET></MOVIE>
        <MOVIE id="still" x="1000" y="300"><FRAMESET id="wait" interval="0.1">
          <FRAME><IMAGE src="magenta.png"/></FRAME><FRAME><IMAGE src="red.png"/></FRAME></FRAMESET></MOVIE>)");
    const uint32_t background = kBackground & 0xFFFFFF;

    // Only the first frame of each movie shows, centred on its position.
    frame("movie_gl_frame1.png");
    EXPECT_TRUE(filled(300, 300, 78, 78, 0xFF0000));
    EXPECT_TRUE(filled(700, 300, 78, 78, 0xFFFF00));
    EXPECT_TRUE(filled(1000, 300, 78, 78, 0xFF00FF));
    EXPECT_TRUE(filled(300, 300 - 50, 200, 10, background)) << "nothing above the square";
    EXPECT_TRUE(filled(300, 300 + 50, 200, 10, background)) << "nothing below the square";

    // Two updates of 0.06 s pass a 0.1 s frame.
    for (int i = 0; i < 2; ++i) engine->update(0.06f);
    frame("movie_gl_frame2.png");
    EXPECT_TRUE(filled(300, 300, 78, 78, 0x00FF00));
    EXPECT_TRUE(filled(700, 300, 78, 78, 0x00FFFF));
    EXPECT_TRUE(filled(1000, 300, 78, 78, 0xFF00FF)) << "a movie that is not played stays still";

    for (int i = 0; i < 2; ++i) engine->update(0.06f);
    frame("movie_gl_frame3.png");
    EXPECT_TRUE(filled(300, 300, 78, 78, 0x0000FF));
    EXPECT_TRUE(filled(700, 300, 90, 90, background)) << "the removed frame set is gone";

    // The loop comes round; the script starts the still movie and brings
    // the removed one back.
    ASSERT_TRUE(engine->runScript("playMovie('still') resetMovie('remove')"));
    for (int i = 0; i < 2; ++i) engine->update(0.06f);
    frame("movie_gl_frame4.png");
    EXPECT_TRUE(filled(300, 300, 78, 78, 0xFF0000));
    EXPECT_TRUE(filled(700, 300, 78, 78, 0xFFFF00));
    EXPECT_TRUE(filled(1000, 300, 78, 78, 0xFF0000));
}

}  // namespace
