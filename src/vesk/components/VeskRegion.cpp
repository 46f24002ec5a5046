/*
 * Turns a shape's attributes into a painted ellipse or rectangle and into random points on or in
 * the shape. load settles the shape first, because it decides which attributes become the extent;
 * place sets position and extent from code. Painting uses the polygon and the scaled size, while
 * pickPoint uses the screen position and the plain width and height, so the screen position must
 * be current before points are drawn.
 */
#include "vesk/components/VeskRegion.h"

#include <strings.h>

#include <cmath>
#include <cstdlib>

#include "graphics/Graphics.h"

namespace {
constexpr float kTwoPi = 6.28318530717958647692f;
// Segments of the two-coloured filled ellipse.
constexpr int kEllipseSegments = 48;
}  // namespace

int veskRegionShapeOf(const char* text, int fallback) {
    if (!text) return fallback;
    if (strcasecmp(text, "point") == 0) return VeskRegion::Point;
    if (strcasecmp(text, "line") == 0) return VeskRegion::Line;
    if (strcasecmp(text, "ellipse") == 0) return VeskRegion::Ellipse;
    if (strcasecmp(text, "rect") == 0) return VeskRegion::Rect;
    return VeskRegion::None;
}

void VeskRegion::load(XmlElement* element, int depth) {
    VeskComponent::load(element, depth);
    // Without a type attribute the shape already set stays.
    shape_ = veskRegionShapeOf(VeskXml::text(element, "type"), shape_);
    const float f = coordinateFactor();
    const float x = VeskXml::floatValue(element, "x", 0) * f;
    const float y = VeskXml::floatValue(element, "y", 0) * f;
    outlineOnly_ = VeskXml::boolValue(element, "outlineOnly", false);
    const float x1 = VeskXml::floatValue(element, "x1", 0) * f;
    const float y1 = VeskXml::floatValue(element, "y1", 0) * f;
    setPosition(x, y);
    if (shape_ == Line) {
        // The extent keeps its sign so that a line can run left or up: at a factor of 1, x 100 and
        // x1 40 give a width of -60, and pickPoint walks from the start back towards the left.
        setSize(x1 - x, y1 - y);
    } else if (shape_ == Ellipse || shape_ == Rect) {
        // An explicit width wins over x1. It still needs the factor, while x1 - x was scaled when
        // it was read.
        const float w =
            VeskXml::has(element, "width")
                ? static_cast<float>(veskTrunc(VeskXml::intValue(element, "width", 0) * static_cast<double>(f)))
                : x1 - x;
        const float h =
            VeskXml::has(element, "height")
                ? static_cast<float>(veskTrunc(VeskXml::intValue(element, "height", 0) * static_cast<double>(f)))
                : y1 - y;
        setSize(w, h);
    }
    // A colour written without an alpha byte becomes fully opaque.
    const auto raw0 = static_cast<uint32_t>(VeskXml::intValue(element, "colour0", 0xFF0000));
    const auto raw1 = static_cast<uint32_t>(VeskXml::intValue(element, "colour1", static_cast<int>(raw0)));
    // Unsigned wrap-around fills an empty alpha byte: 0x00FF0000 becomes 0xFFFF0000. An alpha byte
    // that is present comes out one lower, 0x80 as 0x7F.
    colour0_ = raw0 - 0x01000000u;
    colour1_ = raw1 - 0x01000000u;
    const char* orientation = VeskXml::text(element, "orientation");
    // A missing orientation counts as horizontal. In a rectangle, true blends from colour1 on the
    // left to colour0 on the right; false blends from colour0 at the top to colour1 at the bottom.
    vertical_ = orientation && strcasecmp(orientation, "horizontal") != 0;
    readCommonAttributes(element, depth);
}

void VeskRegion::place(float x, float y, float w, float h) {
    setPosition(x, y);
    setSize(w, h);
    recompute(true);
}

