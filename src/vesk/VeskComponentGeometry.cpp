// Component geometry: the setters, the absolute values and the hit polygon,
// and the painting walk.

#include <cmath>
#include <vector>

#include "graphics/Graphics.h"
#include "vesk/VeskComponent.h"
#include "vesk/VeskEngine.h"

// ---- geometry --------------------------------------------------------------------------

void VeskComponent::setPosition(float x, float y) {
    x_ = x;
    y_ = y;
    invalidate();
}

void VeskComponent::setSize(float w, float h) {
    width_ = veskTrunc16(w);
    height_ = veskTrunc16(h);
    invalidate();
}

void VeskComponent::setWidth(float w) {
    width_ = veskTrunc16(w);
    invalidate();
}

void VeskComponent::setHeight(float h) {
    height_ = veskTrunc16(h);
    invalidate();
}

void VeskComponent::setScale(float sx, float sy) {
    scaleX_ = sx;
    scaleY_ = sy;
    invalidate();
}

void VeskComponent::setHandle(int bits) {
    handle_ = static_cast<uint16_t>(bits);
    invalidate();
}

void VeskComponent::setRotation(float r) {
    // The early return keeps a clean subtree clean: setting an equal rotation leaves the polygons
    // as they are.
    if (r == rotation_) return;
    rotation_ = r;
    invalidate();
}

void VeskComponent::setAlpha(float a) {
    if (a == alpha_) return;
    alpha_ = a;
    // Alpha has no effect on the polygon, so nothing is marked dirty here. A clean component is
    // skipped by recompute, hence the new absolute alpha has to be pushed down the tree right
    // away.
    absAlpha_ = parent_ ? alpha_ * parent_->absAlpha_ : alpha_;
    // Every descendant follows its own parent's absolute alpha at once.
    std::vector<VeskComponent*> stack{this};
    while (!stack.empty()) {
        VeskComponent* c = stack.back();
        stack.pop_back();
        for (int i = 0; i < c->childCount(); ++i) {
            VeskComponent* child = c->childAt(i);
            // A component is pushed after its own absAlpha_ is final, so its children multiply by
            // the new value. With alpha 0.5 here under an opaque parent, a child of 0.5 gets 0.25
            // and its own child of 1 also gets 0.25.
            child->absAlpha_ = child->alpha_ * c->absAlpha_;
            stack.push_back(child);
        }
    }
}

void VeskComponent::computeAbsolute(VeskComponent* parent, bool scaledPositions) {
    if (parent) {
        // Reads the parent's stored absolute values without refreshing them, so the parent has to
        // be up to date first.
        absScaleX_ = scaleX_ * parent->absScaleX_;
        absScaleY_ = scaleY_ * parent->absScaleY_;
        absRotation_ = rotation_ + parent->absRotation_;
        absAlpha_ = alpha_ * parent->absAlpha_;
        if (scaledPositions) {
            // The factor includes the component's own scale, so absScaleX_ must be set before this
            // line. With the parent at 100 and scaled by 2, x_ = 10 and scaleX_ = 1 give 120 here,
            // against 110 in the unscaled branch.
            screenX_ = veskTrunc16(parent->screenX_ + x_ * absScaleX_);
            screenY_ = veskTrunc16(parent->screenY_ + y_ * absScaleY_);
        } else {
            screenX_ = veskTrunc16(parent->screenX_ + x_);
            screenY_ = veskTrunc16(parent->screenY_ + y_);
        }
    } else {
        absScaleX_ = scaleX_;
        absScaleY_ = scaleY_;
        absRotation_ = rotation_;
        absAlpha_ = alpha_;
        screenX_ = veskTrunc16(x_);
        screenY_ = veskTrunc16(y_);
    }
    colour_ |= 0xFF000000u;
}

