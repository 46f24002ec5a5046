/*
 * Makes the picture a label draws into: the installed factory is asked first, and a picture with
 * only a size stands in when it gives none, so makeLabelPicture() never returns null.
 */
#include "text/LabelPicture.h"

#include <mutex>

namespace {

// The pitch equals the width, so rows have no padding, and upload() reports success without
// keeping the pixels.
class MemoryPicture : public LabelPicture {
public:
    MemoryPicture(int w, int h) : width_(w), height_(h) {}
    int width() const override { return width_; }
    int height() const override { return height_; }
    int pitchPixels() const override { return width_; }
    bool upload(const uint32_t*, size_t) override { return true; }
    Image* image() const override { return nullptr; }

private:
    int width_;
    int height_;
};

LabelPictureFactory& factory() {
    static auto* f = new LabelPictureFactory();
    return *f;
}

std::mutex& factoryLock() {
    static auto* m = new std::mutex();
    return *m;
}

}  // namespace

void setLabelPictureFactory(LabelPictureFactory f) {
    std::lock_guard<std::mutex> guard(factoryLock());
    factory() = std::move(f);
}

std::unique_ptr<LabelPicture> makeLabelPicture(int width, int height) {
    LabelPictureFactory make;
    {
        std::lock_guard<std::mutex> guard(factoryLock());
        // Copied so that the factory runs outside the lock and may itself install another one.
        make = factory();
    }
    if (make)
        if (std::unique_ptr<LabelPicture> picture = make(width, height)) return picture;
    // Without a device (or when the device refuses) the label still lays
    // out and draws into its own pixels.
    return std::make_unique<MemoryPicture>(width, height);
}
