#include "platform/gfx/GfxOpenGLDevice.h"
#include "platform/gfx/GlDriverPin.h"

#include <GL/glcorearb.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/Display.h"
#include "platform/Log.h"
#include "platform/gfx/GlDevice.h"
#include "platform/gfx/GlMappings.h"
#include "platform/gfx/GlPixelOrder.h"

void prepareGLWindowAttributes() {
#ifdef __EMSCRIPTEN__
    // WebGL 2, which SDL asks for as OpenGL ES 3.0.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

void forceOpenGLCooperativeLevel(GfxResult result) { GlSwitches::forcedLevel.store(static_cast<int>(result)); }

void setOpenGLRenderThread(bool enabled) { GlSwitches::renderThread.store(enabled); }

bool openGLRenderThreadWanted() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    const char* setting = std::getenv("TARROWIND_RENDER_THREAD");
    if (setting && std::strcmp(setting, "0") == 0) return false;
    return GlSwitches::renderThread.load();
#endif
}

void setOpenGLQuadSprites(bool enabled) { GlSwitches::quadSprites.store(enabled); }

uint64_t openGLQuadSpritesDrawn() { return GlSwitches::quadSpritesDrawn.load(); }

void setOpenGLFrontToBack(bool enabled) { GlSwitches::frontToBack.store(enabled); }

uint64_t openGLSpritesDrawnFrontToBack() { return GlSwitches::frontToBackDrawn.load(); }

void setOpenGLHideCoveredSprites(bool enabled) { GlSwitches::hideCovered.store(enabled); }

uint64_t openGLCoveredSpritesHidden() { return GlSwitches::hiddenSkipped.load(); }

std::unique_ptr<GfxDevice> createOpenGLDevice() { return std::make_unique<GlDevice>(); }

namespace {

// The software rasterisers of the system's OpenGL library run the vertex
// stage inside each draw call: the vertices are read, transformed and
// binned before the call returns, and later work reads only the binned
// triangles.
bool vertexStageRunsInTheDrawCall(const GlFunctions& gl) {
    const auto* renderer = reinterpret_cast<const char*>(gl.glGetString(GL_RENDERER));
    if (!renderer) return false;
    return std::strstr(renderer, "llvmpipe") != nullptr || std::strstr(renderer, "softpipe") != nullptr;
}

// ARGB texels: is every alpha 255?
bool allOpaque(const std::vector<uint32_t>& pixels) {
    uint32_t all = 0xFF000000u;
    for (uint32_t p : pixels) all &= p;
    return all == 0xFF000000u;
}

}  // namespace

GfxResult GlDevice::create(const GfxPresentParams& params) {
    window_ = platformNativeWindow();
    if (!window_) {
        logError("graphics", "no window for the OpenGL device");
        return GfxResult::Failed;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        logError("graphics", "no OpenGL 3.3 core context: %s", SDL_GetError());
        return GfxResult::Failed;
    }
    SDL_GL_MakeCurrent(window_, context_);
    pinGraphicsDriverModules();
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::strcmp(driver, "offscreen") == 0) {
        eglCurrentDisplay_ = reinterpret_cast<void* (*)()>(SDL_GL_GetProcAddress("eglGetCurrentDisplay"));
        eglCurrentSurface_ = reinterpret_cast<void* (*)(int)>(SDL_GL_GetProcAddress("eglGetCurrentSurface"));
        eglQuerySurface_ =
            reinterpret_cast<unsigned (*)(void*, void*, int, int*)>(SDL_GL_GetProcAddress("eglQuerySurface"));
    }
    glThread_ = std::this_thread::get_id();
    if (!gl_.load() || !buildGlPrograms(gl_, programs_)) {
        destroy();
        return GfxResult::Failed;
    }
    orphanBuffers_ = !vertexStageRunsInTheDrawCall(gl_);
    GLint extensions = 0;
    gl_.glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    for (GLint i = 0; i < extensions; ++i) {
        const char* name = reinterpret_cast<const char*>(gl_.glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (name && std::strcmp(name, "GL_EXT_texture_compression_s3tc") == 0) s3tc_ = true;
    }
    gl_.glGenVertexArrays(1, &vertexArray_);
    gl_.glBindVertexArray(vertexArray_);
    gl_.glDisable(GL_CULL_FACE);
    GLfloat pointSizes[2] = {1.0f, 1.0f};
#ifdef __EMSCRIPTEN__
    // OpenGL ES always takes the point size from the vertex shader, and
    // names its range by the ES constant (not in the core header).
    constexpr GLenum kAliasedPointSizeRange = 0x846D;
    gl_.glGetFloatv(kAliasedPointSizeRange, pointSizes);
#else
    gl_.glEnable(GL_PROGRAM_POINT_SIZE);
    gl_.glGetFloatv(GL_POINT_SIZE_RANGE, pointSizes);
#endif
    maxPointSize_ = pointSizes[1];
    gl_.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl_.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return reset(params);
}

