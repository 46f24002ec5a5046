/*
 * Connects the text code to the engine's graphics and resources. One install call hands over the
 * graphics lock, a factory for label pictures, a factory for the labels behind Graphics::drawText
 * and a reader for text resources.
 */
#include "text/GraphicsLabels.h"

#include <algorithm>

#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "resources/ResourceManager.h"
#include "text/JLabel.h"
#include "text/TextResources.h"
#include "text/VectorFonts.h"

namespace {

// A label's picture as a CPU-written blank image.
class ImagePicture : public LabelPicture {
public:
    // Takes ownership of the image; the destructor deletes it.
    explicit ImagePicture(Image* image) : image_(image) {
        const int pitchBytes = image_->lockPitch();
        // Converts bytes to 4-byte pixels and never goes below the width: 1024 bytes give 256
        // pixels, and a pitch of 0 gives the width.
        pitch_ = std::max(pitchBytes / 4, image_->width());
    }
    ~ImagePicture() override { delete image_; }
    int width() const override { return image_->width(); }
    int height() const override { return image_->height(); }
    int pitchPixels() const override { return pitch_; }
    bool upload(const uint32_t* pixels, size_t pixelCount) override { return image_->uploadPixels(pixels, pixelCount); }
    Image* image() const override { return image_; }

private:
    Image* image_;
    int pitch_;
};

// One of the labels behind Graphics::drawText.
class DebugTextLabel : public GraphicsTextLabel {
public:
    void setText(const String& text) override {
        text_ = text;
        label_.setText(text);
    }
    const String& text() const override { return text_; }
    float measuredWidth() override {
        label_.render(true);
        return static_cast<float>(label_.labelWidth());
    }
    // Callers anchor the label's area; the rows above it that hold the tops
    // of tall letters are drawn above the anchored place.
    float measuredHeight() override {
        label_.render(true);
        return static_cast<float>(label_.labelHeight());
    }
    void draw(Graphics& g, float x, float y) override {
        // The picture starts above the anchor: with y 100 and a headroom of 6 it is drawn at 94,
        // which puts the label's area at 100.
        Image* image = label_.render(true);
        // The label is drawn white; the current colour tints it.
        if (image) g.drawImage(image, x, y - static_cast<float>(label_.headroom()), 0, g.colour(), g.alpha());
    }
    void deviceReset() override { label_.invalidate(); }

private:
    JLabel label_;
    String text_;
};

}  // namespace

void installVectorLabels() {
    VectorFonts::setOuterLock(&graphicsLock());
    setLabelPictureFactory([](int w, int h) -> std::unique_ptr<LabelPicture> {
        Image* image = Image::createBlank(w, h, true);
        // The null goes on to the caller, which has to cope without a picture.
        if (!image) return nullptr;
        return std::make_unique<ImagePicture>(image);
    });
    setTextLabelFactory([] { return std::make_unique<DebugTextLabel>(); });
    setTextResourceReader([](const String& name, std::vector<uint8_t>& bytes) {
        void* data = nullptr;
        const int length = ResourceManager::getInstance(0)->readBytes(name, &data);
        // On failure bytes stays untouched, and loadStyles() reports the file as missing.
        if (length <= 0 || !data) return false;
        const uint8_t* begin = static_cast<const uint8_t*>(data);
        bytes.assign(begin, begin + length);
        // The buffer arrives as void*, which delete[] cannot take, so it is cast back to bytes
        // once copied.
        delete[] static_cast<uint8_t*>(data);
        return true;
    });
}
