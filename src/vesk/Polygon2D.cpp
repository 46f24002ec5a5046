#include "vesk/Polygon2D.h"

#include <cstdlib>

#include "vesk/VeskTypes.h"

namespace {

struct Point {
    int x, y;
};

// The orientation of c relative to the line a->b. Differences and products
// are taken in wide integers so that components far off screen (slides move
// them 1000 pixels away) do not wrap around.
int ccw(Point a, Point b, Point c) {
    const int64_t d1x = b.x - a.x, d1y = b.y - a.y;
    const int64_t d2x = c.x - a.x, d2y = c.y - a.y;
    if (d1x * d2y > d1y * d2x) return 1;
    if (d1x * d2y < d1y * d2x) return -1;
    if (d1x * d2x < 0 || d1y * d2y < 0) return -1;
    if (d1x * d1x + d1y * d1y < d2x * d2x + d2y * d2y) return 1;
    return 0;
}

bool intersects(Point a, Point b, Point e, Point f) {
    return ccw(a, b, e) * ccw(a, b, f) <= 0 && ccw(e, f, a) * ccw(e, f, b) <= 0;
}

// Whether the vertex is exactly the nearest point of segment p->q to it.
bool liesOnSegment(Point v, Point p, Point q) {
    const double dx = q.x - p.x, dy = q.y - p.y;
    const double lengthSquared = dx * dx + dy * dy;
    if (lengthSquared == 0) return v.x == p.x && v.y == p.y;
    const double t = ((v.x - p.x) * dx + (v.y - p.y) * dy) / lengthSquared;
    Point nearest;
    if (t > 1) {
        nearest = q;
    } else if (t < 0) {
        nearest = p;
    } else {
        nearest = {p.x + veskTrunc(dx * t), p.y + veskTrunc(dy * t)};
    }
    return nearest.x == v.x && nearest.y == v.y;
}

}  // namespace

Polygon2D::Polygon2D(int index, int count)
    : PoolObject(index), count_(count < 1 ? 1 : (count > kMaxVertices ? kMaxVertices : count)) {}

void Polygon2D::setVertex(int i, int64_t x, int64_t y) {
    if (i < 0 || i >= count_) return;
    xs_[i] = veskClamp16(x);
    ys_[i] = veskClamp16(y);
}

void Polygon2D::copyFrom(const Polygon2D& other) {
    if (other.count_ != count_) return;
    for (int i = 0; i < count_; ++i) {
        xs_[i] = other.xs_[i];
        ys_[i] = other.ys_[i];
    }
}

void Polygon2D::translate(int dx, int dy) {
    for (int i = 0; i < count_; ++i) {
        xs_[i] = veskClamp16(int64_t{xs_[i]} + dx);
        ys_[i] = veskClamp16(int64_t{ys_[i]} + dy);
    }
}

void Polygon2D::scale(float sx, float sy) {
    for (int i = 0; i < count_; ++i) {
        xs_[i] = veskTrunc16(xs_[i] * sx);
        ys_[i] = veskTrunc16(ys_[i] * sy);
    }
}

bool Polygon2D::contains(int x, int y) const {
    const Point p{veskClamp16(x), veskClamp16(y)};
    // The far point is computed in 16 bits: x + 100000 wraps to x - 31072.
    const Point far{static_cast<int16_t>(p.x + 100000), static_cast<int16_t>(p.y + 1000)};
    int crossings = 0;
    for (int i = 0; i < count_; ++i) {
        const Point from{xs_[i], ys_[i]};
        const int next = i + 1 < count_ ? i + 1 : 0;
        if (liesOnSegment(from, p, far)) continue;
        if (intersects(from, Point{xs_[next], ys_[next]}, p, far)) ++crossings;
    }
    return (crossings & 1) != 0;
}

void Polygon2D::rotatePoint(float a, float b, float cosA, float sinA, int64_t& outX, int64_t& outY) {
    outX = int64_t{veskTrunc(a * cosA)} + veskTrunc(-sinA * b);
    outY = int64_t{veskTrunc(a * sinA)} + veskTrunc(cosA * b);
}
