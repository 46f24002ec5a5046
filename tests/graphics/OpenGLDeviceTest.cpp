#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "OpenGLTestWindow.h"
#include "TestPictures.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/ImageDecoders.h"
#include "platform/Display.h"
#include "platform/gfx/GfxOpenGLDevice.h"
#include "platform/gfx/GfxRecordingDevice.h"
#include "platform/gfx/GfxTextureBase.h"
#include "platform/gfx/GfxThreadedDevice.h"

namespace {

// Real pixels: the OpenGL backend on an offscreen window, frames read back.
// Every test runs twice: with the device behind its render thread (the
// game's) and drawing on the test's own thread (the browser build's).
class OpenGLFixture : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        setOpenGLRenderThread(GetParam());
        ASSERT_TRUE(gl.open());
        ASSERT_EQ(dynamic_cast<GfxRecordingDevice*>(Graphics::device()), nullptr);
        ASSERT_EQ(dynamic_cast<GfxThreadedDevice*>(Graphics::device()) != nullptr, GetParam());
        ASSERT_TRUE(graphics->beginScene());
        graphics->clear(nullptr, 0, GfxClearTarget | GfxClearDepth | GfxClearStencil, 0xFF000000u, 1.0f);
    }
    void TearDown() override {
        gl.close();
        setOpenGLRenderThread(true);
    }

    // The colour of a back-buffer pixel. The back buffer, like a display
    // mode's format, may keep no alpha: only red, green and blue count.
    uint32_t pixel(int x, int y) {
        uint32_t p = 0;
        EXPECT_TRUE(graphics->readPixels(x, y, 1, 1, &p));
        return p & 0xFFFFFFu;
    }

    void saveFrame(const char* path) {
        std::vector<uint32_t> frame(1280 * 960);
        ASSERT_TRUE(graphics->readPixels(0, 0, 1280, 960, frame.data()));
        const auto png = makePng(1280, 960, frame);
        if (FILE* f = std::fopen(path, "wb")) {
            std::fwrite(png.data(), 1, png.size(), f);
            std::fclose(f);
        }
    }

    OpenGLTestWindow gl;
    SDL_Window*& window = gl.window;
    std::unique_ptr<Graphics>& graphics = gl.graphics;
};

// Colour channels within one step of the expected value.
::testing::AssertionResult near(uint32_t actual, uint32_t expected, int tolerance = 1) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = int((actual >> shift) & 255), e = int((expected >> shift) & 255);
        if (std::abs(a - e) > tolerance) {
            char text[64];
            std::snprintf(text, sizeof text, "0x%08X is not 0x%08X", actual, expected);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

INSTANTIATE_TEST_SUITE_P(Devices, OpenGLFixture, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "RenderThread" : "DrawingThread";
});

TEST_P(OpenGLFixture, ShapesLandOnExactPixels) {
    graphics->setColour(255, 0, 0);
    graphics->fillRect(10, 10, 100, 50);
    graphics->setColour(0, 0, 255);
    graphics->setAlpha(0.5f);
    graphics->fillRect(300, 10, 20, 20);  // half blue over black
    graphics->setAlpha(1.0f);
    graphics->setColour(0, 255, 0);
    graphics->drawLine(400, 100.5f, 500, 100.5f);  // through the centres of row 100
    graphics->fillRect(10, 100, 50, 50, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu);
    graphics->setAdditive(true);
    graphics->setColour(0, 255, 0);
    graphics->fillRect(60, 10, 50, 50);  // green added to red: yellow
    graphics->setAdditive(false);
    graphics->clearRect(20, 20, 10, 10);

    struct Probe {
        int x, y;
        uint32_t argb;
    } probes[] = {
        {10, 10, 0xFFFF0000u},   {9, 10, 0xFF000000u},    {10, 9, 0xFF000000u},   {59, 59, 0xFFFF0000u},
        {109, 59, 0xFFFFFF00u},  {110, 59, 0xFF000000u},  {109, 60, 0xFF000000u}, {310, 20, 0xBF00007Fu},
        {450, 100, 0xFF00FF00u}, {450, 101, 0xFF000000u}, {450, 99, 0xFF000000u}, {20, 20, 0x00000000u},
        {29, 29, 0x00000000u},   {30, 30, 0xFFFF0000u},
    };
    for (const Probe& p : probes) EXPECT_TRUE(near(pixel(p.x, p.y), p.argb & 0xFFFFFFu)) << "at " << p.x << "," << p.y;
    // Corner colours blend across each triangle: the centre lies on the
    // shared diagonal, halfway between the top-left and bottom-right colours.
    EXPECT_TRUE(near(pixel(35, 125), 0x7F007Fu, 6));
    EXPECT_TRUE(near(pixel(10, 100), 0xFF0000u, 12));
    EXPECT_TRUE(near(pixel(59, 149), 0x0000FFu, 12));
}

