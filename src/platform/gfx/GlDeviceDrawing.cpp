#include <GL/glcorearb.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/gfx/GlDevice.h"
#include "platform/gfx/GlMappings.h"
#include "platform/gfx/GlPixelOrder.h"

// The OpenGL device's drawing: the vertex buffer, render states, draw calls
// (with square pictures as point sprites), clears and read-back.

bool GlDevice::createVertexBuffer(int vertexCount) {
    if (!context_ || !onGlThread() || vertexCount <= 0) return false;
    releaseVertexBuffer();
    gl_.glGenBuffers(1, &vertexBuffer_);
    gl_.glBindVertexArray(vertexArray_);
    gl_.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    vertexStorage_ = orphanBuffers_ ? vertexCount : std::min(vertexCount, kFirstStorage);
    gl_.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexStorage_) * GLsizeiptr(sizeof(GfxVertex)), nullptr,
                     GL_STREAM_DRAW);
    gl_.glEnableVertexAttribArray(0);
    gl_.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(GfxVertex), reinterpret_cast<void*>(0));
    gl_.glEnableVertexAttribArray(1);
    gl_.glVertexAttribPointer(1, kColourComponents, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GfxVertex), reinterpret_cast<void*>(12));
    gl_.glEnableVertexAttribArray(2);
    gl_.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(GfxVertex), reinterpret_cast<void*>(16));
    vertexCapacity_ = vertexCount;
    // Uninitialised (new[] of a plain struct; the browser build's library has
    // no make_unique_for_overwrite): callers write what they lock before it is uploaded, and
    // pages of the mirror only become resident as far as batches reach.
    mirror_ = std::unique_ptr<GfxVertex[]>(new GfxVertex[size_t(vertexCount)]);

    if (!spriteArray_) gl_.glGenVertexArrays(1, &spriteArray_);
    gl_.glBindVertexArray(spriteArray_);
    gl_.glGenBuffers(1, &spriteBuffer_);
    gl_.glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer_);
    const GLsizei stride = sizeof(GfxPointSprite);
    spriteStorage_ = orphanBuffers_ ? kSpriteCapacity : kFirstStorage;
    gl_.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(spriteStorage_) * stride, nullptr, GL_STREAM_DRAW);
    gl_.glEnableVertexAttribArray(0);
    gl_.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GfxPointSprite, x)));
    gl_.glEnableVertexAttribArray(1);
    gl_.glVertexAttribPointer(1, 1, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(GfxPointSprite, size)));
    gl_.glEnableVertexAttribArray(2);
    gl_.glVertexAttribPointer(2, kColourComponents, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<void*>(offsetof(GfxPointSprite, colour)));
    gl_.glEnableVertexAttribArray(3);
    gl_.glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GfxPointSprite, u0)));
    spriteCursor_ = 0;
    gl_.glBindVertexArray(vertexArray_);
    return true;
}

void GlDevice::releaseVertexBuffer() {
    if (onGlThread()) {
        if (vertexBuffer_) gl_.glDeleteBuffers(1, &vertexBuffer_);
        if (spriteBuffer_) gl_.glDeleteBuffers(1, &spriteBuffer_);
    }
    vertexBuffer_ = spriteBuffer_ = 0;
    vertexCapacity_ = 0;
    vertexStorage_ = spriteStorage_ = 0;
    lockCount_ = uploadCount_ = 0;
    uploadDiscard_ = false;
}

GfxVertex* GlDevice::lockVertices(int first, int count, GfxLock mode) {
    if (!vertexBuffer_ || !onGlThread() || first < 0 || count <= 0 || first + count > vertexCapacity_) return nullptr;
    // The mirror is about to be written: a range still waiting for the GPU
    // goes first.
    if (uploadCount_ > 0) uploadVertices();
    lockFirst_ = first;
    lockCount_ = count;
    lockDiscard_ = mode == GfxLock::Discard;
    return mirror_.get() + first;
}

void GlDevice::unlockVertices() {
    if (!vertexBuffer_ || !onGlThread() || lockCount_ <= 0) return;
    uploadFirst_ = lockFirst_;
    uploadCount_ = lockCount_;
    uploadDiscard_ = uploadDiscard_ || lockDiscard_;
    lockCount_ = 0;
}

