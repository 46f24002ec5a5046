#include "platform/gfx/QuadSprites.h"

#include <cmath>
#include <cstring>

namespace {

// Float sums of pixel coordinates near 1280 carry errors of about 1e-4.
constexpr float kPixelSlack = 1e-3f;

bool sameVertex(const GfxVertex& a, const GfxVertex& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

bool QuadSpriteSpace::usable() const {
    const float* m = matrix.m;
    // x depends on x only, y on y only, depth on neither, and w is 1.
    return m[1] == 0 && m[2] == 0 && m[3] == 0 && m[4] == 0 && m[6] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1 &&
           m[0] > 0 && m[5] != 0 && targetWidth > 0 && targetHeight > 0 && maxPointSize >= 1;
}

bool quadToPointSprite(const GfxVertex* v, const QuadSpriteSpace& space, GfxPointSprite& out) {
    const GfxVertex& tl = v[0];
    const GfxVertex& tr = v[1];
    const GfxVertex& br = v[2];
    const GfxVertex& bl = v[5];
    if (!sameVertex(v[3], tl) || !sameVertex(v[4], br)) return false;
    if (tr.colour != tl.colour || br.colour != tl.colour || bl.colour != tl.colour) return false;
    if (tr.z != tl.z || br.z != tl.z || bl.z != tl.z) return false;
    // Edges along the axes, and texture coordinates that follow them.
    if (tr.y != tl.y || br.y != bl.y || bl.x != tl.x || br.x != tr.x) return false;
    if (bl.u != tl.u || br.u != tr.u || tr.v != tl.v || br.v != bl.v) return false;

    const float* m = space.matrix.m;
    const float halfW = 0.5f * static_cast<float>(space.targetWidth);
    const float halfH = 0.5f * static_cast<float>(space.targetHeight);
    auto windowX = [&](float x) { return (x * m[0] + tl.z * m[8] + m[12] + space.shiftX + 1.0f) * halfW; };
    auto windowY = [&](float y) {
        return ((y * m[5] + tl.z * m[9] + m[13] + space.shiftY) * space.flipY + 1.0f) * halfH;
    };
    const float left = windowX(tl.x), right = windowX(tr.x);
    const float yTopRow = windowY(tl.y), yBottomRow = windowY(bl.y);
    if (!(right > left) || !(yTopRow != yBottomRow)) return false;  // also refuses NaN

    const float width = right - left;
    const float height = std::fabs(yTopRow - yBottomRow);
    const float size = std::nearbyint(width);
    if (size < 1.0f || size > space.maxPointSize) return false;
    if (std::fabs(width - size) > kPixelSlack || std::fabs(height - size) > kPixelSlack) return false;

    const float low = yTopRow < yBottomRow ? yTopRow : yBottomRow;
    const float high = yTopRow < yBottomRow ? yBottomRow : yTopRow;
    if (left < -kPixelSlack || right > 2.0f * halfW + kPixelSlack) return false;
    if (low < -kPixelSlack || high > 2.0f * halfH + kPixelSlack) return false;

    out.x = 0.5f * (tl.x + tr.x);
    out.y = 0.5f * (tl.y + bl.y);
    out.z = tl.z;
    out.size = size;
    out.colour = tl.colour;
    // The point's top is the higher row on the target's framebuffer.
    const GfxVertex& topLeft = yTopRow > yBottomRow ? tl : bl;
    const GfxVertex& bottomRight = yTopRow > yBottomRow ? br : tr;
    out.u0 = topLeft.u;
    out.v0 = topLeft.v;
    out.u1 = bottomRight.u;
    out.v1 = bottomRight.v;
    return true;
}
