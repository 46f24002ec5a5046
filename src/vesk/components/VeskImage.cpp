#include "vesk/components/VeskImage.h"

#include <algorithm>
#include <string>

#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "vesk/VeskEngine.h"

namespace {

// The shared picture shown for an image whose picture could not be made:
// the text "<src> not found" on a transparent 400 x 200 picture.
Image* notFoundPicture(const String& src) {
    const String name(src.str() + " not found");
    if (Image* cached = ImageCache::find(name)) return cached;
    Image* picture = Image::createBlank(400, 200, false);
    if (!picture) return nullptr;
    if (Graphics* surface = picture->drawingSurface()) {
        surface->setColour(0);
        surface->fillRect(0, 0, 400, 200);
        surface->setColour(0xFFFFFFFFu);
        surface->drawText(name, 10, 10, 0);
    }
    // The cache may already hold a picture of this name (another thread
    // registered it meanwhile): it answers the object that stays.
    return ImageCache::registerImage(name, picture);
}

// The blank drawable picture of a mutable image, cleared to transparent
// black. A size of 0 (or less) in either direction gives an empty picture:
// no texture and nothing to draw, but the size as given (negative sizes read
// as 0), so that the component has the size its content asked for.
Image* blankPicture(int w, int h) {
    if (w > 0 && h > 0) {
        Image* picture = Image::createBlank(w, h, false);
        if (picture) {
            if (Graphics* surface = picture->drawingSurface()) surface->clearRect(0, 0, w, h);
        }
        return picture;
    }
    auto* empty = new Image();
    empty->setSize(std::max(w, 0), std::max(h, 0));
    return empty;
}

}  // namespace

VeskImage::~VeskImage() { delete ownImage_; }

void VeskImage::load(XmlElement* e, int depth) {
    VeskComponent::load(e, depth);
    overlayImage_ = nullptr;
    VeskEngine* engine = VeskEngine::instance();
    mutable_ = VeskXml::boolValue(e, "mutable", false);
    if (mutable_) {
        ownImage_ = blankPicture(VeskXml::intValue(e, "width", 0), VeskXml::intValue(e, "height", 0));
        image_ = ownImage_;
    } else {
        src_ = VeskXml::text(e, "src", "");
        if (engine && VeskXml::has(e, "src")) image_ = engine->getImage(src_);
        if (engine && VeskXml::has(e, "overSrc")) overImage_ = engine->getImage(VeskXml::text(e, "overSrc"));
        if (engine && VeskXml::has(e, "downSrc")) downImage_ = engine->getImage(VeskXml::text(e, "downSrc"));
    }
    if (!image_) image_ = notFoundPicture(src_);
    paintAdditive_ = VeskXml::boolValue(e, "paintAdditive", false);
    flipHorizontal_ = VeskXml::boolValue(e, "flipHorizontal", false);
    flipVertical_ = VeskXml::boolValue(e, "flipVertical", false);
    if (image_) setSize(static_cast<float>(image_->width()), static_cast<float>(image_->height()));
    createChildren(e, depth);
    readCommonAttributes(e, depth);
    // The image's own scale does not move it: its position is divided by it.
    if (scaleX_ != 0) x_ /= scaleX_;
    if (scaleY_ != 0) y_ /= scaleY_;
    invalidate();
}

void VeskImage::setImage(Image* image) {
    image_ = image;
    if (image_) setSize(static_cast<float>(image_->width()), static_cast<float>(image_->height()));
}

bool VeskImage::showsEmptyPicture() const { return image_ && image_ == ownImage_ && !ownImage_->texture(); }

void VeskImage::paint(Graphics& g) {
    if (!image_) return;
    if (showsEmptyPicture()) {
        // Nothing to show, whatever size the component is given later.
        VeskComponent::paint(g);
        return;
    }
    VeskEngine* engine = VeskEngine::instance();
    if (paintAdditive_) g.setAdditive(true);
    if (isMouseInside()) {
        if (engine && engine->isMouseHeld() && downImage_) {
            overlayImage_ = downImage_;
        } else if (overImage_) {
            overlayImage_ = overImage_;
        }
        if (overlayAlpha_ < 1) overlayAlpha_ += 0.05f;
    } else if (overlayAlpha_ > 0) {
        overlayAlpha_ -= 0.05f;
        if (overlayAlpha_ <= 0) overlayImage_ = nullptr;
    }
    const Polygon2D& p = *polygon_;
    const float bl[2] = {static_cast<float>(p.x(1)), static_cast<float>(p.y(1))};
    const float br[2] = {static_cast<float>(p.x(2)), static_cast<float>(p.y(2))};
    const float tr[2] = {static_cast<float>(p.x(3)), static_cast<float>(p.y(3))};
    const float tl[2] = {static_cast<float>(p.x(0)), static_cast<float>(p.y(0))};
    const uint32_t c = colour_;
    g.fillQuad(bl, br, tr, tl, c, c, c, c, image_, flipHorizontal_, flipVertical_, absAlpha_);
    if (overlayImage_ && overlayAlpha_ > 0)
        g.fillQuad(bl, br, tr, tl, c, c, c, c, overlayImage_, flipHorizontal_, flipVertical_, overlayAlpha_);
    if (isHighlighted()) {
        g.setAdditive(true);
        g.fillQuad(bl, br, tr, tl, c, c, c, c, image_, flipHorizontal_, flipVertical_,
                   engine ? engine->highlightPulse() : 1.0f);
    }
    g.setAdditive(false);
    VeskComponent::paint(g);
}

VeskComponent* VeskImage::cloneInto(VeskComponent* newParent) {
    auto* copy = new VeskImage();
    copy->src_ = src_;
    copy->image_ = image_;
    copy->overImage_ = overImage_;
    copy->downImage_ = downImage_;
    copy->paintAdditive_ = paintAdditive_;
    copy->flipHorizontal_ = flipHorizontal_;
    copy->flipVertical_ = flipVertical_;
    if (ownImage_) {
        // A drawable picture belongs to one component: the copy gets its own.
        copy->mutable_ = true;
        copy->ownImage_ = blankPicture(ownImage_->width(), ownImage_->height());
        copy->image_ = copy->ownImage_;
    }
    copyCommonInto(copy, newParent);
    return copy;
}