void GlDevice::ensureStorage(GLuint buffer, int& storage, int needed, int capacity, GLsizeiptr stride) {
    if (needed <= storage) return;
    // Doubling keeps the number of new stores small; what was in the old
    // store has been read by the draws that used it.
    storage = std::min(capacity, std::max(needed, storage * 2));
    gl_.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    gl_.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(storage) * stride, nullptr, GL_STREAM_DRAW);
}

void GlDevice::uploadVertices() {
    if (uploadCount_ <= 0 || !vertexBuffer_) return;
    const GLsizeiptr stride = sizeof(GfxVertex);
    ensureStorage(vertexBuffer_, vertexStorage_, uploadFirst_ + uploadCount_, vertexCapacity_, stride);
    gl_.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    // Discard orphans the storage where earlier draws may still read it:
    // the GPU keeps drawing from the old one.
    if (uploadDiscard_ && orphanBuffers_)
        gl_.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexCapacity_) * stride, nullptr, GL_STREAM_DRAW);
    gl_.glBufferSubData(GL_ARRAY_BUFFER, GLintptr(uploadFirst_) * stride, GLsizeiptr(uploadCount_) * stride,
                        mirror_.get() + uploadFirst_);
    uploadCount_ = 0;
    uploadDiscard_ = false;
}

