#pragma once

#include "vesk/VeskComponent.h"

class Image;

// One picture, with an "over" and a "down" picture faded in while the mouse
// is inside (and held). The fade counts painted frames: 20 in, 20 out.
class VeskImage : public VeskComponent {
public:
    VeskImage() : VeskComponent(VeskTypeImage) {}
    ~VeskImage() override;

    void load(XmlElement* element, int depth) override;
    void paint(Graphics& g) override;
    VeskComponent* cloneInto(VeskComponent* newParent) override;

    // Shows another picture; the size follows the picture.
    void setImage(Image* image);
    const String& src() const { return src_; }
    void setSrc(const String& src) { src_ = src; }
    Image* image() const { return image_; }
    Image* overImage() const { return overImage_; }
    Image* downImage() const { return downImage_; }
    Image* overlayImage() const { return overlayImage_; }
    float overlayAlpha() const { return overlayAlpha_; }
    bool paintsAdditive() const { return paintAdditive_; }
    bool isMutable() const { return mutable_; }
    bool flipHorizontal() const { return flipHorizontal_; }
    bool flipVertical() const { return flipVertical_; }
    void setFlipHorizontal(bool b) { flipHorizontal_ = b; }

private:
    // A mutable image made without a size shows an empty picture.
    bool showsEmptyPicture() const;

    String src_;
    Image* image_ = nullptr;
    Image* overImage_ = nullptr;
    Image* downImage_ = nullptr;
    Image* overlayImage_ = nullptr;
    bool paintAdditive_ = false;
    bool mutable_ = false;
    bool flipHorizontal_ = false;
    bool flipVertical_ = false;
    float overlayAlpha_ = 0;
    Image* ownImage_ = nullptr;  // the blank picture of a mutable image
};