TEST_P(OpenGLFixture, ImagesShowTheirTexelsScaledAnchoredAndBlended) {
    // 4x4 picture: quadrants red, green, blue, half-transparent white.
    std::vector<uint32_t> px(16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            px[size_t(y * 4 + x)] = y < 2 ? (x < 2 ? 0xFFFF0000u : 0xFF00FF00u) : (x < 2 ? 0xFF0000FFu : 0x80FFFFFFu);
    const auto png = makePng(4, 4, px);
    Image* image = ImageCache::registerImageFromBytes("images\\quad.png", png.data(), png.size());
    ASSERT_NE(image->texture(), nullptr);

    graphics->drawImage(image, 100, 100);                                   // 1:1 at an integer position
    graphics->drawImageScaled(image, 600, 400, 5, 0xFFFFFF, 25.0f, 25.0f);  // centred, 100 x 100
    graphics->drawImage(image, 300, 100, 0, 0x00FFFF, 1.0f);                // tinted: red loses its red

    const struct Probe {
        int x, y;
        uint32_t argb;
    } probes[] = {
        {100, 100, 0xFFFF0000u},
        {103, 100, 0xFF00FF00u},
        {100, 103, 0xFF0000FFu},
        {103, 103, 0xBF808080u},
        {104, 100, 0xFF000000u},
        // Texel centres of the 25x picture (550..649, 350..449).
        {562, 362, 0xFFFF0000u},
        {637, 362, 0xFF00FF00u},
        {562, 437, 0xFF0000FFu},
        {637, 437, 0xBF808080u},
        {549, 349, 0xFF000000u},
        {650, 450, 0xFF000000u},
        // The outermost pixels filter with their own edge's texels, not the
        // opposite edge's (green on the right, blue at the bottom).
        {550, 362, 0xFFFF0000u},
        {562, 350, 0xFFFF0000u},
        {300, 100, 0xFF000000u},
        {303, 100, 0xFF00FF00u},
    };
    for (const Probe& p : probes) EXPECT_TRUE(near(pixel(p.x, p.y), p.argb & 0xFFFFFFu)) << "at " << p.x << "," << p.y;

    // Placeholder for a missing picture: magenta 200 x 50.
    Image* missing = ImageCache::get("images\\nothere.png", true);
    graphics->drawImage(missing, 800, 700);
    EXPECT_TRUE(near(pixel(800, 700), 0xFF00FFu));
    EXPECT_TRUE(near(pixel(999, 749), 0xFF00FFu));
    EXPECT_TRUE(near(pixel(1000, 750), 0x000000u));

    saveFrame("/tmp/tw-gfx-frame.png");
    graphics->endScene();
    graphics->present();
}

// The OpenGL device takes textures of any size: a picture keeps its own
// size, with no padding to fill, and its last column and row draw in full.
TEST_P(OpenGLFixture, PicturesKeepTheirOwnSizeAndDrawToTheirLastPixel) {
    EXPECT_FALSE(Graphics::device()->needsPowerOfTwoTextures());
    struct Case {
        int w, h;
    } cases[] = {{100, 60}, {64, 32}, {1, 3}, {300, 7}};
    int x = 10;
    for (const Case& c : cases) {
        const auto png = makeSolidPng(c.w, c.h, 0xFF336699u);
        std::unique_ptr<Image> image(Image::fromBytes(png.data(), png.size()));
        ASSERT_NE(image->texture(), nullptr) << c.w << "x" << c.h;
        EXPECT_EQ(image->texture()->width(), c.w);
        EXPECT_EQ(image->texture()->height(), c.h);
        EXPECT_FLOAT_EQ(image->u1(), 1.0f);
        EXPECT_FLOAT_EQ(image->v1(), 1.0f);
        EXPECT_EQ(image->usage("VIDEO_MEM"), int64_t(c.w) * c.h * 4);
        graphics->drawImage(image.get(), float(x), 20.0f);
        Graphics::flush();
        EXPECT_TRUE(near(pixel(x, 20), 0x336699u)) << c.w << "x" << c.h;
        EXPECT_TRUE(near(pixel(x + c.w - 1, 20 + c.h - 1), 0x336699u)) << c.w << "x" << c.h << ": last pixel";
        EXPECT_TRUE(near(pixel(x + c.w, 20 + c.h), 0x000000u)) << c.w << "x" << c.h << ": past the picture";
        x += c.w + 10;
    }
}

TEST_P(OpenGLFixture, PicturesFromALoadingThreadReachTheDriverAtTheFrameEndAndDrawTheSame) {
    std::vector<uint32_t> px(6 * 3);
    for (size_t i = 0; i < px.size(); ++i) px[i] = i % 2 ? 0xFF20C040u : 0xFFE01060u;
    const auto png = makePng(6, 3, px);
    std::unique_ptr<Image> kept, dropped;
    std::thread loader([&] {
        kept.reset(Image::fromBytes(png.data(), png.size()));
        dropped.reset(Image::fromBytes(png.data(), png.size()));
    });
    loader.join();
    ASSERT_NE(kept->texture(), nullptr);
    auto* copy = static_cast<GfxTextureBase*>(kept->texture());
    EXPECT_FALSE(copy->pixels().empty()) << "nothing has reached the driver yet";
    // Released while waiting for the driver: the frame end must not touch it.
    dropped.reset();
    graphics->endScene();
    finishGfxDevice(Graphics::device());
    EXPECT_TRUE(copy->pixels().empty()) << "the driver holds the pixels, the CPU copy is gone";

    ASSERT_TRUE(graphics->beginScene());
    graphics->drawImageScaled(kept.get(), 200, 200, 0, 0xFFFFFF, 25.0f, 25.0f);
    // Texel centres of the 25x picture: even texels red, odd ones green.
    for (int ty = 0; ty < 3; ++ty)
        for (int tx = 0; tx < 6; ++tx)
            EXPECT_TRUE(near(pixel(212 + 25 * tx, 212 + 25 * ty), (ty * 6 + tx) % 2 ? 0x20C040u : 0xE01060u))
                << "texel " << tx << "," << ty;
    graphics->endScene();
    graphics->present();
}

TEST_P(OpenGLFixture, RenderTargetImagesDrawAndComeBackBlankAfterReset) {
    std::unique_ptr<Image> target(Image::createBlank(64, 32, false));
    ASSERT_NE(target, nullptr);
    Graphics* surface = target->drawingSurface();
    ASSERT_NE(surface, nullptr);
    surface->setColour(0, 0, 255);
    surface->fillRect(0, 0, 32, 32);  // left half blue, right half transparent
    graphics->setColour(0, 255, 0);
    graphics->fillRect(500, 500, 64, 32);
    graphics->drawImage(target.get(), 500, 500);
    EXPECT_TRUE(near(pixel(500, 500), 0x0000FFu)) << "the surface's top row is the picture's top row";
    EXPECT_TRUE(near(pixel(531, 531), 0x0000FFu));
    EXPECT_TRUE(near(pixel(540, 510), 0x00FF00u));

    // The canvas's reset path, forced: lost (nothing happens), then not
    // reset (the device resets and the hook runs once).
    int restored = 0;
    Graphics::setDeviceRestoredHook([&] { ++restored; });
    forceOpenGLCooperativeLevel(GfxResult::DeviceLost);
    EXPECT_EQ(graphics->testCooperativeLevel(), GfxResult::DeviceLost);
    forceOpenGLCooperativeLevel(GfxResult::DeviceNotReset);
    ASSERT_EQ(graphics->testCooperativeLevel(), GfxResult::DeviceNotReset);
    graphics->resetDevice();
    Graphics::setDeviceRestoredHook(nullptr);
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(graphics->testCooperativeLevel(), GfxResult::Ok);
    ASSERT_TRUE(graphics->isReady());
    graphics->clear(nullptr, 0, GfxClearTarget, 0xFF000000u, 1.0f);
    graphics->setColour(0, 255, 0);
    graphics->fillRect(500, 500, 64, 32);
    graphics->drawImage(target.get(), 500, 500);
    EXPECT_TRUE(near(pixel(510, 510), 0x00FF00u)) << "transparent again after the reset";

    // A dynamic picture written by the CPU.
    std::unique_ptr<Image> dynamic(Image::createBlank(2, 2, true));
    ASSERT_NE(dynamic, nullptr);
    const int pitch = dynamic->lockPitch() / 4;
    std::vector<uint32_t> pixels(size_t(pitch) * 2, 0xFFFFFF00u);
    ASSERT_TRUE(dynamic->uploadPixels(pixels.data(), pixels.size()));
    graphics->drawImage(dynamic.get(), 700, 500);
    EXPECT_TRUE(near(pixel(700, 500), 0xFFFF00u));
    EXPECT_TRUE(near(pixel(701, 501), 0xFFFF00u));
}

TEST_P(OpenGLFixture, WindowOfAnotherSizeKeepsTheDesignSizeBackBuffer) {
    SDL_SetWindowSize(window, 640, 480);
    graphics->resetDevice();
    ASSERT_TRUE(graphics->isReady());
    EXPECT_EQ(Graphics::device()->backBuffer()->width(), 1280);
    EXPECT_EQ(Graphics::device()->backBuffer()->height(), 960);
    graphics->clear(nullptr, 0, GfxClearTarget, 0xFF000000u, 1.0f);
    graphics->setColour(255, 255, 0);
    graphics->fillRect(1200, 900, 80, 60);
    EXPECT_TRUE(near(pixel(1279, 959), 0xFFFF00u));
    EXPECT_TRUE(near(pixel(1199, 959), 0x000000u));
    graphics->endScene();
    graphics->present();  // stretched into the 640 x 480 window
}

TEST_P(OpenGLFixture, CompressedPicturesDraw) {
    // One DXT1 block of pure red, repeated: 8x4 picture.
    auto dds = makeDds(8, 4, "DXT1", 16);
    for (int b = 0; b < 2; ++b) {
        const uint8_t block[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
        std::memcpy(dds.data() + 128 + b * 8, block, 8);
    }
    std::unique_ptr<Image> image(Image::fromBytes(dds.data(), dds.size()));
    ASSERT_NE(image->texture(), nullptr);
    graphics->drawImage(image.get(), 50, 700);
    EXPECT_TRUE(near(pixel(50, 700), 0xFF0000u));
    EXPECT_TRUE(near(pixel(57, 703), 0xFF0000u));
}

TEST_P(OpenGLFixture, FullscreenLetterboxDrawsDesignSpaceBetweenMargins) {
    ImageCache::clear();
    graphics.reset();
    DisplayGeometry g;
    g.fullscreen = true;
    g.displayWidth = 1600;
    g.displayHeight = 1200;
    g.offsetX = 160;
    g.offsetY = 120;
    displayGeometry() = g;
    graphics = std::make_unique<Graphics>();
    ASSERT_TRUE(graphics->isReady());
    ASSERT_TRUE(graphics->beginScene());
    graphics->clear(nullptr, 0, GfxClearTarget, 0xFF202020u, 1.0f);
    graphics->setColour(255, 255, 255);
    graphics->fillRect(0, 0, 1280, 960);
    // The canvas clears the margins.
    const GfxRect bars[4] = {{0, 0, 1600, 120}, {0, 1080, 1600, 1200}, {0, 120, 160, 1080}, {1440, 120, 1600, 1080}};
    graphics->clear(bars, 4, GfxClearTarget | GfxClearDepth, 0x00000000u, 1.0f);
    EXPECT_TRUE(near(pixel(160, 120), 0xFFFFFFu));
    EXPECT_TRUE(near(pixel(1439, 1079), 0xFFFFFFu));
    EXPECT_TRUE(near(pixel(159, 500), 0x000000u));
    EXPECT_TRUE(near(pixel(800, 1080), 0x000000u));
    displayGeometry() = DisplayGeometry{};
}

TEST_P(OpenGLFixture, OpaquePicturesReplaceTheirPixelsAndEverythingElseStillBlends) {
    // Fully opaque pictures are drawn without blending; the picture with one
    // clear texel, and any picture under a translucent tint, must blend.
    const auto solid = makeSolidPng(8, 8, 0xFFFF0000u);
    std::vector<uint32_t> holed(64, 0xFFFF0000u);
    holed[63] = 0x00FF0000u;
    const auto withHole = makePng(8, 8, holed);
    std::unique_ptr<Image> opaque(Image::fromBytes(solid.data(), solid.size()));
    std::unique_ptr<Image> clearCorner(Image::fromBytes(withHole.data(), withHole.size()));
    ASSERT_NE(opaque->texture(), nullptr);
    ASSERT_NE(clearCorner->texture(), nullptr);
    for (bool asSprites : {true, false}) {
        setOpenGLQuadSprites(asSprites);
        graphics->clear(nullptr, 0, GfxClearTarget, 0xFF0000FFu, 1.0f);
        graphics->drawImage(opaque.get(), 100, 100);
        graphics->drawImage(opaque.get(), 200, 100, 0, 0xFFFFFF, 0.5f);
        graphics->drawImage(clearCorner.get(), 300, 100);
        graphics->drawImageScaled(opaque.get(), 400, 100, 0, 0xFFFFFF, 1.5f, 1.0f, 0.5f);  // triangles
        const char* path = asSprites ? "as sprites" : "as triangles";
        EXPECT_TRUE(near(pixel(100, 100), 0xFF0000u)) << path;
        EXPECT_TRUE(near(pixel(204, 104), 0x80007Fu)) << path;
        EXPECT_TRUE(near(pixel(300, 100), 0xFF0000u)) << path;
        EXPECT_TRUE(near(pixel(307, 107), 0x0000FFu)) << path << ": the clear texel shows the background";
        EXPECT_TRUE(near(pixel(405, 104), 0x80007Fu)) << path;
    }
    setOpenGLQuadSprites(true);
}

// A repeatable mix of pictures: squares at fractional and whole positions,
// tinted and half transparent, scaled by whole and by fractional factors,
// rotated, off the edges, with flat and gradient rectangles between them.
void drawPictureMix(Graphics& g, const std::vector<Image*>& pictures, int count, int width, int height) {
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    for (int i = 0; i < count; ++i) {
        Image* picture = pictures[next(uint32_t(pictures.size()))];
        float x = float(next(uint32_t(width + 40))) - 20.0f;
        float y = float(next(uint32_t(height + 40))) - 20.0f;
        if (i % 3 != 0) {
            x += float(next(1000)) / 1000.0f;
            y += float(next(1000)) / 1000.0f;
        }
        const uint32_t tint = 0xFFFFFFu ^ (next(2) ? 0x3F7F00u : 0u);
        const float alpha = next(4) == 0 ? 0.5f : 1.0f;
        switch (next(10)) {
        case 0: g.drawImageScaled(picture, x, y, 0, tint, 2.0f, 2.0f, alpha); break;
        case 1: g.drawImageScaled(picture, x, y, 0, tint, 0.8f, 0.8f, alpha); break;
        case 2: g.drawImageRotated(picture, x, y, 5, tint, 1.0f, alpha, 0.4f); break;
        case 3:
            g.setColour(int(next(256)), 128, 200);
            g.fillRect(x, y, 12, 12);
            break;
        case 4: g.fillRect(x, y, 10, 10, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu); break;
        default: g.drawImage(picture, x, y, 0, tint, alpha); break;
        }
    }
}

// Largest difference of a colour channel between two frames, and how many
// pixels differ at all.
std::pair<int, int> compareFrames(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int largest = 0, differing = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if ((a[i] & 0xFFFFFFu) == (b[i] & 0xFFFFFFu)) continue;
        ++differing;
        for (int shift = 0; shift < 24; shift += 8)
            largest = std::max(largest, std::abs(int((a[i] >> shift) & 255) - int((b[i] >> shift) & 255)));
    }
    return {largest, differing};
}

TEST_P(OpenGLFixture, SquarePicturesAsPointSpritesLookExactlyLikeTheirTriangles) {
    auto noisy = [](int w, int h, uint32_t seed) {
        std::vector<uint32_t> px(size_t(w) * size_t(h));
        for (uint32_t& p : px) {
            seed = seed * 1664525u + 1013904223u;
            p = seed | 0x40000000u;  // every alpha, from a quarter to opaque
        }
        return makePng(w, h, px);
    };
    std::vector<std::unique_ptr<Image>> owned;
    std::vector<Image*> pictures;
    for (auto [w, h] : {std::pair{1, 1}, {5, 5}, {32, 32}, {16, 9}, {64, 64}}) {
        const auto png = noisy(w, h, uint32_t(w * 131 + h));
        owned.emplace_back(Image::fromBytes(png.data(), png.size()));
        ASSERT_NE(owned.back()->texture(), nullptr);
        pictures.push_back(owned.back().get());
    }

    // The back buffer (rows stored bottom first) and a picture used as a
    // target (rows stored top first): both ways on each.
    std::unique_ptr<Image> canvas(Image::createBlank(256, 256, false));
    ASSERT_NE(canvas, nullptr);
    Graphics* onCanvas = canvas->drawingSurface();
    ASSERT_NE(onCanvas, nullptr);
    std::vector<uint32_t> frames[2][2];
    uint64_t spriteCounts[2] = {};
    for (int asSprites = 0; asSprites < 2; ++asSprites) {
        setOpenGLQuadSprites(asSprites == 1);
        const uint64_t before = openGLQuadSpritesDrawn();
        graphics->clear(nullptr, 0, GfxClearTarget, 0xFF204060u, 1.0f);
        drawPictureMix(*graphics, pictures, 1500, 1280, 960);
        frames[asSprites][0].resize(1280 * 960);
        ASSERT_TRUE(graphics->readPixels(0, 0, 1280, 960, frames[asSprites][0].data()));

        onCanvas->clear(nullptr, 0, GfxClearTarget, 0xFF602040u, 1.0f);
        drawPictureMix(*onCanvas, pictures, 300, 256, 256);
        Graphics::flush();
        graphics->clear(nullptr, 0, GfxClearTarget, 0xFF000000u, 1.0f);
        graphics->drawImage(canvas.get(), 0, 0);
        frames[asSprites][1].resize(256 * 256);
        ASSERT_TRUE(graphics->readPixels(0, 0, 256, 256, frames[asSprites][1].data()));
        spriteCounts[asSprites] = openGLQuadSpritesDrawn() - before;
        if (asSprites) {
            graphics->clear(nullptr, 0, GfxClearTarget, 0xFF204060u, 1.0f);
            drawPictureMix(*graphics, pictures, 1500, 1280, 960);
            saveFrame("/tmp/tw-gfx-sprites.png");
        }
    }
    setOpenGLQuadSprites(true);

    EXPECT_EQ(spriteCounts[0], 0u);
    EXPECT_GT(spriteCounts[1], 500u) << "most square pictures go out as points";
    for (int target = 0; target < 2; ++target) {
        const auto [largest, differing] = compareFrames(frames[0][target], frames[1][target]);
        // Coverage is the same (a missed or extra pixel shows noise against
        // the background, tens of steps off); texel weights may round one
        // step apart, and layers of half-transparent pictures add up.
        EXPECT_LE(largest, 2) << (target ? "picture target" : "back buffer") << ": " << differing << " pixels differ";
        EXPECT_LT(differing, int(frames[0][target].size() / 100));
    }
}

// One frame of many small draws refills the vertex buffer and the sprite
// buffer from their start several times over; each draw still shows the
// vertices written for it, not ones written later into the same place.
TEST_P(OpenGLFixture, BuffersRefilledWithinAFrameDrawWhatWasWrittenForEachDraw) {
    const auto png = makeSolidPng(4, 4, 0xFFFFFFFFu);
    std::unique_ptr<Image> white(Image::fromBytes(png.data(), png.size()));
    ASSERT_NE(white->texture(), nullptr);
    constexpr int kCell = 8, kColumns = 1280 / kCell, kRows = 960 / kCell;
    auto colourOf = [](uint32_t i) { return (i * 2654435761u >> 8) & 0xFFFFFFu; };
    const uint64_t spritesBefore = openGLQuadSpritesDrawn();
    // A rectangle and a picture in turn: every change of texture ends a
    // batch, so each cell is two draws of its own.
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const uint32_t i = uint32_t(row * kColumns + column);
            const float x = float(column * kCell), y = float(row * kCell);
            graphics->setColour(colourOf(i));
            graphics->fillRect(x, y, kCell, kCell / 2);
            graphics->drawImage(white.get(), x + 2, y + 4, 0, colourOf(i + 7919));
        }
    Graphics::flush();
    finishGfxDevice(Graphics::device());
    const int cells = kColumns * kRows;
    ASSERT_GT(cells * 6 * 2, 2 * Graphics::kBatchVertices) << "the vertex buffer is refilled more than once";
    EXPECT_GE(openGLQuadSpritesDrawn() - spritesBefore, uint64_t(cells)) << "the pictures went out as sprites";

    std::vector<uint32_t> frame(1280 * 960);
    ASSERT_TRUE(graphics->readPixels(0, 0, 1280, 960, frame.data()));
    int wrong = 0;
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const uint32_t i = uint32_t(row * kColumns + column);
            const int x = column * kCell, y = row * kCell;
            const uint32_t rect = frame[size_t(y + 1) * 1280 + size_t(x + 4)] & 0xFFFFFFu;
            const uint32_t picture = frame[size_t(y + 6) * 1280 + size_t(x + 3)] & 0xFFFFFFu;
            if (!near(rect, colourOf(i)) || !near(picture, colourOf(i + 7919))) {
                if (++wrong <= 5)
                    ADD_FAILURE() << "cell " << column << "," << row << ": rectangle " << std::hex << rect << " (want "
                                  << colourOf(i) << "), picture " << picture << " (want " << colourOf(i + 7919) << ")";
            }
        }
    EXPECT_EQ(wrong, 0);
}

