#pragma once

#include <cstdint>

#include "vesk/PoolObject.h"

// A polygon in screen coordinates with 16-bit vertices. Components use four
// vertices: top-left, bottom-left, bottom-right, top-right of their
// unrotated rectangle. Pooled in "PolygonPool".
class Polygon2D : public PoolObject {
public:
    static constexpr int kMaxVertices = 4;

    explicit Polygon2D(int index = 0, int count = kMaxVertices);
    PoolObject* create(int index) const override { return new Polygon2D(index, count_); }

    int count() const { return count_; }
    int16_t x(int i) const { return xs_[i]; }
    int16_t y(int i) const { return ys_[i]; }
    // Coordinates beyond the 16-bit range stop at its edge.
    void setVertex(int i, int64_t x, int64_t y);
    // Copies every vertex of a polygon with the same vertex count.
    void copyFrom(const Polygon2D& other);
    void translate(int dx, int dy);
    // Scales every vertex, truncating toward zero.
    void scale(float sx, float sy);

    // Crossing test against a far point (x - 31072, y + 1000); a vertex that
    // lies exactly on the test segment does not count its outgoing edge. A
    // point beyond the 16-bit range is taken at its edge.
    bool contains(int x, int y) const;

    // Rotates (a, b) by an angle: (trunc(a cos) + trunc(-sin b),
    // trunc(a sin) + trunc(cos b)), summed in 64 bits so that far-off
    // corners do not overflow.
    static void rotatePoint(float a, float b, float cosA, float sinA, int64_t& outX, int64_t& outY);

private:
    int count_;
    int16_t xs_[kMaxVertices] = {};
    int16_t ys_[kMaxVertices] = {};
};
