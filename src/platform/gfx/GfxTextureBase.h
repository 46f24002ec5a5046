#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/GfxDevice.h"

// What every backend's drawing target knows: its size, and for level 0 of a
// render-target texture, that texture.
class GfxSurfaceBase : public GfxSurface {
public:
    GfxSurfaceBase(int width, int height, GfxTexture* texture) : width_(width), height_(height), texture_(texture) {}
    int width() const final { return width_; }
    int height() const final { return height_; }
    GfxTexture* texture() const final { return texture_; }

private:
    int width_, height_;
    GfxTexture* texture_;
};

// What every backend's texture keeps: size, format and kind, the drawing
// target of a render-target texture, and a CPU copy of level 0 with the
// upload and lock bookkeeping around it. The backend decides how long the
// copy lives and moves pixels between it and the device.
class GfxTextureBase : public GfxTexture {
public:
    // How long the CPU copy of level 0 lives.
    enum class CpuCopy {
        Kept,         // always: the copy is the texture (no device memory);
                      // locks may overlap
        WhileNeeded,  // while it is newer than the device's pixels, and for
                      // dynamic textures; a lock of a texture without one
                      // reads the pixels back first, and one lock at a time,
                      // since an unlock may drop the copy
    };

    GfxTextureBase(int width, int height, GfxFormat format, GfxTextureKind kind, CpuCopy copy)
        : width_(width), height_(height), format_(format), kind_(kind), copy_(copy) {}

    int width() const final { return width_; }
    int height() const final { return height_; }
    GfxFormat format() const final { return format_; }
    GfxTextureKind kind() const final { return kind_; }
    GfxSurface* surface() final { return surface_.get(); }

    size_t texelCount() const { return static_cast<size_t>(width_) * static_cast<size_t>(height_); }

    // Sets every texel of the CPU copy (32-bit textures): the contents of a
    // new texture.
    void fill(uint32_t argb);
    // Level 0 from the caller: 32-bit pixels (width x height x 4 bytes are
    // needed; more are ignored) or compressed blocks, taken as they are.
    bool upload(const void* data, size_t size);
    // Level 0 of a 32-bit texture taken over from the caller's buffer (at
    // least width x height words; words past those are dropped). False,
    // and the buffer untouched, for other formats or a short buffer.
    bool adopt(std::vector<uint32_t>&& pixels);
    // Hands out the CPU copy of level 0 (32-bit textures only). A lock that
    // may write marks the copy newer than the device's.
    bool lock(GfxLockedRect& out, bool readOnly);
    void unlock();

    // The CPU copy: 32-bit texels (ARGB words, B, G, R, A bytes in memory)
    // or compressed blocks, by format. Empty while the device holds the
    // only copy.
    std::vector<uint32_t>& pixels() { return pixels_; }
    const std::vector<uint32_t>& pixels() const { return pixels_; }
    const std::vector<uint8_t>& blocks() const { return blocks_; }
    // The CPU copy holds pixels the device has not seen yet.
    bool dirty() const { return dirty_; }
    // The device took the CPU copy's pixels; unless the texture is dynamic
    // (written by the CPU again and again), a WhileNeeded copy goes.
    void uploaded();

protected:
    // Render-target textures own their drawing target.
    void setSurface(std::unique_ptr<GfxSurface> surface) { surface_ = std::move(surface); }
    // A lock found no CPU copy: `pixels` is zeroed to the texture's size;
    // fill it from the device where the device has the texture.
    virtual void readBack(std::vector<uint32_t>& pixels) { (void)pixels; }

private:
    void dropCopy();

    int width_, height_;
    GfxFormat format_;
    GfxTextureKind kind_;
    CpuCopy copy_;
    std::unique_ptr<GfxSurface> surface_;
    std::vector<uint32_t> pixels_;
    std::vector<uint8_t> blocks_;
    bool dirty_ = false;
    int locks_ = 0;
};