void GlDevice::applyStates() {
    if (!statesDirty_) return;
    statesDirty_ = false;
    auto s = [&](GfxState st) { return states_[size_t(st)]; };
    // A depth test that always passes and writes nothing changes nothing:
    // leave it off, which saves the rasteriser a depth read per fragment.
    const bool depthMatters = depthTestMatters();
    if (depthMatters)
        gl_.glEnable(GL_DEPTH_TEST);
    else
        gl_.glDisable(GL_DEPTH_TEST);
    gl_.glDepthFunc(compareToGl(s(GfxState::ZFunc)));
    gl_.glDepthMask(s(GfxState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
    if (s(GfxState::AlphaBlendEnable))
        gl_.glEnable(GL_BLEND);
    else
        gl_.glDisable(GL_BLEND);
    gl_.glBlendFunc(blendToGl(s(GfxState::SrcBlend)), blendToGl(s(GfxState::DestBlend)));
    if (s(GfxState::StencilEnable))
        gl_.glEnable(GL_STENCIL_TEST);
    else
        gl_.glDisable(GL_STENCIL_TEST);
    gl_.glStencilFunc(compareToGl(s(GfxState::StencilFunc)), GLint(s(GfxState::StencilRef)), s(GfxState::StencilMask));
    gl_.glStencilOp(stencilOpToGl(s(GfxState::StencilFail)), stencilOpToGl(s(GfxState::StencilZFail)),
                    stencilOpToGl(s(GfxState::StencilPass)));
    gl_.glStencilMask(s(GfxState::StencilWriteMask));
    const uint32_t mask = s(GfxState::ColourWriteEnable);
    gl_.glColorMask(mask & GfxWriteRed ? GL_TRUE : GL_FALSE, mask & GfxWriteGreen ? GL_TRUE : GL_FALSE,
                    mask & GfxWriteBlue ? GL_TRUE : GL_FALSE, mask & GfxWriteAlpha ? GL_TRUE : GL_FALSE);
    // Alpha test: only "greater or equal" and "greater" are used; a
    // reference of r passes alphas of at least r / 255.
    // With blending by source alpha and no depth or stencil writes, a
    // fragment the alpha test would drop (alpha < 1/255) changes no pixel,
    // so the test is skipped; "discard" is costly for the rasteriser.
    const uint32_t src = s(GfxState::SrcBlend), dst = s(GfxState::DestBlend);
    const bool blendHidesTransparent =
        s(GfxState::AlphaBlendEnable) && src == GfxBlendSrcAlpha && (dst == GfxBlendInvSrcAlpha || dst == GfxBlendOne);
    const bool testMatters = !blendHidesTransparent || s(GfxState::StencilEnable) || depthMatters;
    float ref = -1.0f;
    if (s(GfxState::AlphaTestEnable) && testMatters) {
        const uint32_t func = s(GfxState::AlphaFunc);
        const float r = static_cast<float>(s(GfxState::AlphaRef) & 255u);
        if (func == GfxCompareGreaterEqual)
            ref = (r - 0.5f) / 255.0f;
        else if (func == GfxCompareGreater)
            ref = (r + 0.5f) / 255.0f;
    }
    alphaTest_ = ref >= 0.0f;
    alphaRef_ = ref;
}

bool GlDevice::depthTestMatters() const {
    auto s = [&](GfxState st) { return states_[size_t(st)]; };
    return s(GfxState::ZEnable) && (s(GfxState::ZWriteEnable) || s(GfxState::ZFunc) != GfxCompareAlways);
}

bool GlDevice::statesUseDepthOrStencil() const {
    return states_[size_t(GfxState::StencilEnable)] || depthTestMatters();
}

void GlDevice::setClearDepth(float depth) {
    if (gl_.glClearDepthf)
        gl_.glClearDepthf(depth);
    else
        gl_.glClearDepth(depth);
}

// Clears what the target's last full clear left owed, before the first draw
// that needs it.
void GlDevice::applyDeferredClear() {
    GlSurface& surface = *target_;
    if (!surface.deferredClear) return;
    bindTarget(target_);
    setClearDepth(surface.deferredDepth);
    gl_.glClearStencil(surface.deferredStencil);
    gl_.glDepthMask(GL_TRUE);
    gl_.glStencilMask(0xFF);
    gl_.glClear(surface.deferredClear);
    surface.deferredClear = 0;
    statesDirty_ = true;
}

bool GlDevice::useProgram(GlProgram& p, const GfxMatrix& m) {
    if (!realiseGlProgram(gl_, p)) return false;
    gl_.glUseProgram(p.program);
    // Row-vector matrix memory read column-major is its transpose: exactly
    // what "uMatrix * p" needs.
    gl_.glUniformMatrix4fv(p.matrix, 1, GL_FALSE, m.m);
    // Half a pixel right and down in the target; then flip y.
    gl_.glUniform3f(p.target, 1.0f / static_cast<float>(target_->width()),
                    -1.0f / static_cast<float>(target_->height()), target_->direct ? 1.0f : -1.0f);
    if (p.alphaRef >= 0) gl_.glUniform1f(p.alphaRef, alphaRef_);
    return true;
}

void GlDevice::drawPrimitive(GfxPrimitive type, int firstVertex, int primitiveCount) {
    if (!context_ || !onGlThread() || !target_ || !vertexBuffer_) return;
    const int count = gfxVertexCount(type, primitiveCount);
    if (firstVertex < 0 || count <= 0 || firstVertex + count > vertexCapacity_) return;
    gl_.glBindVertexArray(vertexArray_);
    if (texture_ && !realise(*texture_)) return;
    bindTarget(target_);
    if (target_->deferredClear && statesUseDepthOrStencil()) applyDeferredClear();
    applyStates();
    // Depths written by the caller end the front-to-back drawing's order.
    if (states_[size_t(GfxState::ZEnable)] && states_[size_t(GfxState::ZWriteEnable)]) target_->depthSteps = 0;
    if (texture_) {
        gl_.glActiveTexture(GL_TEXTURE0);
        gl_.glBindTexture(GL_TEXTURE_2D, texture_->name);
    }
    const GfxMatrix m = transforms_[0] * transforms_[1] * transforms_[2];
    if (type == GfxPrimitive::TriangleList && texture_ && !alphaTest_ && count >= 6 &&
        GlSwitches::quadSprites.load(std::memory_order_relaxed)) {
        QuadSpriteSpace space;
        space.matrix = m;
        space.shiftX = 1.0f / static_cast<float>(target_->width());
        space.shiftY = -1.0f / static_cast<float>(target_->height());
        space.flipY = target_->direct ? 1.0f : -1.0f;
        space.targetWidth = target_->width();
        space.targetHeight = target_->height();
        space.maxPointSize = maxPointSize_;
        if (space.usable()) {
            drawWithSprites(firstVertex, count, space, m);
            // Drawn wholly as sprites: the vertices need not go up at all.
            // The discard they carried is owed to the next upload.
            uploadCount_ = 0;
            return;
        }
    }
    uploadVertices();
    if (!useProgram(programs_.shapes[texture_ ? 1 : 0][alphaTest_ ? 1 : 0], m)) return;
    drawArrays(primitiveToGl(type), firstVertex, count, sourceCanBeOpaque() && opaqueVertices(firstVertex, count));
}

// A software rasteriser's vertex stage goes over every vertex of the draw
// each time it hands a share of triangles on, so one long list costs far
// more than many short ones: triangle lists go out in pieces of this many
// vertices (a multiple of 3).
constexpr int kTriangleVerticesPerDraw = 300;

// Blending by source alpha ("over") with an opaque texture: where the
// vertex colours are opaque too, every fragment replaces its pixel.
bool GlDevice::sourceCanBeOpaque() const {
    return texture_ && texture_->opaque && states_[size_t(GfxState::AlphaBlendEnable)] &&
           states_[size_t(GfxState::SrcBlend)] == GfxBlendSrcAlpha &&
           states_[size_t(GfxState::DestBlend)] == GfxBlendInvSrcAlpha;
}

// Drawn without blending when it would only copy the source: the rasteriser
// then need not read every pixel back.
void GlDevice::drawArrays(GLenum mode, int first, int count, bool opaque) {
    if (opaque) gl_.glDisable(GL_BLEND);
    if (mode == GL_TRIANGLES) {
        for (int done = 0; done < count; done += kTriangleVerticesPerDraw)
            gl_.glDrawArrays(mode, first + done, std::min(kTriangleVerticesPerDraw, count - done));
    } else {
        gl_.glDrawArrays(mode, first, count);
    }
    if (opaque) gl_.glEnable(GL_BLEND);
}

// Walks the triangles in order: runs of sprite quads go out as points, the
// triangles between them as they are, so the drawing order is kept.
void GlDevice::drawWithSprites(int first, int count, const QuadSpriteSpace& space, const GfxMatrix& m) {
    GlProgram& triangles = programs_.shapes[1][0];
    const bool opaque = sourceCanBeOpaque();
    const int end = first + count;
    int runStart = first;
    int v = first;
    GfxPointSprite sprite;
    while (v + 6 <= end) {
        if (!quadToPointSprite(&mirror_[size_t(v)], space, sprite)) {
            v += 3;
            continue;
        }
        if (v > runStart) {
            uploadVertices();
            gl_.glBindVertexArray(vertexArray_);
            if (useProgram(triangles, m))
                drawArrays(GL_TRIANGLES, runStart, v - runStart, opaque && opaqueVertices(runStart, v - runStart));
        }
        sprites_.clear();
        do {
            sprites_.push_back(sprite);
            v += 6;
        } while (v + 6 <= end && quadToPointSprite(&mirror_[size_t(v)], space, sprite));
        drawSprites(space, opaque);
        runStart = v;
    }
    if (end > runStart) {
        uploadVertices();
        gl_.glBindVertexArray(vertexArray_);
        if (useProgram(triangles, m))
            drawArrays(GL_TRIANGLES, runStart, end - runStart, opaque && opaqueVertices(runStart, end - runStart));
    }
}

void GlDevice::drawSprites(const QuadSpriteSpace& space, bool opaqueSource) {
    const GfxMatrix& m = space.matrix;
    gl_.glBindVertexArray(spriteArray_);
    gl_.glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer_);
    GlSwitches::quadSpritesDrawn.fetch_add(sprites_.size(), std::memory_order_relaxed);
    size_t opaqueCount = 0;
    double pixels = 0;
    if (opaqueSource)
        for (const GfxPointSprite& sprite : sprites_) {
            opaqueCount += (sprite.colour >> 24) == 0xFFu;
            pixels += double(sprite.size) * double(sprite.size);
        }
    // The depth test costs every fragment a depth read: it pays off only
    // where the run covers the target more than once on average.
    const bool overdrawn = pixels >= double(target_->width()) * double(target_->height());
    if (opaqueCount >= 2 && overdrawn && GlSwitches::frontToBack.load(std::memory_order_relaxed) && depthIsFree(m) &&
        realiseGlProgram(gl_, programs_.spritesByDepth)) {
        drawSpritesFrontToBack(space);
        return;
    }
    if (!useProgram(programs_.sprites, m)) return;
    const bool opaque = opaqueSource && opaqueCount == sprites_.size();
    const GLsizeiptr stride = sizeof(GfxPointSprite);
    size_t done = 0;
    while (done < sprites_.size()) {
        const int n = static_cast<int>(std::min(sprites_.size() - done, size_t(kSpriteCapacity)));
        if (!orphanBuffers_) {
            // The last draw has read its sprites: start over at the front.
            spriteCursor_ = 0;
        } else if (spriteCursor_ + n > kSpriteCapacity) {
            // Orphan the full buffer rather than write over sprites the GPU
            // may still be reading.
            gl_.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kSpriteCapacity) * stride, nullptr, GL_STREAM_DRAW);
            spriteCursor_ = 0;
        }
        ensureStorage(spriteBuffer_, spriteStorage_, spriteCursor_ + n, kSpriteCapacity, stride);
        gl_.glBufferSubData(GL_ARRAY_BUFFER, GLintptr(spriteCursor_) * stride, GLsizeiptr(n) * stride,
                            sprites_.data() + done);
        drawArrays(GL_POINTS, spriteCursor_, n, opaque);
        spriteCursor_ += n;
        done += size_t(n);
    }
}

