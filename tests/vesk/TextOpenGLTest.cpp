// Real pixels: texts and a text input of a scene drawn with the bitmap font
// the font tool renders, through the OpenGL device on an offscreen window.
// The frames are written as PNG files beside the test binary.
#include <SDL2/SDL.h>

#include <fstream>
#include <iterator>

#include "OpenGLTestWindow.h"
#include "SceneFixture.h"
#include "platform/gfx/GfxOpenGLDevice.h"
#include "text/GfxFont.h"
#include "vesk/components/VeskText.h"
#include "vesk/components/VeskTextInput.h"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TextOpenGL : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.open());

        // The font as the game makes it: letter spacing -10, line spacing -4.
        const std::string dir = TW_TEST_BITMAP_FONT_DIR;
        const std::string description = readFile(dir + "/s_font.xml");
        ASSERT_FALSE(description.empty());
        for (int i = 0;; ++i) {
            const std::string name = "s" + std::to_string(i) + ".png";
            const std::string png = readFile(dir + "/fontImages/" + name);
            if (png.empty()) break;
            Image::fromBytes(String(name), reinterpret_cast<const uint8_t*>(png.data()), png.size(), true);
        }
        font = std::make_unique<GfxFont>(String("s"), -10, -4, description.c_str());
        ASSERT_GT(font->glyphCount(), 90);
    }
    void TearDown() override {
        engine.reset();
        font.reset();
        gl.close();
    }

    void startWithScreen(const std::string& body) {
        content.addMainScreen(body);
        engine = makeTestEngine(content);
    }

    // Paints one frame, writes it to `png` and keeps its pixels.
    void frame(const char* png) {
        pixels = paintFrameToPng(*engine, *graphics, 0xFF202020u, png);
        ASSERT_FALSE(pixels.empty());
    }
    // Pixels of glyph faces in a rectangle: clearly brighter than the dark
    // background, and bluish (glyphs are tinted 0x99CCFF), so red is the
    // weakest channel.
    int inked(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint32_t c = pixels[static_cast<size_t>(y) * 1280 + x];
                const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
                if ((r + g + b) / 3 > 70 && b > r && g > r) ++n;
            }
        return n;
    }
    // Columns in [x0, x1) of the band [y0, y1) that hold ink.
    int inkedColumns(int x0, int x1, int y0, int y1) const {
        int n = 0;
        for (int x = x0; x < x1; ++x)
            if (inked(x, y0, x + 1, y1) > 0) ++n;
        return n;
    }

    OpenGLTestWindow gl;
    SDL_Window*& window = gl.window;
    std::unique_ptr<Graphics>& graphics = gl.graphics;
    std::unique_ptr<GfxFont> font;
    MemoryContent content;
    std::unique_ptr<VeskEngine> engine;
    std::vector<uint32_t> pixels;
};

}  // namespace

TEST_F(TextOpenGL, WrappedPagedAndTypedTextReachTheScreen) {
    startWithScreen(R"(
        <TEXT id="para" handle="TC" x="640" y="100" width="600"
              text="The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs!"/>
        <TEXT id="paged" handle="TL" x="100" y="500" width="500" displayLineCount="1"
              text="First page of words. Second page here."/>
        <TEXT id="appear" handle="TL" x="100" y="700" appearSpeed="10" text="LETTERS APPEAR ONE BY ONE"/>
        <TEXTINPUT id="name" handle="TL" x="100" y="850" maxlength="8"/>)");
    auto* para = dynamic_cast<VeskTextBitmap*>(engine->find("para", VeskTypeText));
    auto* paged = dynamic_cast<VeskTextBitmap*>(engine->find("paged", VeskTypeText));
    ASSERT_NE(para, nullptr);
    ASSERT_NE(paged, nullptr);
    EXPECT_GE(para->block().lineCount(), 2);
    EXPECT_LE(para->width(), 600 + 40) << "lines break before the wrap width (a word may overhang a little)";
    EXPECT_EQ(paged->block().lineCount(), 2);
    const int lineHeight = font->scaledLineHeight();

    for (int key : {35, 30, 22, 31}) engine->keyPressed(key);  // H A U S
    for (int i = 0; i < 8; ++i) engine->update(0.05f);         // 0.4 s: about four letters begun
    frame("text_gl_frame1.png");

    // The centred paragraph: ink left and right of the centre, within the
    // wrap width, two lines high.
    const int paraBottom = 100 + para->height();
    EXPECT_GT(inked(340, 100, 640, paraBottom), 500);
    EXPECT_GT(inked(640, 100, 940, paraBottom), 500);
    EXPECT_EQ(inked(0, 100, 300, paraBottom), 0);
    EXPECT_EQ(inked(980, 100, 1280, paraBottom), 0);
    EXPECT_GT(inked(340, 100 + lineHeight, 940, paraBottom), 300) << "the second line";

    // One line per page: only the first line shows.
    EXPECT_GT(inked(100, 500, 700, 500 + lineHeight), 300);
    EXPECT_EQ(inked(0, 500 + lineHeight + 4, 1280, 690), 0);

    // Appearing: only the first few letters have begun.
    const int appearedColumns = inkedColumns(90, 1000, 690, 700 + lineHeight);
    EXPECT_GT(appearedColumns, 10);
    EXPECT_EQ(inked(250, 690, 1280, 700 + lineHeight + 10), 0) << "later letters have not begun";

    // The input shows the typed letters and its caret.
    EXPECT_EQ(dynamic_cast<VeskTextInputBitmap*>(engine->find("name", VeskTypeText))->getText().str(), "HAUS");
    EXPECT_GT(inked(100, 850, 250, 850 + lineHeight), 200);

    // Next page of the paged text; the appearing text completes.
    paged->nextTextPage();
    for (int i = 0; i < 60; ++i) engine->update(0.05f);
    frame("text_gl_frame2.png");
    EXPECT_GT(inked(100, 500, 700, 500 + lineHeight), 300) << "the second page in the same place";
    EXPECT_GT(inkedColumns(90, 1000, 690, 700 + lineHeight), appearedColumns * 3) << "every letter has appeared";
}