// Batches of growing size, each drawn in one go: rectangles (triangles) and
// pictures (sprites) from a few hundred to tens of thousands. However large
// a batch, its last shape is drawn where and as it should be.
TEST_P(OpenGLFixture, BatchesOfAnySizeDrawTheirLastShape) {
    const auto png = makeSolidPng(4, 4, 0xFFFFFFFFu);
    std::unique_ptr<Image> white(Image::fromBytes(png.data(), png.size()));
    ASSERT_NE(white->texture(), nullptr);
    const int counts[] = {300, 2500, 13000};
    for (int round = 0; round < 3; ++round) {
        const int count = counts[round];
        SCOPED_TRACE(count);
        // Rectangles in one colour go out as one batch of 6 vertices each;
        // every one before the last lands at the top-left, the last one in
        // a place of this round's own, so what an earlier round left in a
        // buffer cannot stand in for it.
        const float lastX = 1200.0f - 100.0f * float(round), lastY = 900.0f - 100.0f * float(round);
        graphics->clear(nullptr, 0, GfxClearTarget, 0xFF000000u, 1.0f);
        graphics->setColour(0x3060C0u);
        for (int i = 0; i < count; ++i) {
            const bool last = i == count - 1;
            graphics->fillRect(last ? lastX : 4.0f, last ? lastY : 4.0f, 8, 8);
        }
        // Half-transparent pictures: none is left out as hidden.
        for (int i = 0; i < count; ++i) {
            const bool last = i == count - 1;
            graphics->drawImage(white.get(), last ? lastX - 50.0f : 40.0f, last ? lastY - 50.0f : 40.0f, 0, 0xC06030u,
                                0.5f);
        }
        Graphics::flush();
        uint32_t rect = 0, picture = 0, earlier = 0;
        ASSERT_TRUE(graphics->readPixels(int(lastX) + 4, int(lastY) + 4, 1, 1, &rect));
        ASSERT_TRUE(graphics->readPixels(int(lastX) - 49, int(lastY) - 49, 1, 1, &picture));
        ASSERT_TRUE(graphics->readPixels(1204, 904, 1, 1, &earlier));
        EXPECT_TRUE(near(rect & 0xFFFFFFu, 0x3060C0u)) << std::hex << rect;
        EXPECT_TRUE(near(picture & 0xFFFFFFu, 0x603018u)) << std::hex << picture;
        if (round > 0) {
            EXPECT_EQ(earlier & 0xFFFFFFu, 0u) << std::hex << earlier;
        }
    }
}

