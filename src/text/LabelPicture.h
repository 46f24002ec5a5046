#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class Image;

// The picture a label's pixels end up in. With a graphics device this is a
// blank Image; without one (tools, tests) a picture that only has a size.
class LabelPicture {
public:
    virtual ~LabelPicture() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Row pitch of the picture in pixels; the label's surface is this wide.
    virtual int pitchPixels() const = 0;
    // Copies pitchPixels x height ARGB words; false when it could not.
    virtual bool upload(const uint32_t* pixels, size_t pixelCount) = 0;
    // The drawable image, or null for a picture without device.
    virtual Image* image() const = 0;
};

// Makes the picture for a label of w x h pixels; null when none can be made
// (the label then keeps a picture without device).
using LabelPictureFactory = std::function<std::unique_ptr<LabelPicture>(int width, int height)>;
// Installs the factory used by labels made from now on (null restores the
// default, pictures without device).
void setLabelPictureFactory(LabelPictureFactory factory);
std::unique_ptr<LabelPicture> makeLabelPicture(int width, int height);