GfxResult GlDevice::reset(const GfxPresentParams& params) {
    if (!context_) return GfxResult::Failed;
    if (static_cast<GfxResult>(GlSwitches::forcedLevel.load()) == GfxResult::DeviceLost) return GfxResult::DeviceLost;
    GlSwitches::forcedLevel.store(static_cast<int>(GfxResult::Ok));
    // A change of display size may have given the context a new window.
    if (SDL_Window* window = platformNativeWindow(); window && SDL_GL_GetCurrentWindow() == window) window_ = window;
    if (backBuffer_) freeSurface(*backBuffer_);
    backBuffer_ = std::make_unique<GlSurface>(params.backBufferWidth, params.backBufferHeight, nullptr);
    if (!makeSurface(*backBuffer_)) return GfxResult::Failed;
    target_ = backBuffer_.get();
    boundTarget_ = nullptr;
    SDL_GL_SetSwapInterval(params.immediatePresent ? 0 : 1);
    statesDirty_ = true;
    return GfxResult::Ok;
}

bool GlDevice::makeSurface(GlSurface& surface) {
    if (!surface.texture()) {
        // When the window is exactly the back buffer's size, draw straight
        // into it: no copy at present, and the rasteriser's fast paths apply.
        int w = 0, h = 0;
        drawableSize(w, h);
        GLint stencilBits = 0, depthBits = 0;
        gl_.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl_.glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE,
                                                  &stencilBits);
        gl_.glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE,
                                                  &depthBits);
        if (w == surface.width() && h == surface.height() && stencilBits >= 8) {
            surface.direct = true;
            surface.fineDepth = depthBits >= 24;
            surface.depthSteps = 0;
            boundTarget_ = nullptr;
            return true;
        }
    }
    gl_.glGenFramebuffers(1, &surface.framebuffer);
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, surface.framebuffer);
    if (surface.texture()) {
        auto* texture = static_cast<GlTexture*>(surface.texture());
        if (!realise(*texture)) return false;
        gl_.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->name, 0);
    } else {
        gl_.glGenRenderbuffers(1, &surface.colour);
        gl_.glBindRenderbuffer(GL_RENDERBUFFER, surface.colour);
        gl_.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, surface.width(), surface.height());
        gl_.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface.colour);
    }
    gl_.glGenRenderbuffers(1, &surface.depthStencil);
    gl_.glBindRenderbuffer(GL_RENDERBUFFER, surface.depthStencil);
    gl_.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, surface.width(), surface.height());
    gl_.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, surface.depthStencil);
    surface.fineDepth = true;
    surface.depthSteps = 0;
    const GLenum status = gl_.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    boundTarget_ = nullptr;
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        logWarning("graphics", "framebuffer %dx%d incomplete (0x%x)", surface.width(), surface.height(), status);
        return false;
    }
    return true;
}