TEST_P(OpenGLFixture, OpaqueSpritesFrontToBackLookExactlyLikeDrawnInOrder) {
    // Opaque pictures (every texel opaque) of several sizes, tinted and half
    // transparent at random, crowded so that most of them overlap, with
    // shapes, rotated pictures and a cleared rectangle between them: drawn
    // front to back under the depth test or in their own order, every pixel
    // must be the same.
    auto opaqueNoise = [](int w, int h, uint32_t seed) {
        std::vector<uint32_t> px(size_t(w) * size_t(h));
        for (uint32_t& p : px) {
            seed = seed * 1664525u + 1013904223u;
            p = seed | 0xFF000000u;
        }
        return makePng(w, h, px);
    };
    std::vector<std::unique_ptr<Image>> owned;
    std::vector<Image*> pictures;
    for (int side : {4, 7, 32, 48}) {
        const auto png = opaqueNoise(side, side, uint32_t(side * 977));
        owned.emplace_back(Image::fromBytes(png.data(), png.size()));
        ASSERT_NE(owned.back()->texture(), nullptr);
        pictures.push_back(owned.back().get());
    }
    std::unique_ptr<Image> canvas(Image::createBlank(256, 256, false));
    ASSERT_NE(canvas, nullptr);
    Graphics* onCanvas = canvas->drawingSurface();
    ASSERT_NE(onCanvas, nullptr);

    auto drawScene = [&](Graphics& g, int width, int height) {
        drawPictureMix(g, pictures, 1200, width / 4, height / 4);  // crowded into a corner
        g.clearRect(20, 20, 60, 40);
        drawPictureMix(g, pictures, 1200, width, height);
        // One long run of one picture, piled up: most of it is hidden.
        uint32_t seed = 777;
        for (int i = 0; i < 1500; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const float x = float((seed >> 8) % 2000) / 10.0f + 20.0f, y = float((seed >> 4) % 1700) / 10.0f + 30.0f;
            const uint32_t tint = (seed >> 20) % 3 == 0 ? 0xFFC080u : 0xFFFFFFu;
            g.drawImage(pictures[2], x, y, 0, tint, (seed >> 24) % 5 == 0 ? 0.5f : 1.0f);
        }
        drawPictureMix(g, pictures, 300, width, height);
        Graphics::flush();
    };
    std::vector<uint32_t> frames[2][2];
    uint64_t drawnFrontToBack[2] = {}, hidden[2] = {};
    for (int frontToBack = 0; frontToBack < 2; ++frontToBack) {
        setOpenGLFrontToBack(frontToBack == 1);
        const uint64_t before = openGLSpritesDrawnFrontToBack(), hiddenBefore = openGLCoveredSpritesHidden();
        graphics->clear(nullptr, 0, GfxClearTarget | GfxClearDepth, 0xFF204060u, 1.0f);
        drawScene(*graphics, 1280, 960);
        frames[frontToBack][0].resize(1280 * 960);
        ASSERT_TRUE(graphics->readPixels(0, 0, 1280, 960, frames[frontToBack][0].data()));

        onCanvas->clear(nullptr, 0, GfxClearTarget | GfxClearDepth, 0xFF602040u, 1.0f);
        drawScene(*onCanvas, 256, 256);
        graphics->clear(nullptr, 0, GfxClearTarget | GfxClearDepth, 0xFF000000u, 1.0f);
        graphics->drawImage(canvas.get(), 0, 0);
        frames[frontToBack][1].resize(256 * 256);
        ASSERT_TRUE(graphics->readPixels(0, 0, 256, 256, frames[frontToBack][1].data()));
        drawnFrontToBack[frontToBack] = openGLSpritesDrawnFrontToBack() - before;
        hidden[frontToBack] = openGLCoveredSpritesHidden() - hiddenBefore;
    }
    setOpenGLFrontToBack(true);

    EXPECT_EQ(drawnFrontToBack[0], 0u);
    EXPECT_EQ(hidden[0], 0u);
    EXPECT_GT(drawnFrontToBack[1], 1500u) << "runs of opaque sprites go out front to back";
    EXPECT_GT(hidden[1], 300u) << "sprites under later opaque ones are left out";
    for (int target = 0; target < 2; ++target) {
        const auto [largest, differing] = compareFrames(frames[0][target], frames[1][target]);
        EXPECT_EQ(differing, 0) << (target ? "picture target" : "back buffer") << ": off by up to " << largest;
    }
}

