#pragma once

#include <GL/glcorearb.h>

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "platform/gfx/GfxDevice.h"

// How the device's values become GL values. Each table has one row per
// value of the device's enum, in the enum's order, so a value indexes its
// row; the static_asserts keep a table in step with its enum.

#ifndef GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT1_EXT 0x83F1
#define GL_COMPRESSED_RGBA_S3TC_DXT3_EXT 0x83F2
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif

template <typename Engine>
struct GlRow {
    Engine engine;
    GLenum gl;
};

// Row i holds the engine value first + i (or bit 1 << i), for every row.
template <typename Engine, size_t N>
constexpr bool glRowsInOrder(const GlRow<Engine> (&rows)[N], uint32_t first) {
    for (size_t i = 0; i < N; ++i)
        if (static_cast<uint32_t>(rows[i].engine) != first + i) return false;
    return true;
}
template <typename Engine, size_t N>
constexpr bool glRowsAreBits(const GlRow<Engine> (&rows)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (static_cast<uint32_t>(rows[i].engine) != 1u << i) return false;
    return true;
}

// The GL value of a device value; `fallback` for numbers outside the table
// (render states hold plain numbers).
template <typename Engine, size_t N>
constexpr GLenum glValue(const GlRow<Engine> (&rows)[N], uint32_t value, GLenum fallback) {
    const uint32_t index = value - static_cast<uint32_t>(rows[0].engine);  // wraps below the first
    return index < N ? rows[index].gl : fallback;
}

inline constexpr GlRow<GfxCompare> kGlCompare[] = {
    {GfxCompareNever, GL_NEVER},         {GfxCompareLess, GL_LESS},       {GfxCompareEqual, GL_EQUAL},
    {GfxCompareLessEqual, GL_LEQUAL},    {GfxCompareGreater, GL_GREATER}, {GfxCompareNotEqual, GL_NOTEQUAL},
    {GfxCompareGreaterEqual, GL_GEQUAL}, {GfxCompareAlways, GL_ALWAYS},
};
static_assert(std::size(kGlCompare) == GfxCompareEnd - GfxCompareNever, "one row per comparison");
static_assert(glRowsInOrder(kGlCompare, GfxCompareNever), "comparison rows in the enum's order");

inline constexpr GlRow<GfxBlend> kGlBlend[] = {
    {GfxBlendZero, GL_ZERO},
    {GfxBlendOne, GL_ONE},
    {GfxBlend(3), GL_ONE},  // source colour: never set, drawn as "one"
    {GfxBlend(4), GL_ONE},  // inverse source colour: likewise
    {GfxBlendSrcAlpha, GL_SRC_ALPHA},
    {GfxBlendInvSrcAlpha, GL_ONE_MINUS_SRC_ALPHA},
};
static_assert(std::size(kGlBlend) == GfxBlendEnd - GfxBlendZero, "one row per blend factor");
static_assert(glRowsInOrder(kGlBlend, GfxBlendZero), "blend rows in the enum's order");

inline constexpr GlRow<GfxStencilOp> kGlStencilOp[] = {
    {GfxStencilKeep, GL_KEEP},
    {GfxStencilZero, GL_ZERO},
    {GfxStencilReplace, GL_REPLACE},
};
static_assert(std::size(kGlStencilOp) == GfxStencilOpEnd - GfxStencilKeep, "one row per stencil operation");
static_assert(glRowsInOrder(kGlStencilOp, GfxStencilKeep), "stencil rows in the enum's order");

inline constexpr GlRow<GfxPrimitive> kGlPrimitive[] = {
    {GfxPrimitive::TriangleList, GL_TRIANGLES}, {GfxPrimitive::LineList, GL_LINES},
    {GfxPrimitive::LineStrip, GL_LINE_STRIP},   {GfxPrimitive::TriangleFan, GL_TRIANGLE_FAN},
    {GfxPrimitive::PointList, GL_POINTS},
};
static_assert(std::size(kGlPrimitive) == size_t(GfxPrimitive::Count), "one row per primitive type");
static_assert(glRowsInOrder(kGlPrimitive, 0), "primitive rows in the enum's order");

// Internal formats of level 0. 32-bit texels are uploaded and read as
// GL_BGRA / GL_UNSIGNED_BYTE (ARGB words in memory); the rest are S3TC
// blocks.
inline constexpr GlRow<GfxFormat> kGlFormat[] = {
    {GfxFormat::ARGB8, GL_RGBA8},
    {GfxFormat::DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT},
    {GfxFormat::DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT},
    {GfxFormat::DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
};
static_assert(std::size(kGlFormat) == size_t(GfxFormat::Count), "one row per texture format");
static_assert(glRowsInOrder(kGlFormat, 0), "format rows in the enum's order");

inline constexpr GlRow<GfxClearFlags> kGlClearBits[] = {
    {GfxClearTarget, GL_COLOR_BUFFER_BIT},
    {GfxClearDepth, GL_DEPTH_BUFFER_BIT},
    {GfxClearStencil, GL_STENCIL_BUFFER_BIT},
};
static_assert((1u << std::size(kGlClearBits)) - 1 == GfxClearAll, "one row per clear flag");
static_assert(glRowsAreBits(kGlClearBits), "clear rows in the flags' order");

// Numbers outside a table (never set by the drawing code) become "always",
// "one", "keep", triangles and DXT5.
constexpr GLenum compareToGl(uint32_t f) { return glValue(kGlCompare, f, GL_ALWAYS); }
constexpr GLenum blendToGl(uint32_t b) { return glValue(kGlBlend, b, GL_ONE); }
constexpr GLenum stencilOpToGl(uint32_t op) { return glValue(kGlStencilOp, op, GL_KEEP); }
constexpr GLenum primitiveToGl(GfxPrimitive p) { return glValue(kGlPrimitive, uint32_t(p), GL_TRIANGLES); }
constexpr GLenum formatToGl(GfxFormat f) { return glValue(kGlFormat, uint32_t(f), GL_COMPRESSED_RGBA_S3TC_DXT5_EXT); }
constexpr GLbitfield clearFlagsToGl(uint32_t flags) {
    GLbitfield mask = 0;
    for (const auto& row : kGlClearBits)
        if (flags & row.engine) mask |= row.gl;
    return mask;
}