// SDL reports the window's size. The offscreen video driver (headless runs)
// draws into a surface it made at the window's first size and never resizes,
// so after a display change drawing straight into the window would lose
// everything outside the old size; there the surface's own size, asked of
// EGL, is the one that counts.
void GlDevice::drawableSize(int& width, int& height) const {
    SDL_GL_GetDrawableSize(window_, &width, &height);
    if (!eglCurrentDisplay_ || !eglCurrentSurface_ || !eglQuerySurface_) return;
    constexpr int kEglDraw = 0x3059, kEglWidth = 0x3057, kEglHeight = 0x3056;
    void* display = eglCurrentDisplay_();
    void* surface = eglCurrentSurface_(kEglDraw);
    int w = 0, h = 0;
    if (display && surface && eglQuerySurface_(display, surface, kEglWidth, &w) &&
        eglQuerySurface_(display, surface, kEglHeight, &h) && w > 0 && h > 0) {
        width = w;
        height = h;
    }
}

void GlDevice::freeSurface(GlSurface& surface) {
    if (boundTarget_ == &surface) boundTarget_ = nullptr;
    if (onGlThread() && context_) {
        if (surface.framebuffer) gl_.glDeleteFramebuffers(1, &surface.framebuffer);
        if (surface.colour) gl_.glDeleteRenderbuffers(1, &surface.colour);
        if (surface.depthStencil) gl_.glDeleteRenderbuffers(1, &surface.depthStencil);
    } else {
        std::lock_guard<std::mutex> lock(texturesMutex_);
        if (surface.framebuffer) pendingFramebuffers_.push_back(surface.framebuffer);
        if (surface.colour) pendingRenderbuffers_.push_back(surface.colour);
        if (surface.depthStencil) pendingRenderbuffers_.push_back(surface.depthStencil);
    }
    surface.framebuffer = surface.colour = surface.depthStencil = 0;
    surface.direct = false;
}

void GlDevice::deletePending() {
    std::lock_guard<std::mutex> lock(texturesMutex_);
    if (!pendingTextures_.empty()) gl_.glDeleteTextures(GLsizei(pendingTextures_.size()), pendingTextures_.data());
    if (!pendingFramebuffers_.empty())
        gl_.glDeleteFramebuffers(GLsizei(pendingFramebuffers_.size()), pendingFramebuffers_.data());
    if (!pendingRenderbuffers_.empty())
        gl_.glDeleteRenderbuffers(GLsizei(pendingRenderbuffers_.size()), pendingRenderbuffers_.data());
    pendingTextures_.clear();
    pendingFramebuffers_.clear();
    pendingRenderbuffers_.clear();
}

void GlDevice::destroy() {
    if (!context_) return;
    if (onGlThread()) SDL_GL_MakeCurrent(window_, context_);
    {
        std::lock_guard<std::mutex> lock(texturesMutex_);
        for (GlTexture* texture : textures_) {
            if (texture->name) pendingTextures_.push_back(texture->name);
            if (GlSurface* s = texture->glSurface()) {
                if (s->framebuffer) pendingFramebuffers_.push_back(s->framebuffer);
                if (s->depthStencil) pendingRenderbuffers_.push_back(s->depthStencil);
            }
            delete texture;
        }
        textures_.clear();
        queuedUploads_.clear();
    }
    if (gl_.glDeleteTextures) {
        if (frameFence_) gl_.glDeleteSync(frameFence_);
        frameFence_ = nullptr;
        deletePending();
        if (backBuffer_) freeSurface(*backBuffer_);
        if (vertexBuffer_) gl_.glDeleteBuffers(1, &vertexBuffer_);
        if (vertexArray_) gl_.glDeleteVertexArrays(1, &vertexArray_);
        if (spriteArray_) gl_.glDeleteVertexArrays(1, &spriteArray_);
        deleteGlPrograms(gl_, programs_);
    }
    backBuffer_.reset();
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
}

bool GlDevice::beginScene() {
    if (!context_ || !onGlThread()) return false;
    deletePending();
    return true;
}