TEST_P(OpenGLFixture, FrontToBackNeedsADepthBufferClearedToTheFarPlane) {
    // After a clear to a nearer depth the depth buffer's contents are not
    // the device's: opaque sprites must then go out in their own order, and
    // still every one of them shows.
    // (A pile of 400 pictures of 64 x 64 pixels: runs that cover the target
    // less than once go out in order anyway.)
    const auto white = makeSolidPng(64, 64, 0xFFFFFFFFu);
    std::unique_ptr<Image> picture(Image::fromBytes(white.data(), white.size()));
    ASSERT_NE(picture->texture(), nullptr);
    for (float depth : {0.25f, 1.0f}) {
        const uint64_t before = openGLSpritesDrawnFrontToBack();
        graphics->clear(nullptr, 0, GfxClearTarget | GfxClearDepth, 0xFF000000u, depth);
        for (int i = 0; i < 400; ++i) graphics->drawImage(picture.get(), 100, 100, 0, 0xFF0000);
        graphics->drawImage(picture.get(), 104, 100, 0, 0x00FF00);
        graphics->drawImage(picture.get(), 300, 100, 0, 0xFF0000);
        EXPECT_TRUE(near(pixel(101, 101), 0xFF0000u)) << depth;
        EXPECT_TRUE(near(pixel(105, 101), 0x00FF00u)) << depth << ": the later picture is on top";
        EXPECT_TRUE(near(pixel(301, 101), 0xFF0000u)) << depth;
        EXPECT_EQ(openGLSpritesDrawnFrontToBack() - before, depth == 1.0f ? 402u : 0u) << depth;
    }
}

