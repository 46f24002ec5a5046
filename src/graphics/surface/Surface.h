#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/Invalidatable.h"

// A block of pixels in main memory with a size and a dirty state. Growing
// past the current size allocates a fresh zeroed block of exactly the new
// size; a smaller size keeps the old block and what was drawn in it.
class Surface : public Invalidatable {
public:
    Surface() : Surface(4) {}
    explicit Surface(int bytesPerPixel);
    ~Surface() override = default;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // Negative sizes count as 0. A block that cannot be allocated leaves the
    // surface at 0 x 0.
    virtual void setSize(int width, int height);

    uint8_t* pixels() { return pixels_.get(); }
    const uint8_t* pixels() const { return pixels_.get(); }
    int width() const { return width_; }
    int height() const { return height_; }
    int bytesPerPixel() const { return bytesPerPixel_; }
    // Size of the allocated block in bytes (at least width x height x bpp).
    size_t capacity() const { return capacity_; }

    void invalidate() override { dirty_ = true; }
    void validate() override { dirty_ = false; }
    bool isValid() const override { return !dirty_; }

private:
    std::unique_ptr<uint8_t[]> pixels_;
    size_t capacity_ = 0;
    int width_ = 0;
    int height_ = 0;
    int bytesPerPixel_;
    bool dirty_ = true;
};
