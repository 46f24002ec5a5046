/*
 * Builds a chain of AGG objects over the pixels of a Surface: buffer, pixel format, base renderer
 * and two solid renderers, each referring to an earlier one. The glyph cache, curves and contour
 * are made once per surface on the shared font engine, while the renderers are remade when the
 * size changes. Without pixels there are no renderers, and clear does nothing.
 */
#include "graphics/surface/AggSurface.h"

VectorFontEngine& vectorFontEngine() {
    // Lives for the whole process; labels may be drawn until exit.
    static VectorFontEngine* engine = [] {
        auto* e = new VectorFontEngine(kMaxFontFaces);
        e->flip_y(true);
        // At 72 dpi a char size in points is a size in pixels, and
        // fractional sizes (shrunk labels) are kept.
        e->resolution(72);
        return e;
    }();
    return *engine;
}

AggSurface::AggSurface()
    : Surface(4),
      glyphCache_(std::make_unique<GlyphCache>(vectorFontEngine(), kMaxFontFaces)),
      curves_(std::make_unique<Curves>(glyphCache_->path_adaptor())),
      contour_(std::make_unique<Contour>(*curves_)) {
    contour_->auto_detect_orientation(true);
}

AggSurface::~AggSurface() { releaseRenderers(); }

void AggSurface::releaseRenderers() {
    // Reverse order of creation, so nothing outlives the object it refers to.
    binarySolidRenderer_.reset();
    solidRenderer_.reset();
    baseRenderer_.reset();
    pixelFormat_.reset();
    renderingBuffer_.reset();
}

void AggSurface::setSize(int width, int height) {
    if (width == this->width() && height == this->height()) return;
    Surface::setSize(width, height);
    // The old chain holds the previous pixel address and size, so it goes even if the new surface
    // is empty.
    releaseRenderers();
    if (!pixels() || this->width() == 0 || this->height() == 0) return;
    renderingBuffer_ =
        std::make_unique<agg::rendering_buffer>(pixels(), this->width(), this->height(), this->width() * 4);
    pixelFormat_ = std::make_unique<PixelFormat>(*renderingBuffer_);
    baseRenderer_ = std::make_unique<BaseRenderer>(*pixelFormat_);
    // The clip corners are inclusive: 640 x 480 gives 639, 479.
    baseRenderer_->clip_box(0, 0, this->width() - 1, this->height() - 1);
    solidRenderer_ = std::make_unique<SolidRenderer>(*baseRenderer_);
    binarySolidRenderer_ = std::make_unique<BinarySolidRenderer>(*baseRenderer_);
}

void AggSurface::clear(const agg::rgba8& colour) {
    if (baseRenderer_) baseRenderer_->clear(colour);
}
