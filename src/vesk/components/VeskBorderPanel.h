#pragma once

#include "vesk/VeskComponent.h"

class Image;

// A resizable framed panel: one corner picture and one edge picture, turned
// and mirrored into the eight border cells, around a centre filled with the
// panel's colour. The inner size is fixed at load.
class VeskBorderPanel : public VeskComponent {
public:
    VeskBorderPanel() : VeskComponent(VeskTypeBorderPanel) {}
    void load(XmlElement* element, int depth) override;
    void paint(Graphics& g) override;
    VeskComponent* cloneInto(VeskComponent* newParent) override;

    Image* cornerImage() const { return cornerImage_; }
    Image* sideImage() const { return sideImage_; }
    int cornerWidth() const { return cornerWidth_; }
    int cornerHeight() const { return cornerHeight_; }
    int innerWidth() const { return innerWidth_; }
    int innerHeight() const { return innerHeight_; }

private:
    Image* cornerImage_ = nullptr;
    Image* sideImage_ = nullptr;
    int16_t cornerWidth_ = 0, cornerHeight_ = 0;
    int16_t innerWidth_ = 0, innerHeight_ = 0;
};