// Depth and stencil clears of the whole target wait for the first draw that
// tests or writes them; what the draws see is the same as if they had been
// cleared at once, and a partial clear lands on top of the whole one.
TEST_P(OpenGLFixture, DepthClearsReachTheDrawsThatTestDepth) {
    GfxDevice& device = *Graphics::device();
    auto drawWithDepth = [&](uint32_t func, uint32_t colour) {
        Graphics::flush();
        device.setRenderState(GfxState::ZEnable, 1);
        device.setRenderState(GfxState::ZWriteEnable, 1);
        device.setRenderState(GfxState::ZFunc, func);
        graphics->setColour(colour);
        graphics->fillRect(100, 100, 200, 100);
        Graphics::flush();
        device.setRenderState(GfxState::ZWriteEnable, 0);
        device.setRenderState(GfxState::ZFunc, GfxCompareAlways);
    };
    // The rectangle writes its depth; a second one at the same depth fails
    // "less" unless the clear between them reached the depth buffer.
    drawWithDepth(GfxCompareAlways, 0x0000FFu);
    graphics->clear(nullptr, 0, GfxClearTarget | GfxClearDepth, 0xFF000000u, 1.0f);
    drawWithDepth(GfxCompareLess, 0x00FF00u);
    EXPECT_TRUE(near(pixel(150, 150), 0x00FF00u)) << "the whole clear reached the depth buffer";

    // A whole clear to the far plane, then the left half cleared to the near
    // plane: "less" passes on the right only.
    graphics->clear(nullptr, 0, GfxClearTarget | GfxClearDepth, 0xFF000000u, 1.0f);
    const GfxRect left{0, 0, 200, 960};
    graphics->clear(&left, 1, GfxClearDepth, 0, 0.0f);
    drawWithDepth(GfxCompareLess, 0xFF0000u);
    EXPECT_TRUE(near(pixel(150, 150), 0x000000u)) << "the partial clear came after the whole one";
    EXPECT_TRUE(near(pixel(250, 150), 0xFF0000u));
}

