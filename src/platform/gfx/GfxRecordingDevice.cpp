#include "platform/gfx/GfxRecordingDevice.h"

#include <algorithm>
#include <cstring>

// Pixels of a new texture start as a pattern, so a test sees whether the
// drawing code really cleared what it promised to clear.
static constexpr uint32_t kUninitialisedPixel = 0xCDCDCDCDu;

class GfxRecordingDevice::Surface : public GfxSurface {
public:
    Surface(int w, int h, GfxTexture* texture) : w_(w), h_(h), texture_(texture) {}
    int width() const override { return w_; }
    int height() const override { return h_; }
    GfxTexture* texture() const override { return texture_; }
    int w_, h_;
    GfxTexture* texture_;
    std::vector<uint32_t> pixels;  // back buffer only
};

class GfxRecordingDevice::Texture : public GfxTexture {
public:
    Texture(int w, int h, GfxFormat f, GfxTextureKind k)
        : w_(w),
          h_(h),
          format_(f),
          kind_(k),
          pixels(static_cast<size_t>(w) * static_cast<size_t>(h), kUninitialisedPixel) {
        if (k == GfxTextureKind::RenderTarget) surface_ = std::make_unique<Surface>(w, h, this);
    }
    int width() const override { return w_; }
    int height() const override { return h_; }
    GfxFormat format() const override { return format_; }
    GfxTextureKind kind() const override { return kind_; }
    GfxSurface* surface() override { return surface_.get(); }
    int w_, h_;
    GfxFormat format_;
    GfxTextureKind kind_;
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> compressed;
    std::unique_ptr<Surface> surface_;
};

GfxRecordingDevice::GfxRecordingDevice() { transforms_.fill(GfxMatrix::identity()); }

GfxRecordingDevice::~GfxRecordingDevice() {
    for (Texture* texture : textures_) delete texture;
}

void GfxRecordingDevice::clearRecords() {
    stateChanges_.clear();
    vertexLocks_.clear();
    drawCalls_.clear();
    clears_.clear();
}

GfxResult GfxRecordingDevice::create(const GfxPresentParams& params) {
    ++createCount_;
    params_ = params;
    created_ = true;
    backBuffer_ = std::make_unique<Surface>(params.backBufferWidth, params.backBufferHeight, nullptr);
    backBuffer_->pixels.assign(
        static_cast<size_t>(params.backBufferWidth) * static_cast<size_t>(params.backBufferHeight), 0);
    target_ = backBuffer_.get();
    return GfxResult::Ok;
}

GfxResult GfxRecordingDevice::reset(const GfxPresentParams& params) {
    if (forcedLevel_ == GfxResult::DeviceLost) return GfxResult::DeviceLost;
    ++resetCount_;
    params_ = params;
    backBuffer_ = std::make_unique<Surface>(params.backBufferWidth, params.backBufferHeight, nullptr);
    backBuffer_->pixels.assign(
        static_cast<size_t>(params.backBufferWidth) * static_cast<size_t>(params.backBufferHeight), 0);
    target_ = backBuffer_.get();
    forcedLevel_ = GfxResult::Ok;
    return GfxResult::Ok;
}

bool GfxRecordingDevice::beginScene() { return created_; }
void GfxRecordingDevice::endScene() {}

void GfxRecordingDevice::clear(const GfxRect* rects, int count, uint32_t flags, uint32_t colour, float depth,
                               uint32_t) {
    ClearCall call{target_, {}, flags, colour, depth};
    if (rects && count > 0) call.rects.assign(rects, rects + count);
    clears_.push_back(call);
    if (!(flags & GfxClearTarget) || !target_) return;
    std::vector<uint32_t>* pixels = nullptr;
    if (target_->texture())
        pixels = &static_cast<Texture*>(target_->texture())->pixels;
    else
        pixels = &static_cast<Surface*>(target_)->pixels;
    const int w = target_->width(), h = target_->height();
    std::vector<GfxRect> area = call.rects;
    if (area.empty()) area.push_back({0, 0, w, h});
    for (const GfxRect& r : area) {
        const int x1 = std::max(0, r.x1), y1 = std::max(0, r.y1);
        const int x2 = std::min(w, r.x2), y2 = std::min(h, r.y2);
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                (*pixels)[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] = colour;
    }
}

GfxSurface* GfxRecordingDevice::backBuffer() { return backBuffer_.get(); }