void VeskRegion::pickPoint(float& x, float& y) const {
    const float sx = screenX_, sy = screenY_;
    const float w = width_, h = height_;
    switch (shape_) {
    case Point:
        x = sx;
        y = sy;
        return;
    case Line: {
        // One random number serves both axes, which keeps the point on the segment.
        const float r = veskRandomUnit();
        x = sx + r * w;
        y = sy + r * h;
        return;
    }
    case Ellipse: {
        // The angle starts at the top, where sin 0 and -cos 0 give (0, -1), and a quarter turn
        // leads to the right end.
        const float a = veskRandomUnit() * kTwoPi;
        const float rx = static_cast<float>(width_ / 2), ry = static_cast<float>(height_ / 2);
        if (outlineOnly_) {
            x = sx + std::sin(a) * rx;
            y = sy - std::cos(a) * ry;
        } else {
            // Each axis shrinks by its own random factor: the point stays inside the ellipse, but
            // the points are not spread evenly.
            const float r2 = veskRandomUnit(), r3 = veskRandomUnit();
            x = sx + r2 * std::sin(a) * rx;
            y = sy - r3 * std::cos(a) * ry;
        }
        return;
    }
    case Rect: {
        const float r1 = veskRandomUnit(), r2 = veskRandomUnit();
        if (!outlineOnly_) {
            x = sx + r1 * w;
            y = sy + r2 * h;
            return;
        }
        const float rx = r1 * w, ry = r2 * h;
        // The sides are chosen without regard to their length, so a short one gets as many points
        // as a long one. A random 0.6 gives 2, the left side, where only ry counts.
        switch (static_cast<int>(veskRandomUnit() * 4)) {
        case 0: x = sx + rx, y = sy; break;
        case 1: x = sx + rx, y = sy + h; break;
        case 2: x = sx, y = sy + ry; break;
        default: x = sx + w, y = sy + ry; break;
        }
        return;
    }
    default:
        x = 0;
        y = 0;
        return;
    }
}

void VeskRegion::paint(Graphics& g) {
    const float left = static_cast<float>(polygon_->x(0)), top = static_cast<float>(polygon_->y(0));
    if (shape_ == Ellipse) {
        if (outlineOnly_) {
            g.drawArc(left, top, scaledWidth_, scaledHeight_, 0, 360, colour0_, absAlpha_);
        } else {
            paintFilledEllipse(g, left, top);
        }
    } else if (shape_ == Rect) {
        float corners[4][2];
        for (int i = 0; i < 4; ++i) {
            corners[i][0] = static_cast<float>(polygon_->x(i));
            corners[i][1] = static_cast<float>(polygon_->y(i));
        }
        // Corners run top-left, bottom-left, bottom-right, top-right.
        const uint32_t tl = vertical_ ? colour1_ : colour0_;
        const uint32_t bl = colour1_;
        const uint32_t br = vertical_ ? colour0_ : colour1_;
        const uint32_t tr = colour0_;
        g.fillQuad(corners[0], corners[1], corners[2], corners[3], tl, bl, br, tr, nullptr, false, false, absAlpha_);
    }
}

// A fan from the centre in colour0 out to the rim in colour1.
void VeskRegion::paintFilledEllipse(Graphics& g, float left, float top) {
    const float rx = scaledWidth_ / 2.0f, ry = scaledHeight_ / 2.0f;
    const float centre[2] = {left + rx, top + ry};
    float previous[2] = {centre[0] + rx, centre[1]};
    for (int i = 1; i <= kEllipseSegments; ++i) {
        const float a = kTwoPi * static_cast<float>(i) / kEllipseSegments;
        const float next[2] = {centre[0] + rx * std::cos(a), centre[1] - ry * std::sin(a)};
        // Repeating next as the last corner folds the quad into a triangle. The 48 steps of 7.5
        // degrees end where the first began, closing the rim.
        g.fillQuad(centre, previous, next, next, colour0_, colour1_, colour1_, colour1_, nullptr, false, false,
                   absAlpha_);
        previous[0] = next[0];
        previous[1] = next[1];
    }
}