// OpenGL chosen but no window to draw in: the device cannot start. That is
// a device error on the error-trace path, and the program goes on with a
// device that draws nothing; it never quietly draws into the recording
// device instead.
TEST(OpenGLWithoutWindow, IsReportedAndDrawsNothing) {
    setPlatformNativeWindow(nullptr);
    displayGeometry() = DisplayGeometry{};
    selectGfxBackend(GfxBackend::OpenGL);
    ASSERT_EQ(selectedGfxBackend(), GfxBackend::OpenGL);
    {
        ::testing::internal::CaptureStderr();
        Graphics graphics;
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("E [graphics] no window for the OpenGL device"), std::string::npos) << log;
        EXPECT_NE(log.find("E [graphics] device error:"), std::string::npos) << log;
        EXPECT_NE(log.find("Couldn't Create D3D Device"), std::string::npos) << log;

        EXPECT_FALSE(graphics.isReady());
        ASSERT_NE(Graphics::device(), nullptr);
        EXPECT_EQ(dynamic_cast<GfxRecordingDevice*>(Graphics::device()), nullptr)
            << "no switch to the recording device";
        // The canvas skips every frame of a device that answers "failed".
        EXPECT_EQ(graphics.testCooperativeLevel(), GfxResult::Failed);
        EXPECT_FALSE(graphics.beginScene());

        const auto png = makeSolidPng(4, 4, 0xFFFF0000u);
        std::unique_ptr<Image> image(Image::fromBytes(png.data(), png.size()));
        EXPECT_EQ(image->texture(), nullptr);
        EXPECT_EQ(image->width(), 4) << "the picture keeps its size without a texture";
        std::unique_ptr<Image> blank(Image::createBlank(16, 16, false));
        EXPECT_EQ(blank, nullptr);
        graphics.drawImage(image.get(), 0, 0);
        graphics.fillRect(0, 0, 10, 10);
        uint32_t pixel = 0;
        EXPECT_FALSE(graphics.readPixels(0, 0, 1, 1, &pixel));
    }
    selectGfxBackend(GfxBackend::Recording);
}

}  // namespace