void VeskComponent::recompute(bool scaledPositions) {
    // A clean component returns at once, even if its parent has moved since. That is why
    // markTreeDirty has to reach the descendants, and why explicit calls should go from the parent
    // down.
    if (!isDirty()) return;
    computeAbsolute(parent_, scaledPositions);
    scaledWidth_ = veskTrunc16(width_ * absScaleX_);
    scaledHeight_ = veskTrunc16(height_ * absScaleY_);

    if (type_ != VeskTypeButton) {
        float left = x_, top = y_;
        // Bits 1 and 2 place the handle at the horizontal centre or right edge, bits 4 and 8 at
        // the vertical centre or bottom; no bit means left or top. For x_ = 100 and a scaled width
        // of 50, left becomes 75, 50 or 100. The centre bit wins if both are set, and the half is
        // an integer division.
        if (handle_ & 1) {
            left -= static_cast<float>(scaledWidth_ / 2);
        } else if (handle_ & 2) {
            left -= static_cast<float>(scaledWidth_);
        }
        if (handle_ & 4) {
            top -= static_cast<float>(scaledHeight_ / 2);
        } else if (handle_ & 8) {
            top -= static_cast<float>(scaledHeight_);
        }
        const float right = left + scaledWidth_, bottom = top + scaledHeight_;
        const float corners[4][2] = {{left, top}, {left, bottom}, {right, bottom}, {right, top}};
        // Far-off corners are summed in 64 bits; the polygon keeps them at
        // the edge of its 16-bit range.
        const int64_t dx = veskTrunc(screenX_ - x_);
        const int64_t dy = veskTrunc(screenY_ - y_);
        const float c = std::cos(absRotation_), s = std::sin(absRotation_);
        for (int i = 0; i < 4; ++i) {
            int64_t px, py;
            if (absRotation_ != 0) {
                Polygon2D::rotatePoint(corners[i][0], corners[i][1], c, s, px, py);
            } else {
                px = veskTrunc(corners[i][0]);
                py = veskTrunc(corners[i][1]);
            }
            polygon_->setVertex(i, px + dx, py + dy);
        }
        // In a painting walk the button is recomputed before its children. If its first child is
        // still dirty, the button stays dirty, but its absolute values are already set for the
        // children to use. The child then hands its outline up here, and the button's next
        // recompute finishes the job.
        if (parent_ && parent_->type_ == VeskTypeButton) parent_->polygon_->copyFrom(*polygon_);
    } else if (childCount() > 0) {
        VeskComponent* first = childAt(0);
        // The button waits until its first child has its polygon.
        if (first->isDirty()) return;
        polygon_->copyFrom(*first->polygon_);
    }
    // Cleared before the hook, so that a setter called from an override of geometryChanged marks
    // the component dirty again and the mark survives.
    setBit(VeskStatePolygonDirty, false);
    geometryChanged();
}

void VeskComponent::invalidate() {
    markTreeDirty();
    // The button's outline comes from its child, so it must be recomputed too. Setting the bit
    // alone leaves the button's other children clean.
    if (parent_ && parent_->type_ == VeskTypeButton) parent_->setBit(VeskStatePolygonDirty, true);
}

// Recursive rather than with a work list: components move every frame, and
// this must not allocate; trees are a few levels deep.
void VeskComponent::markTreeDirty() {
    setBit(VeskStatePolygonDirty, true);
    for (int i = 0; i < childCount(); ++i) childAt(i)->markTreeDirty();
}

// Tests the polygon of the last recompute; after a setter the old outline counts until the next
// one.
bool VeskComponent::contains(int x, int y) { return polygon_->contains(x, y); }

// ---- painting -------------------------------------------------------------------------

void VeskComponent::paint(Graphics& g) {
    if (!isVisible()) return;
    // Ascending order puts later children on top, which dispatchMouse relies on when it walks
    // backwards.
    for (int i = 0; i < childCount(); ++i) {
        VeskComponent* child = childAt(i);
        if (child->type_ == VeskTypeCodePaint) {
            // This type is painted directly, without the recompute, the alpha test and the debug
            // drawing of paintTree.
            child->paint(g);
        } else {
            child->paintTree(g);
        }
    }
}

void VeskComponent::paintTree(Graphics& g) {
    // Must come before paint, since the children painted from there derive their positions from
    // these values. A hidden component is still brought up to date, but the base paint does not
    // reach its children, which stay dirty.
    recompute(true);
    VeskEngine* e = VeskEngine::instance();
    const bool debugPolygons = e && e->showsPolygons();
    if ((isVisible() && absAlpha_ > 0) || (type_ == VeskTypeDropTarget && debugPolygons)) paint(g);
    if (e && e->showsIds() && !id_.isEmpty()) {
        const GfxMatrix saved = g.saveTransform();
        g.translate(static_cast<float>((polygon_->x(0) + polygon_->x(1)) / 2), static_cast<float>(polygon_->y(0) - 10));
        g.scale(0.5f, 0.5f);
        g.drawText(id_, 0, 0, AnchorHCentre | AnchorBottom);
        g.restoreTransform(saved);
    }
    if (debugPolygons && type_ != VeskTypeDropTarget) {
        g.setAlpha(1);
        g.setColour(0xFFFF00);
        const int n = polygon_->count();
        for (int i = 0; i < n; ++i) {
            // The modulo closes the outline: with four vertices the last edge runs from 3 back to
            // 0.
            const int j = (i + 1) % n;
            g.drawLine(polygon_->x(i), polygon_->y(i), polygon_->x(j), polygon_->y(j));
        }
        g.setColour(0xFF00FF);
        // The cross marks the component's screen position, which the handle may put at the centre
        // or an edge of the outline.
        g.drawLine(screenX_ + 20, screenY_ + 20, screenX_ - 20, screenY_ - 20);
        g.drawLine(screenX_ - 20, screenY_ + 20, screenX_ + 20, screenY_ - 20);
    }
}
