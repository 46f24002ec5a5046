/*
 * Draws a resizable frame as nine cells from just two pictures, one corner and one side, which are
 * turned or mirrored to fit each place around a centre drawn without a picture. load derives the
 * corner and inner sizes before scaling; paint scales them and places the cells, so the sizes must
 * be in step with the pictures. A copy takes over the finished sizes instead of loading again.
 */
#include "vesk/components/VeskBorderPanel.h"

#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "vesk/VeskEngine.h"
#include "vesk/components/VeskButton.h"

namespace {

// How a picture is laid into a cell.
enum class Orientation { Stored, Clockwise, HalfTurn, CounterClockwise, DiagonalMirror, FlipVertical };

// Draws the picture into the rectangle (l, t) - (r, b). fillQuad gives its
// points the texture corners bottom-left, bottom-right, top-right,
// top-left; each orientation says where those corners land.
void drawCell(Graphics& g, Image* image, float l, float t, float r, float b, Orientation o, uint32_t colour,
              float alpha) {
    // The cell's four corner points; L is the top-left one. Each case below assigns them to the
    // picture's corners.
    const float L[2] = {l, t}, TR[2] = {r, t}, BR[2] = {r, b}, BL[2] = {l, b};
    const float* tl = L;  // where the picture's top-left corner lands
    const float* tr = TR;
    const float* br = BR;
    const float* bl = BL;
    switch (o) {
    case Orientation::Stored: break;
    // The picture's left edge becomes the cell's top edge, which is how a side picture stored for
    // the left serves the top.
    case Orientation::Clockwise: tl = TR, tr = BR, br = BL, bl = L; break;
    case Orientation::HalfTurn: tl = BR, tr = BL, br = L, bl = TR; break;
    case Orientation::CounterClockwise: tl = BL, tr = L, br = TR, bl = BR; break;
    // Swaps top-left with bottom-right and keeps the other two corners in place, so this is a
    // reflection, not a turn.
    case Orientation::DiagonalMirror: tl = BR, tr = TR, br = L, bl = BL; break;
    case Orientation::FlipVertical: tl = BL, tr = BR, br = TR, bl = L; break;
    }
    g.fillQuad(bl, br, tr, tl, colour, colour, colour, colour, image, false, false, alpha);
}

}  // namespace

void VeskBorderPanel::load(XmlElement* e, int depth) {
    VeskComponent::load(e, depth);
    bool inherit = false;
    VeskComponent* templ = loadChildrenWithTemplate(this, e, depth, inherit);
    const float f = coordinateFactor();
    setSize(static_cast<float>(veskTrunc(VeskXml::intValue(e, "width", 100) * f)),
            static_cast<float>(veskTrunc(VeskXml::intValue(e, "height", 100) * f)));
    // Without a corner picture the corners have no size and the inner area fills the whole panel.
    cornerWidth_ = cornerHeight_ = 0;
    if (VeskXml::has(e, "cornerImage")) {
        cornerImage_ = ImageCache::get(VeskXml::text(e, "cornerImage"), true);
        if (cornerImage_) {
            // Corners take the picture's own pixel size, without the coordinate factor.
            cornerWidth_ = static_cast<int16_t>(cornerImage_->width());
            cornerHeight_ = static_cast<int16_t>(cornerImage_->height());
        }
    }
    if (VeskXml::has(e, "sideImage")) sideImage_ = ImageCache::get(VeskXml::text(e, "sideImage"), true);
    // A width of 100 with corners of 16 leaves 68. The panel must be at least two corners wide and
    // high for this to stay non-negative.
    innerWidth_ = static_cast<int16_t>(width_ - 2 * cornerWidth_);
    innerHeight_ = static_cast<int16_t>(height_ - 2 * cornerHeight_);
    readCommonAttributes(e, depth);
    if (templ && inherit) copyNonDefaults(*templ);
}

void VeskBorderPanel::paint(Graphics& g) {
    const int X = polygon_->x(0), Y = polygon_->y(0);
    const float sx = absScaleX_, sy = absScaleY_;
    // Each piece is truncated by itself and the cell positions are summed from the results. At
    // scale 1.5 a corner of 15 and an inner width of 71 become 22 and 106, so the right side
    // starts at 128, while the centre reaches 130.
    const int cw = veskTrunc(cornerWidth_ * sx), ch = veskTrunc(cornerHeight_ * sy);
    const int iw = veskTrunc(innerWidth_ * sx), ih = veskTrunc(innerHeight_ * sy);
    const uint32_t c = colour_;
    const float a = absAlpha_;
    // Positions pass through 16 bits, so they must lie within -32768 to 32767 to come out
    // unchanged.
    auto f = [](int v) { return static_cast<float>(static_cast<int16_t>(v)); };
    // Centre: the far edges are not truncated.
    drawCell(g, nullptr, f(X + cw), f(Y + ch), X + 1 + (cornerWidth_ + innerWidth_) * sx,
             Y + 1 + (cornerHeight_ + innerHeight_) * sy, Orientation::Stored, c, a);
    // Drawn after the centre, so the border covers the centre's overhang. This corner extends one
    // pixel to the right and downwards; the overlaps differ from corner to corner.
    drawCell(g, cornerImage_, f(X), f(Y), f(X + cw + 1), f(Y + ch + 1), Orientation::Stored, c, a);
    drawCell(g, sideImage_, f(X + cw), f(Y), f(X + cw + iw), f(Y + ch), Orientation::Clockwise, c, a);
    drawCell(g, cornerImage_, f(X + cw + iw - 1), f(Y), f(X + 2 * cw + iw + 1), f(Y + ch + 1), Orientation::Clockwise,
             c, a);
    drawCell(g, sideImage_, f(X + cw + iw), f(Y + ch), f(X + 2 * cw + iw), f(Y + ch + ih), Orientation::HalfTurn, c, a);
    drawCell(g, cornerImage_, f(X + cw + iw - 1), f(Y + ch + ih - 1), f(X + 2 * cw + iw), f(Y + 2 * ch + ih),
             Orientation::DiagonalMirror, c, a);
    drawCell(g, sideImage_, f(X + cw), f(Y + ch + ih), f(X + cw + iw), f(Y + 2 * ch + ih),
             Orientation::CounterClockwise, c, a);
    drawCell(g, cornerImage_, f(X), f(Y + ch + ih - 1), f(X + cw), f(Y + 2 * ch + ih), Orientation::FlipVertical, c, a);
    drawCell(g, sideImage_, f(X), f(Y + ch), f(X + cw), f(Y + ch + ih), Orientation::Stored, c, a);
    // The base class paints last, so whatever it draws lies over the frame.
    VeskComponent::paint(g);
}

VeskComponent* VeskBorderPanel::cloneInto(VeskComponent* newParent) {
    auto* copy = new VeskBorderPanel();
    // The pictures are shared by pointer. load does not run on the copy, so a field added to this
    // class must be copied here too.
    copy->cornerImage_ = cornerImage_;
    copy->sideImage_ = sideImage_;
    copy->cornerWidth_ = cornerWidth_;
    copy->cornerHeight_ = cornerHeight_;
    copy->innerWidth_ = innerWidth_;
    copy->innerHeight_ = innerHeight_;
    copyCommonInto(copy, newParent);
    return copy;
}
