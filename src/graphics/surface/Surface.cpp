/*
 * Resizes a pixel block by byte count, so a new shape that needs no more bytes keeps the block.
 */
#include "graphics/surface/Surface.h"

#include <cstring>
#include <new>

Surface::Surface(int bytesPerPixel) : bytesPerPixel_(bytesPerPixel > 0 ? bytesPerPixel : 4) {}

void Surface::setSize(int width, int height) {
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    if (width == width_ && height == height_) return;
    const uint64_t wanted =
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * static_cast<uint64_t>(bytesPerPixel_);
    const uint64_t current =
        static_cast<uint64_t>(width_) * static_cast<uint64_t>(height_) * static_cast<uint64_t>(bytesPerPixel_);
    // The comparison is with the current size, not the capacity: growing back from 50 x 50 to 100
    // x 100 allocates again.
    if (wanted > current) {
        // Freed before the new request, so both blocks never take memory together.
        pixels_.reset();
        capacity_ = 0;
        uint8_t* block = wanted <= SIZE_MAX ? new (std::nothrow) uint8_t[static_cast<size_t>(wanted)] : nullptr;
        if (!block) {
            width_ = height_ = 0;
            return;
        }
        memset(block, 0, static_cast<size_t>(wanted));
        pixels_.reset(block);
        capacity_ = static_cast<size_t>(wanted);
    }
    width_ = width;
    height_ = height;
}
