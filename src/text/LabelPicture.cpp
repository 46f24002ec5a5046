#include "text/LabelPicture.h"

#include "text/VectorFonts.h"

namespace {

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

}  // namespace

void setLabelPictureFactory(LabelPictureFactory f) {
    std::lock_guard<std::recursive_mutex> guard(VectorFonts::lock());
    factory() = std::move(f);
}

std::unique_ptr<LabelPicture> makeLabelPicture(int width, int height) {
    std::lock_guard<std::recursive_mutex> guard(VectorFonts::lock());
    if (factory()) return factory()(width, height);
    return std::make_unique<MemoryPicture>(width, height);
}