bool GfxRecordingDevice::setRenderTarget(GfxSurface* target) {
    if (!target) return false;
    target_ = target;
    return true;
}

void GfxRecordingDevice::setRenderState(GfxState state, uint32_t value) {
    states_[static_cast<size_t>(state)] = value;
    stateChanges_.push_back({state, value});
}

void GfxRecordingDevice::setTransform(GfxTransformKind kind, const GfxMatrix& matrix) {
    transforms_[static_cast<size_t>(kind)] = matrix;
}

GfxTexture* GfxRecordingDevice::createTexture(int width, int height, GfxFormat format, GfxTextureKind kind) {
    if (failTextures_ || width <= 0 || height <= 0 || width > 8192 || height > 8192) return nullptr;
    if (kind != GfxTextureKind::Managed && format != GfxFormat::ARGB8) return nullptr;
    ++liveTextures_;
    Texture* texture = new Texture(width, height, format, kind);
    textures_.insert(texture);
    return texture;
}

void GfxRecordingDevice::releaseTexture(GfxTexture* texture) {
    if (!texture || !textures_.erase(static_cast<Texture*>(texture))) return;
    if (texture_ == texture) texture_ = nullptr;
    if (target_ && target_->texture() == texture) target_ = backBuffer_.get();
    --liveTextures_;
    delete static_cast<Texture*>(texture);
}

bool GfxRecordingDevice::uploadTexture(GfxTexture* texture, const void* data, size_t size) {
    auto* t = static_cast<Texture*>(texture);
    if (!t || !data) return false;
    if (t->format_ == GfxFormat::ARGB8) {
        if (size < t->pixels.size() * 4) return false;
        std::memcpy(t->pixels.data(), data, t->pixels.size() * 4);
    } else {
        t->compressed.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    }
    return true;
}

bool GfxRecordingDevice::lockTexture(GfxTexture* texture, GfxLockedRect& out, bool) {
    auto* t = static_cast<Texture*>(texture);
    if (!t || t->format_ != GfxFormat::ARGB8) return false;
    out.bits = reinterpret_cast<uint8_t*>(t->pixels.data());
    out.pitch = t->w_ * 4;
    return true;
}

void GfxRecordingDevice::unlockTexture(GfxTexture*) {}

bool GfxRecordingDevice::createVertexBuffer(int vertexCount) {
    if (vertexCount <= 0) return false;
    vertexBuffer_.assign(static_cast<size_t>(vertexCount), GfxVertex{});
    return true;
}

GfxVertex* GfxRecordingDevice::lockVertices(int first, int count, GfxLock mode) {
    if (first < 0 || count < 0 || static_cast<size_t>(first) + static_cast<size_t>(count) > vertexBuffer_.size())
        return nullptr;
    vertexLocks_.push_back({first, count, mode});
    return vertexBuffer_.data() + first;
}

void GfxRecordingDevice::drawPrimitive(GfxPrimitive type, int firstVertex, int primitiveCount) {
    DrawCall call{type,
                  firstVertex,
                  primitiveCount,
                  texture_,
                  target_,
                  renderState(GfxState::DestBlend),
                  renderState(GfxState::StencilFunc),
                  renderState(GfxState::ColourWriteEnable),
                  transforms_[0],
                  {}};
    const int n = gfxVertexCount(type, primitiveCount);
    if (firstVertex >= 0 && static_cast<size_t>(firstVertex) + static_cast<size_t>(n) <= vertexBuffer_.size())
        call.vertices.assign(vertexBuffer_.begin() + firstVertex, vertexBuffer_.begin() + firstVertex + n);
    drawCalls_.push_back(std::move(call));
}

bool GfxRecordingDevice::readPixels(int x, int y, int width, int height, uint32_t* out) {
    if (!target_ || !out) return false;
    const std::vector<uint32_t>* pixels = target_->texture() ? &static_cast<Texture*>(target_->texture())->pixels
                                                             : &static_cast<Surface*>(target_)->pixels;
    const int w = target_->width(), h = target_->height();
    if (x < 0 || y < 0 || width < 0 || height < 0 || x + width > w || y + height > h) return false;
    for (int row = 0; row < height; ++row)
        std::memcpy(out + static_cast<size_t>(row) * static_cast<size_t>(width),
                    pixels->data() + static_cast<size_t>(y + row) * static_cast<size_t>(w) + static_cast<size_t>(x),
                    static_cast<size_t>(width) * 4);
    return true;
}
