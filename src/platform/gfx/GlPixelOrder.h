#pragma once

// The device keeps colours as ARGB words, which lie in memory as B, G, R, A
// bytes. Desktop OpenGL takes and gives that order directly (GL_BGRA);
// OpenGL ES (the browser's WebGL 2) only knows R, G, B, A, so there the red
// and blue bytes are swapped on the way to and from the driver, and vertex
// colours are reordered by the shaders.

#include <GL/glcorearb.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gfx/GlFunctions.h"

#ifdef __EMSCRIPTEN__
inline constexpr bool kGlHasBgra = false;
inline constexpr GLint kColourComponents = 4;  // B, G, R, A in memory order; the shaders reorder
#else
inline constexpr bool kGlHasBgra = true;
inline constexpr GLint kColourComponents = GL_BGRA;
#endif

// ARGB words <-> R, G, B, A bytes: the same swap both ways.
inline void swapRedAndBlue(uint32_t* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        pixels[i] = (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
    }
}

// Reads a block of the bound framebuffer into ARGB words.
inline void readArgbPixels(const GlFunctions& gl, GLint x, GLint y, GLsizei width, GLsizei height, uint32_t* out) {
    if (kGlHasBgra) {
        gl.glReadPixels(x, y, width, height, GL_BGRA, GL_UNSIGNED_BYTE, out);
        return;
    }
    gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out);
    swapRedAndBlue(out, size_t(width) * size_t(height));
}

// Uploads ARGB words as level 0 of the bound texture.
inline void uploadArgbTexels(const GlFunctions& gl, GLint internalFormat, GLsizei width, GLsizei height,
                             const uint32_t* pixels) {
    if (kGlHasBgra) {
        gl.glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
        return;
    }
    std::vector<uint32_t> reordered(pixels, pixels + size_t(width) * size_t(height));
    swapRedAndBlue(reordered.data(), reordered.size());
    gl.glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, reordered.data());
}
