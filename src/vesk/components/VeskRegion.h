#pragma once

#include <cstdint>

#include "vesk/VeskComponent.h"
#include "vesk/VeskRandom.h"

// A point, line, ellipse or rectangle. As a component (RECT, LINE, ELLIPSE)
// it draws a plain or two-coloured shape; as a geometric object (REGION) it
// hands out points for emitters and behaviours.
class VeskRegion : public VeskComponent {
public:
    enum Shape { Point = 0, Line = 1, Ellipse = 2, Rect = 3, None = 5 };

    explicit VeskRegion(int shape = Rect) : VeskComponent(VeskTypeRegion), shape_(shape) {}

    void load(XmlElement* element, int depth) override;
    void paint(Graphics& g) override;

    // A point of the region: the point itself, a point of the segment, of
    // the ellipse centred on the screen position (its outline or inside), or
    // of the rectangle that extends right and down from it; (0, 0) for None.
    void pickPoint(float& x, float& y) const;

    // Puts the region at a position with an extent (a line's may be
    // negative) and brings its screen position up to date.
    void place(float x, float y, float w, float h);

    int shape() const { return shape_; }
    void setShape(int shape) { shape_ = shape; }
    bool outlineOnly() const { return outlineOnly_; }
    void setOutlineOnly(bool b) { outlineOnly_ = b; }
    uint32_t colour0() const { return colour0_; }
    uint32_t colour1() const { return colour1_; }
    bool isVertical() const { return vertical_; }

private:
    void paintFilledEllipse(Graphics& g, float left, float top);

    int shape_;
    bool outlineOnly_ = false;
    uint32_t colour0_ = 0xFFFF0000u;
    uint32_t colour1_ = 0xFFFF0000u;
    bool vertical_ = false;
};

// The shape a "type" text names ("point", "line", "ellipse", "rect", any
// case); None for any other text, fallback when there is no text.
int veskRegionShapeOf(const char* text, int fallback);