// The caller's states leave the depth buffer alone, the target has a fine
// one with enough depths left for this run, and the centres' z feeds nothing
// but depth.
bool GlDevice::depthIsFree(const GfxMatrix& m) const {
    auto s = [&](GfxState st) { return states_[size_t(st)]; };
    const bool depthUnused =
        !s(GfxState::ZEnable) || (s(GfxState::ZFunc) == GfxCompareAlways && !s(GfxState::ZWriteEnable));
    return depthUnused && !s(GfxState::StencilEnable) && s(GfxState::ColourWriteEnable) == GfxWriteAll &&
           target_->fineDepth && target_->depthSteps > sprites_.size() && m.m[8] == 0 && m.m[9] == 0;
}

// Opaque pictures hide everything drawn before them. Each sprite of the run
// gets a depth nearer than every sprite before it; the opaque ones go first,
// nearest first, writing depth, so the rasteriser skips the pixels they
// hide under later ones; then the translucent ones in their own order,
// tested against that depth but not writing it, each blending over what the
// plain order would have put below it. The picture is the same as drawing
// all of them in order; most hidden pixels are never textured or written.
void GlDevice::drawSpritesFrontToBack(const QuadSpriteSpace& space) {
    applyDeferredClear();
    if (!useProgram(programs_.spritesByDepth, space.matrix)) return;
    const GLsizeiptr stride = sizeof(GfxPointSprite);
    uint32_t& steps = target_->depthSteps;
    const float perStep = 1.0f / static_cast<float>(GlSurface::kDepthSteps);
    const size_t count = sprites_.size();
    spriteOpaque_.resize(count);
    size_t large = 0;
    for (size_t i = 0; i < count; ++i) {
        spriteOpaque_[i] = (sprites_[i].colour >> 24) == 0xFFu;
        large += sprites_[i].size >= HiddenSprites::kMinSize;
    }
    // Sprites that later opaque ones hide completely are not drawn at all;
    // looking for them pays off only for runs of large sprites.
    size_t hidden = 0;
    if (large >= 64 && GlSwitches::hideCovered.load(std::memory_order_relaxed))
        hidden = hiddenSprites_.find(sprites_.data(), spriteOpaque_.data(), count, space, spriteHidden_);
    else
        spriteHidden_.assign(count, 0);
    GlSwitches::hiddenSkipped.fetch_add(hidden, std::memory_order_relaxed);
    gl_.glEnable(GL_DEPTH_TEST);
    gl_.glDepthFunc(GL_LESS);
    size_t done = 0;
    while (done < count) {
        const size_t n = std::min(count - done, size_t(kSpriteCapacity));
        ordered_.clear();
        for (size_t i = done + n; i-- > done;) {
            if (!spriteOpaque_[i] || spriteHidden_[i]) continue;
            ordered_.push_back(sprites_[i]);
            ordered_.back().z = static_cast<float>(steps - 1 - i) * perStep;
        }
        const size_t opaqueCount = ordered_.size();
        for (size_t i = done; i < done + n; ++i) {
            if (spriteOpaque_[i] || spriteHidden_[i]) continue;
            ordered_.push_back(sprites_[i]);
            ordered_.back().z = static_cast<float>(steps - 1 - i) * perStep;
        }
        const int drawn = static_cast<int>(ordered_.size());
        if (drawn > 0) {
            if (!orphanBuffers_) {
                spriteCursor_ = 0;
            } else if (spriteCursor_ + drawn > kSpriteCapacity) {
                gl_.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kSpriteCapacity) * stride, nullptr, GL_STREAM_DRAW);
                spriteCursor_ = 0;
            }
            ensureStorage(spriteBuffer_, spriteStorage_, spriteCursor_ + drawn, kSpriteCapacity, stride);
            gl_.glBufferSubData(GL_ARRAY_BUFFER, GLintptr(spriteCursor_) * stride, GLsizeiptr(drawn) * stride,
                                ordered_.data());
        }
        if (opaqueCount > 0) {
            gl_.glDepthMask(GL_TRUE);
            gl_.glDisable(GL_BLEND);
            gl_.glDrawArrays(GL_POINTS, spriteCursor_, GLsizei(opaqueCount));
        }
        if (size_t(drawn) > opaqueCount) {
            gl_.glDepthMask(GL_FALSE);
            gl_.glEnable(GL_BLEND);
            gl_.glDrawArrays(GL_POINTS, spriteCursor_ + int(opaqueCount), GLsizei(size_t(drawn) - opaqueCount));
        }
        spriteCursor_ += drawn;
        done += n;
    }
    steps -= static_cast<uint32_t>(count);
    GlSwitches::frontToBackDrawn.fetch_add(count, std::memory_order_relaxed);
    gl_.glDepthMask(GL_FALSE);
    gl_.glEnable(GL_BLEND);
    statesDirty_ = true;
}

