#pragma once

#include <agg_conv_contour.h>
#include <agg_conv_curve.h>
#include <agg_font_cache_manager.h>
#include <agg_font_freetype.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include <memory>

#include "graphics/surface/Surface.h"

// The process-wide vector font engine. Glyph outlines are kept in 32-bit
// coordinates so that large or rotated glyphs do not overflow.
using VectorFontEngine = agg::font_engine_freetype_int32;
VectorFontEngine& vectorFontEngine();
// Most faces the engine and each glyph cache hold.
constexpr unsigned kMaxFontFaces = 255;

// A 32-bit Surface with the anti-aliased rendering chain that draws glyph
// outlines into it. Each pixel is one 32-bit ARGB word (bytes B, G, R, A in
// memory), the layout images take in uploadPixels; blending uses plain,
// not premultiplied, alpha.
class AggSurface : public Surface {
public:
    using GlyphCache = agg::font_cache_manager<VectorFontEngine>;
    using Curves = agg::conv_curve<GlyphCache::path_adaptor_type>;
    using Contour = agg::conv_contour<Curves>;
    using PixelFormat = agg::pixfmt_bgra32_plain;
    using BaseRenderer = agg::renderer_base<PixelFormat>;
    using SolidRenderer = agg::renderer_scanline_aa_solid<BaseRenderer>;
    using BinarySolidRenderer = agg::renderer_scanline_bin_solid<BaseRenderer>;

    AggSurface();
    ~AggSurface() override;

    // Resizes the pixels and remakes the rendering objects over them;
    // nothing happens when the size is unchanged.
    void setSize(int width, int height) override;

    GlyphCache& glyphCache() { return *glyphCache_; }
    Curves& curves() { return *curves_; }
    Contour& contour() { return *contour_; }
    // Null until the first setSize with a non-empty size.
    agg::rendering_buffer* renderingBuffer() { return renderingBuffer_.get(); }
    PixelFormat* pixelFormat() { return pixelFormat_.get(); }
    BaseRenderer* baseRenderer() { return baseRenderer_.get(); }
    SolidRenderer* solidRenderer() { return solidRenderer_.get(); }
    BinarySolidRenderer* binarySolidRenderer() { return binarySolidRenderer_.get(); }

    // Fills the whole surface with one colour (no blending).
    void clear(const agg::rgba8& colour);
    // Rasterises a path with the anti-aliased solid renderer.
    template <class Path>
    void fillPath(Path& path, const agg::rgba8& colour) {
        if (!solidRenderer_) return;
        rasterizer_.reset();
        rasterizer_.add_path(path);
        solidRenderer_->color(colour);
        agg::render_scanlines(rasterizer_, scanline_, *solidRenderer_);
    }

private:
    void releaseRenderers();

    std::unique_ptr<GlyphCache> glyphCache_;
    std::unique_ptr<Curves> curves_;
    std::unique_ptr<Contour> contour_;
    std::unique_ptr<agg::rendering_buffer> renderingBuffer_;
    std::unique_ptr<PixelFormat> pixelFormat_;
    std::unique_ptr<BaseRenderer> baseRenderer_;
    std::unique_ptr<SolidRenderer> solidRenderer_;
    std::unique_ptr<BinarySolidRenderer> binarySolidRenderer_;
    agg::rasterizer_scanline_aa<> rasterizer_;
    agg::scanline_u8 scanline_;
};
