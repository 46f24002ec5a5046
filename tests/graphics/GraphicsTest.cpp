/*
 * Drives Graphics through a device that records every draw call, clear, lock and present, then
 * checks the records instead of looking at a screen. Drawing calls only collect vertices, so a
 * typical test draws, calls flush and then reads the recorded calls. Vertices arrive already
 * transformed, and the fixture's px and py turn them back into target pixels with y down. Current
 * colour, alpha, blend and mask mode live in the Graphics object between calls, so a test that
 * changes them affects its own later draws. The letterbox test builds its own Graphics for each
 * case, because the display geometry has to be set before construction.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "RecordingGraphicsTest.h"
#include "TestPictures.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "platform/Display.h"
#include "platform/gfx/GfxRecordingDevice.h"

namespace {

// A Graphics on the recording device for the design space in a window, and
// helpers that turn recorded vertices back into design-space pixels.
class GraphicsFixture : public RecordingGraphicsTest {
protected:
    // A failed ASSERT in the base SetUp only leaves that function, so the fatal-failure check is
    // what keeps a missing device from being used here. The clear afterwards drops whatever was
    // recorded while the device was set up, so each test counts only its own calls.
    void SetUp() override {
        RecordingGraphicsTest::SetUp();
        if (HasFatalFailure()) return;
        device->clearRecords();
    }

    // Back from device coordinates (y up, half-pixel shifted) to target
    // pixels with y down.
    float px(const GfxVertex& v) const { return v.x + 0.5f; }
    // Undoes the flip and the half-pixel shift. With a target 960 high, a point at y 20 is
    // recorded as 940.5, and 960 - (940.5 - 0.5) gives 20 again.
    float py(const GfxVertex& v) const { return static_cast<float>(graphics->targetHeight()) - (v.y - 0.5f); }

    // The fixture keeps ownership and the caller gets a plain pointer. Adding more pictures may
    // move the unique_ptrs in the vector but not the images they point to, so pointers handed out
    // earlier remain valid until the vector is cleared.
    Image* solidImage(int w, int h, uint32_t argb = 0xFFFFFFFF) {
        const auto png = makeSolidPng(w, h, argb);
        images.emplace_back(Image::fromBytes(png.data(), png.size()));
        return images.back().get();
    }

    std::vector<std::unique_ptr<Image>> images;

    void TearDownImages() { images.clear(); }
    // Runs after gtest's TearDown and before the base class part of the fixture is destroyed.
    ~GraphicsFixture() override { images.clear(); }
};

// An image is two triangles, so three images with one texture give 6 primitives in one call. The
// second half shows that draws are not sorted by texture: a, b, a stays three calls, since merging
// the two a's would change what lies on top.
TEST_F(GraphicsFixture, SameTextureBatchesIntoOneDrawCallAndTextureChangeSplits) {
    Image* a = solidImage(8, 8);
    // Same size and colour as a, but a separate Image with its own texture, which is enough to
    // split the batch.
    Image* b = solidImage(8, 8);
    graphics->drawImage(a, 10, 10);
    graphics->drawImage(a, 30, 10);
    graphics->setAlpha(graphics->alpha());  // unchanged alpha: no flush
    graphics->drawImage(a, 50, 10);
    EXPECT_TRUE(device->drawCalls().empty()) << "nothing is sent before flush";
    Graphics::flush();
    // ASSERT and not EXPECT, because the lines below index the list and would read past its end if
    // it were empty.
    ASSERT_EQ(device->drawCalls().size(), 1u);
    EXPECT_EQ(device->drawCalls()[0].primitiveCount, 6);
    EXPECT_EQ(device->drawCalls()[0].texture, a->texture());

    device->clearRecords();
    graphics->drawImage(a, 10, 10);
    graphics->drawImage(b, 10, 10);
    graphics->drawImage(a, 10, 10);
    Graphics::flush();
    ASSERT_EQ(device->drawCalls().size(), 3u);
    EXPECT_EQ(device->drawCalls()[1].texture, b->texture());
}

// The recorded blend is the one in force when a batch is sent. A state change therefore has to
// flush the waiting vertices first, or the plain line would go out with additive blending.
TEST_F(GraphicsFixture, PrimitiveTypeAndBlendChangesFlush) {
    Image* a = solidImage(4, 4);
    graphics->drawImage(a, 0, 0);
    graphics->drawLine(0, 0, 10, 10);  // lines, no texture
    graphics->setAdditive(true);
    // Same primitive type and no texture, like the line before it, so the blend mode alone causes
    // this split.
    graphics->drawLine(0, 0, 10, 10);
    graphics->setAdditive(false);
    graphics->fillRect(0, 0, 5, 5);
    Graphics::flush();
    const auto& calls = device->drawCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].type, GfxPrimitive::TriangleList);
    EXPECT_EQ(calls[1].type, GfxPrimitive::LineList);
    EXPECT_EQ(calls[1].destBlend, GfxBlendInvSrcAlpha);
    EXPECT_EQ(calls[2].destBlend, GfxBlendOne);
    EXPECT_EQ(calls[3].destBlend, GfxBlendInvSrcAlpha);
    EXPECT_EQ(calls[3].texture, nullptr);
}

// The alpha byte is 255 times alpha, cut off and not rounded: 0.5 gives 127.5 and so 127, and
// 0.999 gives 254.745 and so 254. NaN has to end as 0, which a clamp built on plain comparisons
// can miss because comparisons with NaN are false.
TEST_F(GraphicsFixture, AlphaClampsAndZeroAlphaDrawsNothing) {
    struct Case {
        float in, expected;
        int byte;
    } cases[] = {{1.5f, 1.0f, 255}, {-0.5f, 0.0f, 0}, {0.5f, 0.5f, 127}, {NAN, 0.0f, 0}, {0.999f, 0.999f, 254}};
    for (const Case& c : cases) {
        // Starting from 0.25 makes a setter that ignored a bad value visible: for -0.5 it would
        // leave 0.25 where 0 is expected.
        graphics->setAlpha(0.25f);
        graphics->setColour(0x123456);
        graphics->setAlpha(c.in);
        EXPECT_FLOAT_EQ(graphics->alpha(), c.expected) << c.in;
        EXPECT_EQ(graphics->alphaByte(), c.byte) << c.in;
        // Alpha sits in the top byte and the low 24 bits keep the colour set before it, so 0.5
        // gives 0x7F123456.
        EXPECT_EQ(graphics->colour(), static_cast<uint32_t>(c.byte) << 24 | 0x123456u) << c.in;
    }

    graphics->setAlpha(1.0f);
    Image* a = solidImage(4, 4);
    // The last argument is an alpha for this picture alone. It is 0 while the current alpha is
    // still 1, so this covers the other way to reach nothing visible.
    graphics->drawImage(a, 0, 0, 0, 0xFFFFFF, 0.0f);
    graphics->setAlpha(0.0f);
    graphics->drawImageRegion(a, 0, 0, 0, 0xFFFFFF);
    graphics->drawImageScaled(a, 0, 0, 0, 0xFFFFFF, 2, 2, 1.0f);  // 1 x current 0
    Graphics::flush();
    EXPECT_TRUE(device->drawCalls().empty());
    EXPECT_FLOAT_EQ(graphics->alpha(), 0.0f) << "drawImage restores the current alpha";
}

// Vertices of successive flushes go one after another into a shared buffer. The locks show where
// each batch was written and whether the old contents had to be kept.
TEST_F(GraphicsFixture, OverflowingTheVertexBufferDiscardsAndRestartsIt) {
    Image* a = solidImage(4, 4);
    // 10000 quads = 60000 vertices: the first flush fits, the second would
    // run past the end of the buffer and must start again at 0.
    for (int round = 0; round < 2; ++round) {
        // The x position repeats from 0 to 99. Texture and state stay the same for all 10000
        // pictures, so nothing but the final flush sends them.
        for (int i = 0; i < 10000; ++i) graphics->drawImage(a, static_cast<float>(i % 100), 0);
        Graphics::flush();
    }
    const auto& locks = device->vertexLocks();
    ASSERT_EQ(locks.size(), 2u);
    EXPECT_EQ(locks[0].first, 0);
    // An appending lock promises not to touch vertices already handed over, so earlier draws may
    // still be reading them.
    EXPECT_EQ(locks[0].mode, GfxLock::NoOverwrite);
    EXPECT_EQ(locks[1].first, 0);
    // Going back to 0 writes over vertices that an earlier draw may still need, so this lock has
    // to discard the old contents and cannot use NoOverwrite.
    EXPECT_EQ(locks[1].mode, GfxLock::Discard);

    // A batch never holds more than the buffer: 14000 quads split.
    device->clearRecords();
    for (int i = 0; i < 14000; ++i) graphics->drawImage(a, 0, 0);
    Graphics::flush();
    ASSERT_EQ(device->drawCalls().size(), 2u);
    // The integer division gives the number of whole quads that fit, times two triangles each, so
    // a quad is not torn across two calls.
    EXPECT_EQ(device->drawCalls()[0].primitiveCount, 2 * (Graphics::kBatchVertices / 6));
    // 14000 quads are 28000 triangles; the sum shows that none was lost or sent twice at the
    // split.
    EXPECT_EQ(device->drawCalls()[0].primitiveCount + device->drawCalls()[1].primitiveCount, 28000);
    // The world transform is identity while the pre-transformed batch draws.
    EXPECT_TRUE(device->drawCalls()[0].world == GfxMatrix::identity());
}

// The four corner colours run clockwise from the top left. Each corner's own alpha is multiplied
// by the current alpha: 0xFF becomes 0x7F, 0x80 becomes 0x40, 0x40 becomes 0x20 and 0 stays 0.
TEST_F(GraphicsFixture, FillRectCornerColoursTakeCurrentAlpha) {
    graphics->setColour(0x00FF00);
    graphics->setAlpha(0.5f);
    graphics->fillRect(10, 20, 30, 40, 0xFF0000FFu, 0x80FF0000u, 0x4000FF00u, 0x00FFFFFFu);
    graphics->fillRect(10, 20, 30, 40);
    Graphics::flush();
    // Both rectangles are untextured triangles in the same blend mode, so they share a call: 6
    // vertices each, the second rectangle from index 6.
    ASSERT_EQ(device->drawCalls().size(), 1u);
    const auto& v = device->drawCalls()[0].vertices;
    ASSERT_EQ(v.size(), 12u);
    // Triangles (TL, TR, BR), (TL, BR, BL).
    EXPECT_EQ(v[0].colour, 0x7F0000FFu);
    EXPECT_EQ(v[1].colour, 0x40FF0000u);
    EXPECT_EQ(v[2].colour, 0x2000FF00u);
    EXPECT_EQ(v[5].colour, 0x00FFFFFFu);
    EXPECT_FLOAT_EQ(px(v[0]), 10);
    EXPECT_FLOAT_EQ(py(v[0]), 20);
    // Vertex 2 is the bottom right corner: 10 + 30 = 40 across and 20 + 40 = 60 down.
    EXPECT_FLOAT_EQ(px(v[2]), 40);
    EXPECT_FLOAT_EQ(py(v[2]), 60);
    for (int i = 6; i < 12; ++i)
        EXPECT_EQ(v[size_t(i)].colour, 0x7F00FF00u) << "all-zero corners use the current colour";
}

// The anchor is a set of bits: 1 centres across, 2 aligns right, 4 centres down, 8 aligns to the
// bottom, and 0 means top left. Bits combine, so 10 is the bottom right corner: 100 - 21 = 79 and
// 100 - 11 = 89. With 1 and 2 both set, centring wins and x is 90.
TEST_F(GraphicsFixture, AnchorsMoveTheImageByItsSize) {
    // Odd sizes show that the half is a whole number: 21 / 2 is 10, so x is 90 and not 89.5, and
    // 11 / 2 is 5, so y is 95.
    Image* a = solidImage(21, 11);
    struct Case {
        int anchor;
        float x, y;
    } cases[] = {
        {0, 100, 100}, {1, 90, 100}, {2, 79, 100}, {4, 100, 95}, {8, 100, 89}, {5, 90, 95}, {10, 79, 89}, {3, 90, 100},
    };
    for (const Case& c : cases) {
        device->clearRecords();
        graphics->drawImage(a, 100, 100, c.anchor);
        Graphics::flush();
        ASSERT_EQ(device->drawCalls().size(), 1u);
        const auto& v = device->drawCalls()[0].vertices;
        EXPECT_FLOAT_EQ(px(v[0]), c.x) << "anchor " << c.anchor;
        EXPECT_FLOAT_EQ(py(v[0]), c.y) << "anchor " << c.anchor;
        EXPECT_FLOAT_EQ(px(v[2]) - px(v[0]), 21);
        EXPECT_FLOAT_EQ(py(v[2]) - py(v[0]), 11);
    }
}

// The atlas stores only the 10 x 6 visible part, while the picture reports its full size: 3 + 10 +
// 5 = 18 by 2 + 6 + 4 = 12. Anchoring has to use the full size and then step in by the left and
// top trim, or trimmed pictures would shift against untrimmed ones.
TEST_F(GraphicsFixture, TrimmedAtlasPictureLandsWhereTheUntrimmedWould) {
    Image* page = solidImage(64, 64);
    AtlasEntry entry;
    entry.atlas = page;
    entry.storedWidth = 10;
    entry.storedHeight = 6;
    // On the 64 x 64 page these coordinates are the pixels from (16, 32) to (26, 38), which
    // matches the stored 10 x 6.
    entry.u0 = 0.25f;
    entry.v0 = 0.5f;
    entry.u1 = 0.40625f;
    entry.v1 = 0.59375f;
    entry.trimLeft = 3;
    entry.trimRight = 5;
    entry.trimTop = 2;
    entry.trimBottom = 4;
    std::unique_ptr<Image> picture(Image::fromAtlasEntry(entry));
    EXPECT_EQ(picture->width(), 18);
    EXPECT_EQ(picture->height(), 12);
    EXPECT_EQ(picture->texture(), page->texture());

    graphics->drawImage(picture.get(), 100, 100, 5);  // centre: full size 18 x 12
    Graphics::flush();
    ASSERT_EQ(device->drawCalls().size(), 1u);
    const auto& v = device->drawCalls()[0].vertices;
    // Half the full size back and the trim forward: the drawn part starts at (94, 96) and ends at
    // (104, 102).
    EXPECT_FLOAT_EQ(px(v[0]), 100 - 9 + 3);
    EXPECT_FLOAT_EQ(py(v[0]), 100 - 6 + 2);
    EXPECT_FLOAT_EQ(px(v[2]), 100 - 9 + 3 + 10);
    EXPECT_FLOAT_EQ(py(v[2]), 100 - 6 + 2 + 6);
    EXPECT_FLOAT_EQ(v[0].u, 0.25f);
    EXPECT_FLOAT_EQ(v[0].v, 0.5f);
    EXPECT_FLOAT_EQ(v[2].u, 0.40625f);
    EXPECT_FLOAT_EQ(v[2].v, 0.59375f);

    // Fully trimmed away: nothing visible, nothing drawn.
    device->clearRecords();
    // The trims stay set, so only the stored part has become empty.
    entry.storedWidth = 0;
    std::unique_ptr<Image> empty(Image::fromAtlasEntry(entry));
    graphics->drawImage(empty.get(), 0, 0);
    Graphics::flush();
    EXPECT_TRUE(device->drawCalls().empty());
}

// Slots 0 to 3 are top left, top right, bottom left and bottom right. The whole is 30 + 10 = 40
// wide and 20 + 5 = 25 high, so anchored bottom right at (200, 100) it starts at (160, 75). The
// right column then begins at 190 and the lower row at 95.
TEST_F(GraphicsFixture, TiledPictureDrawsEachTileBesideAndBelowTheOthers) {
    Image* tl = solidImage(30, 20);
    Image* tr = solidImage(10, 20);
    Image* bl = solidImage(30, 5);
    Image* br = solidImage(10, 5);
    std::unique_ptr<Image> whole(Image::createContainer(""));
    whole->setTile(0, tl);
    whole->setTile(1, tr);
    whole->setTile(2, bl);
    whole->setTile(3, br);
    // The size does not follow from setTile alone; it is worked out here and again below after
    // slots have been emptied.
    whole->computeTiledSize();
    EXPECT_EQ(whole->width(), 40);
    EXPECT_EQ(whole->height(), 25);

    graphics->drawImage(whole.get(), 200, 100, 10);  // bottom-right anchored
    Graphics::flush();
    std::vector<std::pair<float, float>> corners;
    // Six vertices make one tile, the first of them its top left corner. The expected list is in
    // slot order, so the order of drawing is checked as well as the places.
    for (const auto& call : device->drawCalls())
        for (size_t i = 0; i < call.vertices.size(); i += 6)
            corners.emplace_back(px(call.vertices[i]), py(call.vertices[i]));
    const std::vector<std::pair<float, float>> expected = {{160, 75}, {190, 75}, {160, 95}, {190, 95}};
    EXPECT_EQ(corners, expected);

    // A picture split only into a top and a bottom half: the bottom tile
    // sits under the top one, not over it.
    whole->setTile(1, nullptr);
    whole->setTile(3, nullptr);
    whole->computeTiledSize();
    EXPECT_EQ(whole->width(), 30);
    EXPECT_EQ(whole->height(), 25);
    device->clearRecords();
    graphics->drawImage(whole.get(), 0, 0);
    Graphics::flush();
    ASSERT_EQ(device->drawCalls().size(), 2u);
    EXPECT_FLOAT_EQ(py(device->drawCalls()[1].vertices[0]), 20);
    // The tiles belong to the fixture's list, so the container lets go of them before it is
    // destroyed at the end of the test.
    whole->setTile(0, nullptr);
    whole->setTile(2, nullptr);
}

// A 100 x 60 picture sits in a 128 x 64 texture, so its own pixels end at u 100 / 128 and v 60 /
// 64. Flips have to swap within that part; mirroring across the full 0 to 1 would bring the
// padding into view.
TEST_F(GraphicsFixture, FillQuadTextureCornersAndFlips) {
    Image* a = solidImage(100, 60);  // u1 0.78125, v1 0.9375
    // The points go round from the bottom left: bottom left, bottom right, top right, top left.
    // Unflipped, p1 therefore gets the largest v and p3 gets v 0.
    const float p1[2] = {0, 10}, p2[2] = {10, 10}, p3[2] = {10, 0}, p4[2] = {0, 0};
    struct Case {
        bool flipH, flipV;
        float p1u, p1v, p3u, p3v;
    } cases[] = {
        {false, false, 0, 0.9375f, 0.78125f, 0},
        {true, false, 0.78125f, 0.9375f, 0, 0},
        {false, true, 0, 0, 0.78125f, 0.9375f},
        {true, true, 0.78125f, 0, 0, 0.9375f},
    };
    for (const Case& c : cases) {
        device->clearRecords();
        graphics->fillQuad(p1, p2, p3, p4, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0x80FFFFFFu, a, c.flipH, c.flipV,
                           0.5f);
        Graphics::flush();
        ASSERT_EQ(device->drawCalls().size(), 1u);
        const auto& v = device->drawCalls()[0].vertices;
        ASSERT_EQ(v.size(), 6u);
        // Triangles (pt1, pt2, pt4) and (pt2, pt4, pt3).
        EXPECT_FLOAT_EQ(v[0].u, c.p1u);
        EXPECT_FLOAT_EQ(v[0].v, c.p1v);
        EXPECT_FLOAT_EQ(v[5].u, c.p3u);
        EXPECT_FLOAT_EQ(v[5].v, c.p3v);
        EXPECT_FLOAT_EQ(px(v[5]), 10);
        EXPECT_FLOAT_EQ(py(v[5]), 0);
        EXPECT_EQ(v[0].colour, 0x7FFFFFFFu);
        EXPECT_EQ(v[2].colour, 0x40FFFFFFu) << "pt4's colour, alpha times the call's alpha";
    }
    EXPECT_FLOAT_EQ(graphics->alpha(), 1.0f) << "the call's alpha is restored afterwards";
}

// Vertices are transformed as they are added, so two pictures with different transforms still fit
// one call. Scaling a 10 x 10 picture by 2 and 3 at (100, 50) puts its bottom right corner at
// (120, 80). Vertex 7 is the second picture's top right corner, which the quarter turn moves from
// (110, 50) to (100, 60).
TEST_F(GraphicsFixture, TransformsApplyOnTheCpu) {
    Image* a = solidImage(10, 10);
    const GfxMatrix saved = graphics->saveTransform();
    graphics->drawImageScaled(a, 100, 50, 0, 0xFFFFFF, 2.0f, 3.0f);
    graphics->drawImageRotated(a, 100, 50, 0, 0xFFFFFF, 1.0f, 1.0f, 3.14159265f / 2);
    // Both calls have to put the transform back, or the next drawing would inherit their scale or
    // rotation.
    EXPECT_TRUE(graphics->saveTransform() == saved);
    Graphics::flush();
    const auto& v = device->drawCalls()[0].vertices;
    EXPECT_NEAR(px(v[2]), 120, 1e-3);
    EXPECT_NEAR(py(v[2]), 80, 1e-3);
    // A quarter turn clockwise on screen: the right edge points down.
    EXPECT_NEAR(px(v[7]), 100, 1e-3);
    EXPECT_NEAR(py(v[7]), 60, 1e-3);
}

// The segment count per full turn depends on the size and the arc takes its share: 90 degrees of a
// 60-segment turn is 15 lines, and 270 to 90 passes through 0, which is half of 40. Equal start
// and end angles mean a full turn, not an empty arc.
TEST_F(GraphicsFixture, ArcsUseSegmentsByTheirSize) {
    struct Case {
        int w, h;
        float start, end;
        int lines;
    } cases[] = {
        {100, 100, 0, 0, 20},                               // small: at least 20 per turn
        {1000, 1000, 0, 360, 60},                           // large: at most 60 per turn
        {1000, 1000, 0, 90, 15},  {400, 400, -360, 0, 40},  // -360 becomes 360: 360 .. 0 wraps to a full turn
        {400, 400, 270, 90, 20},                            // wraps past 360
    };
    for (const Case& c : cases) {
        device->clearRecords();
        graphics->drawArc(0, 0, c.w, c.h, c.start, c.end, 0xFF0000, 1.0f);
        Graphics::flush();
        ASSERT_EQ(device->drawCalls().size(), 1u);
        EXPECT_EQ(device->drawCalls()[0].primitiveCount, c.lines) << c.w << " " << c.start << ".." << c.end;
    }
    device->clearRecords();
    // A filled arc is made of separate triangles that start at the centre, here (50, 25) for a 100
    // x 50 box. Angles grow anticlockwise on screen.
    graphics->fillArc(0, 0, 100, 50, 0, 90, 0x00FF00, 0.5f);
    Graphics::flush();
    ASSERT_EQ(device->drawCalls().size(), 1u);
    const auto& v = device->drawCalls()[0].vertices;
    EXPECT_EQ(device->drawCalls()[0].type, GfxPrimitive::TriangleList);
    EXPECT_FLOAT_EQ(px(v[0]), 50);
    EXPECT_FLOAT_EQ(py(v[0]), 25);
    EXPECT_NEAR(px(v[1]), 100, 1e-3);     // 0 degrees: right
    EXPECT_NEAR(px(v.back()), 50, 1e-3);  // 90 degrees: top
    EXPECT_NEAR(py(v.back()), 0, 1e-3);
    EXPECT_EQ(v[0].colour, 0x7F00FF00u);
}

// The same rectangle is drawn twice, so only the mask mode differs. The first writes no colour and
// passes the stencil test everywhere; the second writes colour again but only where the stencil
// comparison lets it through.
TEST_F(GraphicsFixture, MaskModeWritesOnlyTheStencil) {
    graphics->setMaskMode(true);
    graphics->fillRect(0, 0, 10, 10);
    graphics->setMaskMode(false);
    graphics->fillRect(0, 0, 10, 10);
    Graphics::flush();
    const auto& calls = device->drawCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].colourWrites, 0u);
    EXPECT_EQ(calls[0].stencilFunc, GfxCompareAlways);
    EXPECT_EQ(calls[1].colourWrites, uint32_t(GfxWriteAll));
    EXPECT_EQ(calls[1].stencilFunc, GfxCompareNotEqual);
}

// There is no flush in this test on purpose: clearRect itself has to send the waiting rectangle,
// or that would be drawn later, on top of the cleared area. The clear takes corners, not a size: 5
// + 7 = 12 and 6 + 8 = 14.
TEST_F(GraphicsFixture, ClearRectClearsTargetPixelsUnbatched) {
    graphics->fillRect(0, 0, 10, 10);
    graphics->clearRect(5, 6, 7, 8);
    ASSERT_EQ(device->drawCalls().size(), 1u) << "pending drawing goes out before the clear";
    ASSERT_EQ(device->clears().size(), 1u);
    const auto& c = device->clears()[0];
    ASSERT_EQ(c.rects.size(), 1u);
    EXPECT_EQ(c.rects[0].x1, 5);
    EXPECT_EQ(c.rects[0].y1, 6);
    EXPECT_EQ(c.rects[0].x2, 12);
    EXPECT_EQ(c.rects[0].y2, 14);
    EXPECT_EQ(c.colour, 0u);
    EXPECT_FLOAT_EQ(c.depth, 1.0f);
}

// Fullscreen letterboxing: the world transform puts the design space into
// the display, 1:1 between margins or scaled down.
TEST(GraphicsLetterbox, DesignSpaceFitsTheDisplay) {
    // At 1600 x 1200 the margins are (1600 - 1280) / 2 = 160 and (1200 - 960) / 2 = 120 at full
    // size. At 1024 x 768 there is no room, so everything shrinks by 0.8: 1280 becomes 1024 and
    // 960 becomes 768.
    struct Case {
        unsigned w, h;
        bool fullscreen;
        float left, top, right, bottom;  // where design (0,0) and (1280,960) land
        int backW, backH;
    } cases[] = {
        {1600, 1200, true, 160, 120, 1440, 1080, 1600, 1200},
        {1024, 768, true, 0, 0, 1024, 768, 1024, 768},
        {1920, 1080, true, 320, 60, 1600, 1020, 1920, 1080},
        {1600, 1200, false, 0, 0, 1280, 960, 1280, 960},  // a window keeps the design-size back buffer
    };
    for (const Case& c : cases) {
        // The backend and the geometry have to be in place before the Graphics below is
        // constructed; the cast to the recording device also relies on this choice.
        selectGfxBackend(GfxBackend::Recording);
        DisplayGeometry g;
        g.displayWidth = c.w;
        g.displayHeight = c.h;
        g.fullscreen = c.fullscreen;
        // The sizes are unsigned, so the comparison is needed before the subtraction: 1024 - 1280
        // would wrap to a huge offset. The windowed case gets offsets of 160 and 120 too, and its
        // expected corners show that a window does not apply them.
        g.offsetX = c.w > g.designWidth ? static_cast<int>((c.w - g.designWidth) / 2) : 0;
        g.offsetY = c.h > g.designHeight ? static_cast<int>((c.h - g.designHeight) / 2) : 0;
        displayGeometry() = g;
        Graphics graphics;
        auto* device = static_cast<GfxRecordingDevice*>(Graphics::device());
        EXPECT_EQ(device->params().backBufferWidth, c.backW);
        EXPECT_EQ(device->params().backBufferHeight, c.backH);
        graphics.fillRect(0, 0, 1280, 960);
        Graphics::flush();
        ASSERT_EQ(device->drawCalls().size(), 1u);
        const auto& v = device->drawCalls()[0].vertices;
        const float H = static_cast<float>(c.backH);
        EXPECT_NEAR(v[0].x + 0.5f, c.left, 1e-3) << c.w << "x" << c.h;
        EXPECT_NEAR(H - (v[0].y - 0.5f), c.top, 1e-3) << c.w << "x" << c.h;
        EXPECT_NEAR(v[2].x + 0.5f, c.right, 1e-3) << c.w << "x" << c.h;
        EXPECT_NEAR(H - (v[2].y - 0.5f), c.bottom, 1e-3) << c.w << "x" << c.h;
    }
    // The geometry is shared by the whole program, so the default goes back for the tests that
    // follow.
    displayGeometry() = DisplayGeometry{};
}

// Walks a lost device through its states: lost, ready to be reset, working again. Blank images
// have to come back with their size and an empty content, and the hook has to run once, which is
// the program's chance to draw them again.
TEST_F(GraphicsFixture, ResetPathRestoresBlankImagesAndCallsTheHookOnce) {
    int restored = 0;
    Graphics::setDeviceRestoredHook([&] { ++restored; });
    // The last argument chooses the kind: false gives a picture that can be drawn into and has a
    // drawing surface, true a dynamic one filled by uploads.
    std::unique_ptr<Image> target(Image::createBlank(16, 8, false));
    std::unique_ptr<Image> dynamic(Image::createBlank(5, 3, true));
    ASSERT_TRUE(target && dynamic);
    // A colour other than zero, so that the pixels found after the reset show whether the content
    // was really renewed. The 128 words fill the 16 x 8 picture and are more than the 5 x 3 one
    // needs.
    std::vector<uint32_t> pixels(16 * 8, 0xFFAABBCCu);
    ASSERT_TRUE(target->uploadPixels(pixels.data(), pixels.size()));
    ASSERT_TRUE(dynamic->uploadPixels(pixels.data(), pixels.size()));
    GfxTexture* before = target->texture();
    Graphics* surfaceBefore = target->drawingSurface();
    ASSERT_NE(surfaceBefore, nullptr);

    // What the canvas does each frame.
    auto renderFrame = [&]() -> bool {
        const GfxResult level = graphics->testCooperativeLevel();
        if (level == GfxResult::DeviceLost) return false;
        // The frame that resets the device draws nothing and reports false; drawing starts with
        // the next call.
        if (level == GfxResult::DeviceNotReset) {
            graphics->resetDevice();
            return false;
        }
        graphics->beginScene();
        graphics->fillRect(0, 0, 10, 10);
        graphics->endScene();
        graphics->present();
        return true;
    };
    device->forceCooperativeLevel(GfxResult::DeviceLost);
    EXPECT_FALSE(renderFrame());
    device->forceCooperativeLevel(GfxResult::DeviceNotReset);
    EXPECT_FALSE(renderFrame());
    // One reset after two failed frames shows that the lost frame did not try one.
    EXPECT_EQ(device->resetCount(), 1);
    EXPECT_EQ(restored, 1);
    EXPECT_TRUE(renderFrame());
    EXPECT_EQ(device->presentCount(), 1);

    EXPECT_NE(target->texture(), nullptr);
    EXPECT_EQ(target->texture()->width(), 16);
    for (Image* image : {target.get(), dynamic.get()}) {
        GfxLockedRect rect;
        ASSERT_TRUE(device->lockTexture(image->texture(), rect, true));
        // Rows are stepped by the pitch in bytes, since a texture row may be longer than the
        // picture's width.
        for (int y = 0; y < image->height(); ++y)
            for (int x = 0; x < image->width(); ++x)
                ASSERT_EQ(reinterpret_cast<const uint32_t*>(rect.bits + y * rect.pitch)[x], 0u)
                    << "blank again after the reset at " << x << "," << y;
        device->unlockTexture(image->texture());
    }
    (void)before;
    EXPECT_NE(target->drawingSurface(), nullptr);
    // The surface draws into the new texture.
    device->clearRecords();
    // The surface is fetched again after the reset, and the target check below ties it to the
    // picture's present texture.
    target->drawingSurface()->fillRect(0, 0, 4, 4);
    Graphics::flush();
    ASSERT_EQ(device->drawCalls().size(), 1u);
    EXPECT_EQ(device->drawCalls()[0].target, target->texture()->surface());
}

// A label with fixed metrics, 8 per character and 10 high, so that anchored positions can be
// worked out by hand. It counts how often it is filled and notes where it was last drawn. The list
// of drawn texts is shared by all labels and belongs to the test, which has to keep it alive while
// labels draw.
class CountingLabel : public GraphicsTextLabel {
public:
    explicit CountingLabel(std::vector<String>* drawn) : drawn_(drawn) {}
    void setText(const String& text) override {
        text_ = text;
        ++fills;
    }
    const String& text() const override { return text_; }
    float measuredWidth() override { return 8.0f * static_cast<float>(text_.length()); }
    float measuredHeight() override { return 10.0f; }
    void draw(Graphics&, float x, float y) override {
        drawn_->push_back(text_);
        lastX = x;
        lastY = y;
    }
    void deviceReset() override {}
    std::vector<String>* drawn_;
    String text_;
    int fills = 0;
    float lastX = 0, lastY = 0;
};

TEST_F(GraphicsFixture, DrawTextReusesFiftyLabelsInRotation) {
    graphics->drawText(String("nothing yet"), 0, 0);  // no label factory: draws nothing, no crash
    std::vector<String> drawn;
    std::vector<CountingLabel*> labels;
    // Ownership of each label goes to the caller of the factory; the test keeps only plain
    // pointers for looking at them.
    setTextLabelFactory([&] {
        auto label = std::make_unique<CountingLabel>(&drawn);
        labels.push_back(label.get());
        return label;
    });
    // Four characters are 32 wide and 10 high, so centring at (100, 100) gives 100 - 16 = 84 and
    // 100 - 5 = 95.
    graphics->drawText(String("abcd"), 100, 100, 5);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_FLOAT_EQ(labels[0]->lastX, 84);
    EXPECT_FLOAT_EQ(labels[0]->lastY, 95);
    graphics->drawText(String("abcd"), 0, 0);
    EXPECT_EQ(labels[0]->fills, 1) << "a cached text is not filled again";
    // "abcd" holds the first label and the numbers 0 to 48 take the other 49. Number 49 is the
    // 51st text and goes into the first label again; 50 to 59 go on to the ones after it, so no
    // new label is made.
    for (int i = 0; i < 60; ++i) graphics->drawText(i, 0, 0);
    EXPECT_EQ(labels.size(), 50u);
    EXPECT_EQ(labels[0]->text(), String("49")) << "the 51st text reuses the first label";
    graphics->drawText(1.5f, 0, 0);
    EXPECT_EQ(drawn.back(), String("1.500000"));
    // The factory refers to local variables of this test, so it has to be removed before they go
    // out of scope.
    setTextLabelFactory(nullptr);
}

}  // namespace