bool GlDevice::opaqueVertices(int first, int count) const {
    for (int i = first; i < first + count; ++i)
        if ((mirror_[size_t(i)].colour >> 24) != 0xFFu) return false;
    return true;
}

void GlDevice::clear(const GfxRect* rects, int count, uint32_t flags, uint32_t colour, float depth, uint32_t stencil) {
    if (!context_ || !onGlThread() || !target_) return;
    bindTarget(target_);
    GLbitfield mask = clearFlagsToGl(flags);
    const bool whole = !rects || count <= 0;
    if (whole) {
        // Depth and stencil are cleared when a draw first needs them.
        const GLbitfield deferred = mask & (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        if (deferred & GL_DEPTH_BUFFER_BIT) target_->deferredDepth = depth;
        if (deferred & GL_STENCIL_BUFFER_BIT) target_->deferredStencil = GLint(stencil);
        target_->deferredClear |= deferred;
        mask &= ~deferred;
    } else if (mask & (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)) {
        // A partial clear lands on whatever the owed one would have left.
        applyDeferredClear();
    }
    if (mask) {
        gl_.glClearColor(float((colour >> 16) & 255) / 255.0f, float((colour >> 8) & 255) / 255.0f,
                         float(colour & 255) / 255.0f, float(colour >> 24) / 255.0f);
        setClearDepth(depth);
        gl_.glClearStencil(GLint(stencil));
        // A clear ignores colour-write and stencil-write states.
        gl_.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl_.glDepthMask(GL_TRUE);
        gl_.glStencilMask(0xFF);
        if (whole) {
            gl_.glDisable(GL_SCISSOR_TEST);
            gl_.glClear(mask);
        } else {
            gl_.glEnable(GL_SCISSOR_TEST);
            for (int i = 0; i < count; ++i) {
                const GfxRect& r = rects[i];
                if (r.x2 <= r.x1 || r.y2 <= r.y1) continue;
                // Rows are stored top first, so target rows are scissor rows;
                // the window's framebuffer counts from the bottom.
                const int y = target_->direct ? target_->height() - r.y2 : r.y1;
                gl_.glScissor(r.x1, y, r.x2 - r.x1, r.y2 - r.y1);
                gl_.glClear(mask);
            }
            gl_.glDisable(GL_SCISSOR_TEST);
        }
        statesDirty_ = true;
    }
    // A full clear to the far plane starts a new front-to-back order; the
    // far plane in part of the target keeps it (nothing is farther).
    if (flags & GfxClearDepth) {
        if (whole)
            target_->depthSteps = depth == 1.0f ? GlSurface::kDepthSteps : 0;
        else if (depth != 1.0f)
            target_->depthSteps = 0;
    }
}

bool GlDevice::readPixels(int x, int y, int width, int height, uint32_t* out) {
    if (!context_ || !onGlThread() || !target_ || !out) return false;
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > target_->width() || y + height > target_->height())
        return false;
    bindTarget(target_);
    while (gl_.glGetError() != GL_NO_ERROR) {
    }
    if (!target_->direct) {
        readArgbPixels(gl_, x, y, width, height, out);
        return gl_.glGetError() == GL_NO_ERROR;
    }
    readArgbPixels(gl_, x, target_->height() - y - height, width, height, out);
    std::vector<uint32_t> row(static_cast<size_t>(width));
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        uint32_t* a = out + size_t(top) * size_t(width);
        uint32_t* b = out + size_t(bottom) * size_t(width);
        std::memcpy(row.data(), a, size_t(width) * 4);
        std::memcpy(a, b, size_t(width) * 4);
        std::memcpy(b, row.data(), size_t(width) * 4);
    }
    return gl_.glGetError() == GL_NO_ERROR;
}
