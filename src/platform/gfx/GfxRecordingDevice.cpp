/*
 * Drawing calls work on plain memory: textures and the back buffer hold their own pixels, clear
 * writes into whichever of them is the current target, and readPixels copies from that same
 * target. drawPrimitive changes no pixels; it stores a snapshot of the bound texture, the target,
 * a few states and the vertices. create has to come before clearing or reading, since it makes the
 * back buffer that target_ starts on and that reset and releaseTexture return it to.
 */
#include "platform/gfx/GfxRecordingDevice.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/GfxTextureBase.h"

// Pixels of a new texture start as a pattern, so a test sees whether the
// drawing code really cleared what it promised to clear.
static constexpr uint32_t kUninitialisedPixel = 0xCDCDCDCDu;

class GfxRecordingDevice::Surface : public GfxSurfaceBase {
public:
    using GfxSurfaceBase::GfxSurfaceBase;
    std::vector<uint32_t> pixels;  // back buffer only
};

class GfxRecordingDevice::Texture : public GfxTextureBase {
public:
    // Kept makes the CPU copy the texture's storage, so unlocking never drops the pixels.
    Texture(int w, int h, GfxFormat f, GfxTextureKind k) : GfxTextureBase(w, h, f, k, CpuCopy::Kept) {
        // fill ignores formats other than ARGB8, so a compressed texture starts with no blocks
        // instead of the pattern.
        fill(kUninitialisedPixel);
        // The surface points back to this texture, which is how pixelsOf gets from a target to its
        // pixels.
        if (k == GfxTextureKind::RenderTarget) setSurface(std::make_unique<Surface>(w, h, this));
    }
};

std::vector<uint32_t>& GfxRecordingDevice::pixelsOf(GfxSurface* target) {
    if (target->texture()) return static_cast<Texture*>(target->texture())->pixels();
    return static_cast<Surface*>(target)->pixels;
}

GfxRecordingDevice::GfxRecordingDevice() { transforms_.fill(GfxMatrix::identity()); }

// textures_ holds owning raw pointers; whatever the caller has not released is freed here.
GfxRecordingDevice::~GfxRecordingDevice() {
    for (Texture* texture : textures_) delete texture;
}

// Empties the four lists only. Counters, states, bindings and the vertex buffer stay, so a test
// can look at one step in the middle of a run.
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

// Fails while the level is lost, without counting the attempt. A forced "not reset" passes and
// turns into Ok. Textures, states and vertices survive a reset.
GfxResult GfxRecordingDevice::reset(const GfxPresentParams& params) {
    if (forcedLevel_ == GfxResult::DeviceLost) return GfxResult::DeviceLost;
    ++resetCount_;
    params_ = params;
    backBuffer_ = std::make_unique<Surface>(params.backBufferWidth, params.backBufferHeight, nullptr);
    backBuffer_->pixels.assign(
        static_cast<size_t>(params.backBufferWidth) * static_cast<size_t>(params.backBufferHeight), 0);
    // The old back buffer was destroyed by the assignment above, so target_ must move to the new
    // one. A texture that was the target is unbound by this too.
    target_ = backBuffer_.get();
    forcedLevel_ = GfxResult::Ok;
    return GfxResult::Ok;
}

bool GfxRecordingDevice::beginScene() { return created_; }
void GfxRecordingDevice::endScene() {}