void GlDevice::present() {
    if (!context_ || !onGlThread() || !backBuffer_) return;
    // Hand the frame to the driver now: a swap on an off-screen surface may
    // not, and a software rasteriser would then queue frame after frame
    // behind the one the player sees.
    gl_.glFlush();
    if (backBuffer_->direct) {
        SDL_GL_SwapWindow(window_);
        throttleFrames();
        return;
    }
    int w = 0, h = 0;
    drawableSize(w, h);
    gl_.glBindFramebuffer(GL_READ_FRAMEBUFFER, backBuffer_->framebuffer);
    gl_.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl_.glDisable(GL_SCISSOR_TEST);
    // Stored top row first; the window's row 0 is its bottom row.
    const int bw = backBuffer_->width(), bh = backBuffer_->height();
    gl_.glBlitFramebuffer(0, 0, bw, bh, 0, h, w, 0, GL_COLOR_BUFFER_BIT, (w == bw && h == bh) ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(window_);
    boundTarget_ = nullptr;
    throttleFrames();
}

// A software rasteriser draws the frames handed to it on threads of its own
// and holds the binned commands of every frame still queued (tens of
// megabytes each on a busy screen). When it falls behind, on a loaded
// machine, the queue grows and that memory stays with the driver for good:
// resident memory climbed by 100 MB in a minute of a long run. Waiting at each
// present until the previous frame is drawn keeps at most one frame queued
// behind the one being built. A hardware driver already holds the program
// back at the swap, so there the wait costs nothing. (WebGL allows no waiting;
// the browser paces the frames itself.)
void GlDevice::throttleFrames() {
#if !defined(__EMSCRIPTEN__)
    constexpr GLuint64 kLongestWaitNanoseconds = 1000000000;
    if (frameFence_) {
        gl_.glClientWaitSync(frameFence_, GL_SYNC_FLUSH_COMMANDS_BIT, kLongestWaitNanoseconds);
        gl_.glDeleteSync(frameFence_);
    }
    frameFence_ = gl_.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
#endif
}

void GlDevice::bindTarget(GlSurface* surface) {
    if (boundTarget_ == surface) return;
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, surface->framebuffer);
    gl_.glViewport(0, 0, surface->width(), surface->height());
    boundTarget_ = surface;
}

bool GlDevice::setRenderTarget(GfxSurface* target) {
    if (!target || !context_ || !onGlThread()) return false;
    auto* surface = static_cast<GlSurface*>(target);
    // CPU-written pixels go up before anything is drawn over them.
    auto* texture = static_cast<GlTexture*>(surface->texture());
    if (texture && texture->dirty()) realise(*texture);
    if (!surface->ready() && !makeSurface(*surface)) {
        freeSurface(*surface);
        return false;
    }
    target_ = surface;
    return true;
}

GfxTexture* GlDevice::createTexture(int width, int height, GfxFormat format, GfxTextureKind kind) {
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192 || !context_) return nullptr;
    if (kind != GfxTextureKind::Managed && format != GfxFormat::ARGB8) return nullptr;
    auto* texture = new GlTexture(*this, width, height, format, kind);
    // Targets and dynamic textures start transparent black.
    if (kind != GfxTextureKind::Managed) texture->fill(0);
    std::lock_guard<std::mutex> lock(texturesMutex_);
    textures_.insert(texture);
    return texture;
}

void GlDevice::releaseTexture(GfxTexture* gfxTexture) {
    auto* texture = static_cast<GlTexture*>(gfxTexture);
    {
        std::lock_guard<std::mutex> lock(texturesMutex_);
        if (!texture || !textures_.erase(texture)) return;
        queuedUploads_.erase(std::remove(queuedUploads_.begin(), queuedUploads_.end(), texture), queuedUploads_.end());
    }
    if (texture_ == texture) texture_ = nullptr;
    if (GlSurface* surface = texture->glSurface()) {
        if (target_ == surface) target_ = backBuffer_.get();
        freeSurface(*surface);
    }
    if (texture->name) {
        if (onGlThread())
            gl_.glDeleteTextures(1, &texture->name);
        else {
            std::lock_guard<std::mutex> lock(texturesMutex_);
            pendingTextures_.push_back(texture->name);
        }
    }
    delete texture;
}

