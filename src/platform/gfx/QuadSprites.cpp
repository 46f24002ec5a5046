#include "platform/gfx/QuadSprites.h"

#include <algorithm>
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

    // A point is dropped whole when its centre is outside the target, and
    // otherwise drawn wherever it covers the target, as the triangles are.
    const float centreX = 0.5f * (left + right), centreY = 0.5f * (yTopRow + yBottomRow);
    if (!(centreX > kPixelSlack && centreX < 2.0f * halfW - kPixelSlack)) return false;
    if (!(centreY > kPixelSlack && centreY < 2.0f * halfH - kPixelSlack)) return false;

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

size_t HiddenSprites::find(const GfxPointSprite* sprites, const uint8_t* opaque, size_t count,
                           const QuadSpriteSpace& space, std::vector<uint8_t>& hidden) {
    hidden.assign(count, 0);
    const int columns = space.targetWidth / kCell, rows = space.targetHeight / kCell;
    if (columns <= 0 || rows <= 0) return 0;
    cells_.assign(size_t(columns) * size_t(rows), 0);
    const float* m = space.matrix.m;
    const float halfW = 0.5f * static_cast<float>(space.targetWidth);
    const float halfH = 0.5f * static_cast<float>(space.targetHeight);
    size_t found = 0;
    for (size_t i = count; i-- > 0;) {
        const GfxPointSprite& s = sprites[i];
        if (!(s.size >= kMinSize)) continue;
        const float cx = (s.x * m[0] + s.z * m[8] + m[12] + space.shiftX + 1.0f) * halfW;
        const float cy = ((s.y * m[5] + s.z * m[9] + m[13] + space.shiftY) * space.flipY + 1.0f) * halfH;
        const float left = cx - 0.5f * s.size, right = cx + 0.5f * s.size;
        const float bottom = cy - 0.5f * s.size, top = cy + 0.5f * s.size;
        if (!(left > -1e6f && right < 1e6f && bottom > -1e6f && top < 1e6f)) continue;  // also NaN
        // Every pixel the point may touch, with one pixel of margin, as cells.
        const int touchX0 = std::max(0, static_cast<int>(std::floor(left)) - 1) / kCell;
        const int touchX1 = std::min(columns - 1, (static_cast<int>(std::ceil(right)) + 1) / kCell);
        const int touchY0 = std::max(0, static_cast<int>(std::floor(bottom)) - 1) / kCell;
        const int touchY1 = std::min(rows - 1, (static_cast<int>(std::ceil(top)) + 1) / kCell);
        bool covered = touchX0 <= touchX1 && touchY0 <= touchY1;
        for (int y = touchY0; covered && y <= touchY1; ++y) {
            const uint8_t* row = cells_.data() + size_t(y) * size_t(columns);
            for (int x = touchX0; x <= touchX1; ++x)
                if (!row[x]) {
                    covered = false;
                    break;
                }
        }
        if (covered) {
            hidden[i] = 1;
            ++found;
            continue;
        }
        if (!opaque[i]) continue;
        // Cells whose pixels lie wholly inside the point: their centres are
        // at least half a pixel inside, so the point covers every one.
        const int innerX0 = std::max(0, (static_cast<int>(std::ceil(left)) + kCell - 1) / kCell);
        const int innerX1 = std::min(columns, static_cast<int>(std::floor(right)) / kCell);
        const int innerY0 = std::max(0, (static_cast<int>(std::ceil(bottom)) + kCell - 1) / kCell);
        const int innerY1 = std::min(rows, static_cast<int>(std::floor(top)) / kCell);
        for (int y = innerY0; y < innerY1; ++y)
            if (innerX1 > innerX0)
                std::fill_n(cells_.data() + size_t(y) * size_t(columns) + size_t(innerX0), innerX1 - innerX0,
                            uint8_t(1));
    }
    return found;
}
