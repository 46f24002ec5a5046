/*
 * Paints a fixed test picture with a cursor that follows the mouse, and can write one frame to a
 * file before quitting. startUp centres the cursor and builds the checker texture; frame then
 * drains the key queue, renders and counts the frame. The mouse handlers only record position and
 * button state, which paintContents reads when it next draws. One fill routine serves both the
 * texture's creation and its repair after a device reset.
 */
#include "app/TestPatternEngine.h"

#include <chrono>
#include <thread>
#include <vector>

#include "app/Platform.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"

namespace {
constexpr int kCheckerSize = 64;
constexpr int kEscape = 1;
}  // namespace

TestPatternEngine::TestPatternEngine() = default;

TestPatternEngine::~TestPatternEngine() { delete checker_; }

void TestPatternEngine::startUp() {
    // Without a design size the cursor starts at the centre of 1280 by 960, the same size
    // paintContents falls back to.
    cursorX_ = designWidth > 0 ? designWidth / 2 : 640;
    cursorY_ = designHeight > 0 ? designHeight / 2 : 480;
    makeCheckerTexture();
}

void TestPatternEngine::deviceRestored() {
    // A reset leaves CPU-written textures blank: write the pattern again.
    fillCheckerTexture();
}

void TestPatternEngine::makeCheckerTexture() {
    checker_ = Image::createBlank(kCheckerSize, kCheckerSize, true);
    fillCheckerTexture();
}

void TestPatternEngine::fillCheckerTexture() {
    if (!checker_) return;
    // Rows are laid out by the texture's own pitch, which may exceed 64; pixels beyond the pattern
    // stay 0.
    int pitch = checker_->pitchPixels() > 0 ? checker_->pitchPixels() : kCheckerSize;
    int rows = checker_->rows() > 0 ? checker_->rows() : kCheckerSize;
    std::vector<uint32_t> pixels(static_cast<size_t>(pitch) * static_cast<size_t>(rows), 0);
    for (int y = 0; y < kCheckerSize; ++y) {
        for (int x = 0; x < kCheckerSize; ++x) {
            // Squares of 8 pixels alternate by the parity of column plus row. At x = 8, y = 0 the
            // sum is 1, so the pixel is light: shade is 8 * 255 / 63 = 32 and the value
            // 0xFF20C0DF. Dividing by 63, not 64, lets shade reach 255 in the last column.
            bool dark = ((x / 8) + (y / 8)) % 2 == 0;
            uint32_t shade = static_cast<uint32_t>(x * 255 / (kCheckerSize - 1));
            pixels[static_cast<size_t>(y) * pitch + x] =
                dark ? 0xFF202020u : (0xFF000000u | (shade << 16) | (0xC0u << 8) | (255u - shade));
        }
    }
    checker_->uploadPixels(pixels.data(), pixels.size());
}

void TestPatternEngine::captureAfter(int frames, const std::string& pngPath) {
    // A negative count becomes 0, since a negative captureFrame_ means that no capture is wanted.
    // Set before the first frame, a count of 5 lets five frames pass and captures the sixth.
    captureFrame_ = frames < 0 ? 0 : frames;
    capturePath_ = pngPath;
}

void TestPatternEngine::frame() {
    int key;
    while ((key = popKey()) != -1) {
        if (key == kEscape) quitApplication();
    }
    // Worked out once and kept: the increment below would make the comparison false by the time
    // the quit is decided.
    bool capturing = captureFrame_ >= 0 && framesDrawn_ == captureFrame_;
    if (capturing) captureNextFrame(capturePath_.c_str());
    renderFrame();
    ++framesDrawn_;
    if (capturing) quitApplication();
    // The pause holds the loop to at most 100 frames a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void TestPatternEngine::paintContents(Graphics& g) {
    const float w = static_cast<float>(designWidth > 0 ? designWidth : 1280);
    const float h = static_cast<float>(designHeight > 0 ? designHeight : 960);
    g.setAlpha(1.0f);

    // Background: a gradient over the whole design space.
    g.fillRect(0, 0, static_cast<int>(w), static_cast<int>(h), 0xFF101830u, 0xFF101830u, 0xFF304060u, 0xFF304060u);

    // A row of corner-coloured rectangles.
    const uint32_t corners[4][4] = {
        {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu},
        {0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu, 0xFF000000u},
        {0xFFFF8000u, 0xFFFF8000u, 0xFF800080u, 0xFF800080u},
        {0x80FFFFFFu, 0x80FFFFFFu, 0x80FFFFFFu, 0x80FFFFFFu},
    };
    for (int i = 0; i < 4; ++i) {
        // Left edges fall at 80, 370, 660 and 950, leaving gaps of 50 between rectangles 240 wide;
        // each outline sits 4 pixels outside its rectangle.
        float x = 80.0f + i * 290.0f;
        g.fillRect(x, 80, 240, 180, corners[i][0], corners[i][1], corners[i][2], corners[i][3]);
        g.setColour(0xFFFFFF);
        g.drawRect(x - 4, 76, 248, 188);
    }

    // A fan of lines and a frame around the design space.
    g.setColour(0x80FF80);
    for (int i = 0; i <= 16; ++i) g.drawLine(80, 880, 80 + i * 40.0f, 320);
    g.setColour(0xFFFFFF);
    g.drawRect(1, 1, static_cast<int>(w) - 2, static_cast<int>(h) - 2);

    // Arcs: a full ellipse outline, a filled sector, a half ring.
    g.drawArc(820, 340, 200, 140, 0, 360, 0xFFFFD040u, 1.0f);
    g.fillArc(1040, 340, 160, 160, 30, 300, 0xFF40D0FFu, 0.8f);
    g.drawArc(820, 520, 380, 200, 180, 360, 0xFFFF6060u, 1.0f);

    // The in-memory texture on a tilted quad and drawn plain.
    if (checker_) {
        const float p1[2] = {760, 900}, p2[2] = {1000, 860}, p3[2] = {960, 620}, p4[2] = {720, 660};
        g.fillQuad(p1, p2, p3, p4, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, checker_, false, false, 1.0f);
        g.drawImageScaled(checker_, 1120, 780, AnchorCentre, 0xFFFFFF, 2.0f, 2.0f, 1.0f);
    }

    // The virtual cursor: an arrow-like triangle with a dark outline.
    float cx = static_cast<float>(cursorX_), cy = static_cast<float>(cursorY_);
    // The first corner is the cursor position itself, so the arrow's tip marks the exact point. It
    // is painted last to stay above the pattern.
    const float a[2] = {cx, cy}, b[2] = {cx + 22, cy + 22}, c[2] = {cx + 9, cy + 24}, d[2] = {cx, cy + 32};
    uint32_t fill = buttonDown_ ? 0xFFFFD040u : 0xFFFFFFFFu;
    g.fillQuad(a, b, c, d, fill, fill, fill, fill, nullptr, false, false, 1.0f);
    g.setColour(0x000000);
    g.drawLine(cx, cy, cx + 22, cy + 22);
    g.drawLine(cx, cy, cx, cy + 32);
}

void TestPatternEngine::onMouseMoved(int x, int y) {
    cursorX_ = x;
    cursorY_ = y;
}

void TestPatternEngine::onMouseDrag(int x, int y) {
    cursorX_ = x;
    cursorY_ = y;
}

void TestPatternEngine::onMouseDown(int x, int y) {
    buttonDown_ = true;
    cursorX_ = x;
    cursorY_ = y;
}

void TestPatternEngine::onMouseUp(int x, int y) {
    buttonDown_ = false;
    cursorX_ = x;
    cursorY_ = y;
}