bool GlDevice::realise(GlTexture& t) {
    if (t.name && !t.dirty()) return true;
    if (!onGlThread()) return false;
    const bool fresh = t.name == 0;
    if (fresh) {
        gl_.glGenTextures(1, &t.name);
        gl_.glBindTexture(GL_TEXTURE_2D, t.name);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Filtering at a picture's edge takes the edge's own texels, never
        // the opposite edge's: framed panels drawn scaled would otherwise
        // show their outline as thin lines where their pieces meet.
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    } else {
        gl_.glBindTexture(GL_TEXTURE_2D, t.name);
    }
    const GLenum format = formatToGl(t.format());
    if (t.format() == GfxFormat::ARGB8) {
        std::vector<uint32_t>& pixels = t.pixels();
        if (pixels.size() < t.texelCount()) pixels.resize(t.texelCount(), 0);
        t.opaque = t.kind() != GfxTextureKind::RenderTarget && allOpaque(pixels);
        uploadArgbTexels(gl_, GLint(format), t.width(), t.height(), pixels.data());
    } else {
        const std::vector<uint8_t>& blocks = t.blocks();
        gl_.glCompressedTexImage2D(GL_TEXTURE_2D, 0, format, t.width(), t.height(), 0, GLsizei(blocks.size()),
                                   blocks.data());
    }
    // Files keep no CPU copy once on the GPU; targets read back on lock.
    t.uploaded();
    return true;
}

bool GlDevice::uploadTexture(GfxTexture* texture, const void* data, size_t size) {
    if (!texture || !static_cast<GlTexture*>(texture)->upload(data, size)) return false;
    queueUpload(static_cast<GlTexture*>(texture));
    return true;
}

bool GlDevice::adoptTexturePixels(GfxTexture* texture, std::vector<uint32_t>&& pixels) {
    if (!texture || !static_cast<GlTexture*>(texture)->adopt(std::move(pixels))) return false;
    queueUpload(static_cast<GlTexture*>(texture));
    return true;
}

void GlDevice::queueUpload(GlTexture* texture) {
    // The drawing thread's own uploads go to the driver when first drawn.
    if (onGlThread() || texture->kind() != GfxTextureKind::Managed) return;
    std::lock_guard<std::mutex> lock(texturesMutex_);
    if (std::find(queuedUploads_.begin(), queuedUploads_.end(), texture) == queuedUploads_.end())
        queuedUploads_.push_back(texture);
}

void GlDevice::realiseQueued() {
    if (!context_ || !onGlThread()) return;
    constexpr auto kBudget = std::chrono::milliseconds(4);
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        GlTexture* texture = nullptr;
        {
            std::lock_guard<std::mutex> lock(texturesMutex_);
            if (queuedUploads_.empty()) return;
            texture = queuedUploads_.front();
            queuedUploads_.erase(queuedUploads_.begin());
        }
        realise(*texture);
        if (std::chrono::steady_clock::now() - start >= kBudget) return;
    }
}

bool GlDevice::lockTexture(GfxTexture* texture, GfxLockedRect& out, bool readOnly) {
    return texture && static_cast<GlTexture*>(texture)->lock(out, readOnly);
}

void GlDevice::unlockTexture(GfxTexture* texture) {
    if (texture) static_cast<GlTexture*>(texture)->unlock();
}

void GlTexture::readBack(std::vector<uint32_t>& pixels) { device_.readTexture(*this, pixels); }

void GlDevice::readTexture(GlTexture& texture, std::vector<uint32_t>& pixels) {
    if (!texture.name || !onGlThread()) return;
    if (gl_.glGetTexImage) {
        gl_.glBindTexture(GL_TEXTURE_2D, texture.name);
        gl_.glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        return;
    }
    // OpenGL ES (WebGL 2) cannot read a texture directly: attach it to a
    // scratch framebuffer and read that.
    const int w = texture.width(), h = texture.height();
    if (w <= 0 || h <= 0 || pixels.size() < size_t(w) * size_t(h)) return;
    GLuint framebuffer = 0;
    gl_.glGenFramebuffers(1, &framebuffer);
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl_.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.name, 0);
    if (gl_.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        readArgbPixels(gl_, 0, 0, w, h, pixels.data());
    }
    gl_.glDeleteFramebuffers(1, &framebuffer);
    boundTarget_ = nullptr;
}