void GfxRecordingDevice::clear(const GfxRect* rects, int count, uint32_t flags, uint32_t colour, float depth,
                               uint32_t) {
    // The rectangles are recorded as passed, before clipping; the stencil value is not kept.
    ClearCall call{target_, {}, flags, colour, depth};
    if (rects && count > 0) call.rects.assign(rects, rects + count);
    clears_.push_back(call);
    // A clear of depth or stencil alone ends here: it is recorded but changes no pixels.
    if (!(flags & GfxClearTarget) || !target_) return;
    std::vector<uint32_t>* pixels = &pixelsOf(target_);
    const int w = target_->width(), h = target_->height();
    std::vector<GfxRect> area = call.rects;
    if (area.empty()) area.push_back({0, 0, w, h});
    for (const GfxRect& r : area) {
        // Clips to the target. On an 8 x 8 target, {-2, 3, 5, 20} becomes x 0 to 4 and y 3 to 7,
        // so 25 pixels; a rectangle wholly outside leaves the loops empty.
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
    // Holding other kinds to ARGB8 also means that a render target has a full pixel array for
    // clear to write into.
    if (kind != GfxTextureKind::Managed && format != GfxFormat::ARGB8) return nullptr;
    ++liveTextures_;
    Texture* texture = new Texture(width, height, format, kind);
    textures_.insert(texture);
    return texture;
}

void GfxRecordingDevice::releaseTexture(GfxTexture* texture) {
    // erase returns 0 for a pointer that is not in the set, so such a call changes nothing and
    // deletes nothing.
    if (!texture || !textures_.erase(static_cast<Texture*>(texture))) return;
    // Bindings to the texture go before the delete, or later draws and clears would use freed
    // memory.
    if (texture_ == texture) texture_ = nullptr;
    if (target_ && target_->texture() == texture) target_ = backBuffer_.get();
    --liveTextures_;
    delete static_cast<Texture*>(texture);
}

bool GfxRecordingDevice::uploadTexture(GfxTexture* texture, const void* data, size_t size) {
    return texture && static_cast<Texture*>(texture)->upload(data, size);
}

bool GfxRecordingDevice::adoptTexturePixels(GfxTexture* texture, std::vector<uint32_t>&& pixels) {
    return texture && static_cast<Texture*>(texture)->adopt(std::move(pixels));
}

bool GfxRecordingDevice::lockTexture(GfxTexture* texture, GfxLockedRect& out, bool readOnly) {
    return texture && static_cast<Texture*>(texture)->lock(out, readOnly);
}

void GfxRecordingDevice::unlockTexture(GfxTexture* texture) {
    if (texture) static_cast<Texture*>(texture)->unlock();
}

bool GfxRecordingDevice::createVertexBuffer(int vertexCount) {
    if (vertexCount <= 0) return false;
    vertexBuffer_.assign(static_cast<size_t>(vertexCount), GfxVertex{});
    return true;
}

GfxVertex* GfxRecordingDevice::lockVertices(int first, int count, GfxLock mode) {
    // The sum is made in size_t after the sign checks, so it cannot overflow int. With 100
    // vertices, first 90 and count 10 pass, count 11 gives null. A refused lock is not recorded.
    if (first < 0 || count < 0 || static_cast<size_t>(first) + static_cast<size_t>(count) > vertexBuffer_.size())
        return nullptr;
    vertexLocks_.push_back({first, count, mode});
    return vertexBuffer_.data() + first;
}

void GfxRecordingDevice::drawPrimitive(GfxPrimitive type, int firstVertex, int primitiveCount) {
    // Copies the state as it is now, because later calls may change it before a test reads the
    // record.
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
    // The vertices are copied since the buffer may be rewritten for the next batch. A range
    // outside the buffer still records the call, with no vertices.
    if (firstVertex >= 0 && static_cast<size_t>(firstVertex) + static_cast<size_t>(n) <= vertexBuffer_.size())
        call.vertices.assign(vertexBuffer_.begin() + firstVertex, vertexBuffer_.begin() + firstVertex + n);
    drawCalls_.push_back(std::move(call));
}

bool GfxRecordingDevice::readPixels(int x, int y, int width, int height, uint32_t* out) {
    if (!target_ || !out) return false;
    const std::vector<uint32_t>* pixels = &pixelsOf(target_);
    const int w = target_->width(), h = target_->height();
    if (x < 0 || y < 0 || width < 0 || height < 0 || x + width > w || y + height > h) return false;
    // Rows are packed in the output without padding. For a target 8 wide and x 2, y 3, the first
    // row is read from index 3 * 8 + 2 = 26.
    for (int row = 0; row < height; ++row)
        std::memcpy(out + static_cast<size_t>(row) * static_cast<size_t>(width),
                    pixels->data() + static_cast<size_t>(y + row) * static_cast<size_t>(w) + static_cast<size_t>(x),
                    static_cast<size_t>(width) * 4);
    return true;
}
