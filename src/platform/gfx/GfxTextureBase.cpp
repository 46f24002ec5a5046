/*
 * Keeps the CPU copy of a texture in step with the device by means of a dirty flag and a lock
 * count. fill, upload, adopt and writing locks mark the copy dirty; uploaded clears the mark, and
 * the copy may then be dropped. A later lock rebuilds it through readBack.
 */
#include "platform/gfx/GfxTextureBase.h"

#include <cstring>

void GfxTextureBase::fill(uint32_t argb) {
    if (format_ != GfxFormat::ARGB8) return;
    pixels_.assign(texelCount(), argb);
    dirty_ = true;
}

bool GfxTextureBase::upload(const void* data, size_t size) {
    if (!data) return false;
    if (format_ == GfxFormat::ARGB8) {
        const size_t bytes = texelCount() * 4;
        // Checked before the resize, so a short buffer leaves the old pixels as they were.
        if (size < bytes) return false;
        pixels_.resize(texelCount());
        std::memcpy(pixels_.data(), data, bytes);
    } else {
        blocks_.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    }
    dirty_ = true;
    return true;
}

bool GfxTextureBase::adopt(std::vector<uint32_t>&& pixels) {
    if (format_ != GfxFormat::ARGB8 || pixels.size() < texelCount()) return false;
    // A lock in progress holds a pointer into the current copy: fill it.
    if (locks_ > 0) return upload(pixels.data(), texelCount() * 4);
    pixels.resize(texelCount());
    pixels_ = std::move(pixels);
    dirty_ = true;
    return true;
}

bool GfxTextureBase::lock(GfxLockedRect& out, bool readOnly) {
    if (format_ != GfxFormat::ARGB8 || (locks_ > 0 && copy_ == CpuCopy::WhileNeeded)) return false;
    // A size mismatch means there is no copy. It is zeroed first, so texels stay 0 where readBack
    // supplies nothing.
    if (pixels_.size() != texelCount()) {
        pixels_.assign(texelCount(), 0);
        readBack(pixels_);
    }
    ++locks_;
    out.bits = reinterpret_cast<uint8_t*>(pixels_.data());
    out.pitch = width_ * 4;
    if (!readOnly) dirty_ = true;
    return true;
}

void GfxTextureBase::unlock() {
    if (locks_ > 0) --locks_;
    // A read-only look leaves nothing the device lacks.
    if (!dirty_ && kind_ != GfxTextureKind::Dynamic) dropCopy();
}

void GfxTextureBase::uploaded() {
    dirty_ = false;
    if (kind_ != GfxTextureKind::Dynamic) dropCopy();
}

void GfxTextureBase::dropCopy() {
    if (copy_ == CpuCopy::Kept) return;
    // Swapping with an empty vector frees the memory, whereas clear() would keep the capacity.
    std::vector<uint32_t>().swap(pixels_);
    std::vector<uint8_t>().swap(blocks_);
}
