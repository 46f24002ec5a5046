#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/gfx/QuadSprites.h"

namespace {

// A 200 x 100 target seen through the projection the drawing code sets: x
// right, y up, one unit per pixel, plus the device's half-pixel shift.
QuadSpriteSpace pixelSpace(float flipY = 1.0f) {
    QuadSpriteSpace space;
    space.matrix = GfxMatrix::orthoOffCenter(0, 200, 0, 100, 0, 1000);
    space.shiftX = 1.0f / 200;
    space.shiftY = -1.0f / 100;
    space.flipY = flipY;
    space.targetWidth = 200;
    space.targetHeight = 100;
    space.maxPointSize = 64;
    return space;
}

// The six vertices of a picture's quad as the drawing code lays them out:
// top-left, top-right, bottom-right, top-left, bottom-right, bottom-left.
// (left, top) is in target pixels with y down; vertex y points up and the
// vertices carry the same half-pixel shift as real batches.
std::vector<GfxVertex> quad(float left, float top, float w, float h, uint32_t colour = 0xFFFFFFFFu, float u0 = 0.25f,
                            float v0 = 0.5f, float u1 = 0.75f, float v1 = 1.0f) {
    const float x0 = left - 0.5f, x1 = left + w - 0.5f;
    const float yTop = 100.0f - top + 0.5f, yBottom = 100.0f - (top + h) + 0.5f;
    const GfxVertex tl{x0, yTop, 1, colour, u0, v0}, tr{x1, yTop, 1, colour, u1, v0};
    const GfxVertex br{x1, yBottom, 1, colour, u1, v1}, bl{x0, yBottom, 1, colour, u0, v1};
    return {tl, tr, br, tl, br, bl};
}

TEST(QuadSprites, SquarePictureBecomesOnePointWithTheSameCornersAndTexels) {
    GfxPointSprite s{};
    const auto q = quad(10.25f, 20.5f, 16, 16, 0x80FF0000u);
    ASSERT_TRUE(quadToPointSprite(q.data(), pixelSpace(), s));
    EXPECT_FLOAT_EQ(s.x, 10.25f + 8 - 0.5f);
    EXPECT_FLOAT_EQ(s.y, 100.0f - 20.5f - 8 + 0.5f);
    EXPECT_FLOAT_EQ(s.z, 1.0f);
    EXPECT_EQ(s.size, 16.0f);
    EXPECT_EQ(s.colour, 0x80FF0000u);
    // Window rows count upwards: the picture's top row is the point's top.
    EXPECT_EQ(s.u0, 0.25f);
    EXPECT_EQ(s.v0, 0.5f);
    EXPECT_EQ(s.u1, 0.75f);
    EXPECT_EQ(s.v1, 1.0f);
}

TEST(QuadSprites, TextureCornersFollowWhereThePictureLands) {
    struct Case {
        const char* what;
        float flipY;
        float in[4];   // u0, v0, u1, v1 of the quad (top-left, bottom-right)
        float out[4];  // at the point's top-left and bottom-right
    } cases[] = {
        // A picture target stores its rows top first: on its framebuffer
        // the picture's bottom row is the higher one.
        {"flipped target", -1.0f, {0.25f, 0.5f, 0.75f, 1.0f}, {0.25f, 1.0f, 0.75f, 0.5f}},
        {"mirrored texture", 1.0f, {0.75f, 1.0f, 0.25f, 0.5f}, {0.75f, 1.0f, 0.25f, 0.5f}},
    };
    for (const Case& c : cases) {
        GfxPointSprite s{};
        const auto q = quad(10, 20, 8, 8, 0xFFFFFFFFu, c.in[0], c.in[1], c.in[2], c.in[3]);
        ASSERT_TRUE(quadToPointSprite(q.data(), pixelSpace(c.flipY), s)) << c.what;
        EXPECT_EQ(s.u0, c.out[0]) << c.what;
        EXPECT_EQ(s.v0, c.out[1]) << c.what;
        EXPECT_EQ(s.u1, c.out[2]) << c.what;
        EXPECT_EQ(s.v1, c.out[3]) << c.what;
    }
}

TEST(QuadSprites, QuadsThatWouldNotLookTheSameStayTriangles) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<GfxVertex> vertices;
        bool sprite;
    };
    std::vector<Case> cases = {
        {"touching the top-left corner", quad(0, 0, 8, 8), true},
        {"touching the bottom-right corner", quad(192, 92, 8, 8), true},
        {"a single pixel", quad(5, 5, 1, 1), true},
        {"as large as the largest point", quad(0, 0, 64, 64), true},
        {"larger than the largest point", quad(0, 0, 65, 65), false},
        {"wider than tall", quad(10, 10, 16, 8), false},
        {"scaled to a fraction of a pixel", quad(10, 10, 12.8f, 12.8f), false},
        {"partly past the left edge, centre inside", quad(-1, 10, 8, 8), true},
        {"partly past the right edge, centre inside", quad(193, 10, 8, 8), true},
        {"partly past the top edge, centre inside", quad(10, -0.5f, 8, 8), true},
        {"partly past the bottom edge, centre inside", quad(10, 93, 8, 8), true},
        {"centre past the left edge", quad(-5, 10, 8, 8), false},
        {"centre on the right edge", quad(196, 10, 8, 8), false},
        {"centre past the top edge", quad(10, -4.5f, 8, 8), false},
        {"centre on the bottom edge", quad(10, 96, 8, 8), false},
        {"no width", quad(10, 10, 0, 0), false},
        {"a position that is not a number", quad(nan, 10, 8, 8), false},
    };
    {
        auto q = quad(10, 10, 8, 8);
        q[2].colour = q[4].colour = 0xFF00FF00u;  // corner colours: a gradient
        cases.push_back({"corners of different colours", q, false});
    }
    {
        auto q = quad(10, 10, 8, 8);
        q[1].x += 0.5f;  // a rotated or sheared picture
        q[2].x += 0.5f;
        q[4].x += 0.5f;
        cases.push_back({"edges off the axes", q, false});
    }
    {
        auto q = quad(10, 10, 8, 8);
        q[1].v = 0.75f;  // texture turned against the quad
        cases.push_back({"texture coordinates off the axes", q, false});
    }
    {
        auto q = quad(10, 10, 8, 8);
        q[5].z = 0.5f;
        cases.push_back({"corners at different depths", q, false});
    }
    {
        // The free-quad layout: p1, p2, p4, p2, p4, p3.
        auto q = quad(10, 10, 8, 8);
        const GfxVertex p1 = q[5], p2 = q[2], p3 = q[1], p4 = q[0];
        cases.push_back({"another triangle layout", {p1, p2, p4, p2, p4, p3}, false});
    }
    for (const Case& c : cases) {
        GfxPointSprite s{};
        EXPECT_EQ(quadToPointSprite(c.vertices.data(), pixelSpace(), s), c.sprite) << c.what;
    }
}

TEST(QuadSprites, OnlyTransformsThatKeepTheAxesAndNoPerspectiveAreUsable) {
    EXPECT_TRUE(pixelSpace().usable());
    QuadSpriteSpace rotated = pixelSpace();
    rotated.matrix = GfxMatrix::rotationZ(0.3f) * rotated.matrix;
    EXPECT_FALSE(rotated.usable());
    QuadSpriteSpace projected = pixelSpace();
    projected.matrix.m[11] = 1.0f;
    EXPECT_FALSE(projected.usable());
    QuadSpriteSpace mirrored = pixelSpace();
    mirrored.matrix = GfxMatrix::scaling(-1, 1, 1) * mirrored.matrix;
    EXPECT_FALSE(mirrored.usable());
    QuadSpriteSpace noPoints = pixelSpace();
    noPoints.maxPointSize = 0;
    EXPECT_FALSE(noPoints.usable());
}

}  // namespace
