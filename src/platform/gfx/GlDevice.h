#pragma once

// The OpenGL device's own classes, shared by its source files:
// GfxOpenGLDevice.cpp (context, targets, textures) and GlDeviceDrawing.cpp
// (vertex buffer, render states, draws, clears, read-back). The rest of the
// engine sees only GfxDevice.h and GfxOpenGLDevice.h.

#include <SDL2/SDL.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxTextureBase.h"
#include "platform/gfx/GlFunctions.h"
#include "platform/gfx/GlShaders.h"
#include "platform/gfx/QuadSprites.h"

// A new OpenGL device on platformNativeWindow() (platform/Display.h). Its
// create() fails when there is no window or no OpenGL 3.3 core context.
std::unique_ptr<GfxDevice> createOpenGLDevice();

// Switches the tests and benchmarks reach through GfxOpenGLDevice.h.
struct GlSwitches {
    static inline std::atomic<int> forcedLevel{static_cast<int>(GfxResult::Ok)};
    static inline std::atomic<bool> quadSprites{true};
    static inline std::atomic<uint64_t> quadSpritesDrawn{0};
    static inline std::atomic<bool> frontToBack{true};
    static inline std::atomic<uint64_t> frontToBackDrawn{0};
    static inline std::atomic<bool> hideCovered{true};
    static inline std::atomic<uint64_t> hiddenSkipped{0};
    static inline std::atomic<bool> renderThread{true};
};

class GlDevice;

// A drawing target: its own framebuffer with a depth-stencil buffer.
class GlSurface final : public GfxSurfaceBase {
public:
    using GfxSurfaceBase::GfxSurfaceBase;
    GLuint framebuffer = 0, colour = 0, depthStencil = 0;
    // The window's own framebuffer (back buffer of the window's exact
    // size): rows stored bottom first, unlike every other target.
    bool direct = false;
    // Its depth buffer has at least 24 bits.
    bool fineDepth = false;
    // The drawing code never tests or writes depth itself (its depth test
    // passes always and writes nothing), so the device may use the depth
    // buffer to draw opaque pictures front to back. Since the last full
    // clear to the far plane every such picture got a depth nearer than the
    // ones before it: depthSteps counts the depths left (in steps of
    // 1 / kDepthSteps), 0 when the depth buffer's contents are unknown.
    static constexpr uint32_t kDepthSteps = 1u << 22;
    uint32_t depthSteps = 0;
    // A full clear of depth or stencil waits until a draw tests or writes
    // them: most frames of a 2D scene never do, and a clear writes every
    // pixel of the buffer. The GL bits still owed and their values.
    GLbitfield deferredClear = 0;
    float deferredDepth = 1.0f;
    GLint deferredStencil = 0;
    bool ready() const { return framebuffer != 0 || direct; }
};

// The CPU copy holds pixels (or compressed blocks) waiting for the drawing
// thread, and the pixels of dynamic textures.
class GlTexture final : public GfxTextureBase {
public:
    GlTexture(GlDevice& device, int w, int h, GfxFormat f, GfxTextureKind k)
        : GfxTextureBase(w, h, f, k, CpuCopy::WhileNeeded), device_(device) {
        if (k == GfxTextureKind::RenderTarget) setSurface(std::make_unique<GlSurface>(w, h, this));
    }
    GlSurface* glSurface() { return static_cast<GlSurface*>(surface()); }

    GLuint name = 0;
    // Every texel has alpha 255 (known for uploaded 32-bit pixels only).
    bool opaque = false;

protected:
    void readBack(std::vector<uint32_t>& pixels) override;

private:
    GlDevice& device_;
};

class GlDevice : public GfxDevice {
public:
    ~GlDevice() override { destroy(); }

    GfxResult create(const GfxPresentParams& params) override;
    GfxResult reset(const GfxPresentParams& params) override;
    GfxResult testCooperativeLevel() override {
        if (!context_) return GfxResult::Failed;
        return static_cast<GfxResult>(GlSwitches::forcedLevel.load());
    }
    int64_t availableTextureMemory() override { return int64_t(512) << 20; }
    bool beginScene() override;
    // Hands the driver pictures that loading threads finished since the
    // last frame (see realiseQueued).
    void endScene() override { realiseQueued(); }
    void present() override;
    void clear(const GfxRect* rects, int count, uint32_t flags, uint32_t colour, float depth,
               uint32_t stencil) override;
    GfxSurface* backBuffer() override { return backBuffer_.get(); }
    bool setRenderTarget(GfxSurface* target) override;
    GfxSurface* renderTarget() override { return target_; }
    void setRenderState(GfxState state, uint32_t value) override {
        states_[size_t(state)] = value;
        statesDirty_ = true;
    }
    uint32_t renderState(GfxState state) const override { return states_[size_t(state)]; }
    void setTransform(GfxTransformKind kind, const GfxMatrix& matrix) override { transforms_[size_t(kind)] = matrix; }
    GfxMatrix transform(GfxTransformKind kind) const override { return transforms_[size_t(kind)]; }
    GfxTexture* createTexture(int width, int height, GfxFormat format, GfxTextureKind kind) override;
    void releaseTexture(GfxTexture* texture) override;
    bool supportsFormat(GfxFormat format) const override { return format == GfxFormat::ARGB8 || s3tc_; }
    // Any size: textures have one level and clamp at their edges, which
    // every OpenGL 3.3 and WebGL 2 device draws at any size.
    bool needsPowerOfTwoTextures() const override { return false; }
    bool uploadTexture(GfxTexture* texture, const void* data, size_t size) override;
    bool adoptTexturePixels(GfxTexture* texture, std::vector<uint32_t>&& pixels) override;
    bool lockTexture(GfxTexture* texture, GfxLockedRect& out, bool readOnly) override;
    void unlockTexture(GfxTexture* texture) override;
    void setTexture(GfxTexture* texture) override { texture_ = static_cast<GlTexture*>(texture); }
    bool createVertexBuffer(int vertexCount) override;
    void releaseVertexBuffer() override;
    GfxVertex* lockVertices(int first, int count, GfxLock mode) override;
    void unlockVertices() override;
    void drawPrimitive(GfxPrimitive type, int firstVertex, int primitiveCount) override;
    bool verticesReadByDrawCall() const override { return !orphanBuffers_; }
    bool readPixels(int x, int y, int width, int height, uint32_t* out) override;

    // A lock of a texture without CPU copy: its pixels from the GPU, when
    // it has any and this is the drawing thread.
    void readTexture(GlTexture& texture, std::vector<uint32_t>& pixels);

private:
    bool onGlThread() const { return std::this_thread::get_id() == glThread_; }
    bool makeSurface(GlSurface& surface);
    void freeSurface(GlSurface& surface);
    bool realise(GlTexture& texture);
    // Notes a texture whose pixels came from a thread other than the
    // drawing thread, so that realiseQueued hands it over early.
    void queueUpload(GlTexture* texture);
    // On the drawing thread at the end of a frame: uploads queued textures
    // to the driver, oldest first, until a few milliseconds are spent (at
    // least one). Pictures a loading thread decoded then reach the driver
    // while the drawing thread would otherwise wait for its next frame,
    // rather than all at once in the first frame that draws them, and
    // their CPU copies go early.
    void realiseQueued();
    void applyStates();
    bool depthTestMatters() const;
    bool statesUseDepthOrStencil() const;
    void applyDeferredClear();
    // The float form where the driver has it (WebGL has no other).
    void setClearDepth(float depth);
    void bindTarget(GlSurface* surface);
    void deletePending();
    void destroy();
    // Builds the program on first use; false (nothing to draw with) when it
    // does not build.
    bool useProgram(GlProgram& program, const GfxMatrix& matrix);
    void drawWithSprites(int first, int count, const QuadSpriteSpace& space, const GfxMatrix& matrix);
    void drawSprites(const QuadSpriteSpace& space, bool opaqueSource);
    bool depthIsFree(const GfxMatrix& matrix) const;
    void drawSpritesFrontToBack(const QuadSpriteSpace& space);
    bool opaqueVertices(int first, int count) const;
    bool sourceCanBeOpaque() const;
    void drawArrays(GLenum mode, int first, int count, bool opaque);

    GlFunctions gl_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::thread::id glThread_;
    bool s3tc_ = false;
    // Whether a buffer still read by earlier draws must be given fresh
    // storage before it is written. Software rasterisers fetch and
    // transform the vertices inside the draw call itself, so their vertex
    // buffers are free again once it returns, and fresh storage would only
    // cost a zeroed allocation of the whole buffer.
    bool orphanBuffers_ = true;
    GlPrograms programs_;
    float maxPointSize_ = 1.0f;
    bool alphaTest_ = false;
    float alphaRef_ = -1.0f;
    GLuint vertexArray_ = 0, vertexBuffer_ = 0;
    int vertexCapacity_ = 0;
    // CPU copy of the vertex buffer: batches are written here, uploaded at
    // unlock and read back when looking for quads to draw as sprites.
    std::unique_ptr<GfxVertex[]> mirror_;
    int lockFirst_ = 0, lockCount_ = 0;
    bool lockDiscard_ = false;
    // The last unlocked range goes to the GPU only when triangles are drawn
    // from it: a batch that goes out wholly as sprites is never uploaded.
    // A discard that was never uploaded is owed to the next upload.
    int uploadFirst_ = 0, uploadCount_ = 0;
    bool uploadDiscard_ = false;
    void uploadVertices();
    static constexpr int kSpriteCapacity = 16384;
    GLuint spriteArray_ = 0, spriteBuffer_ = 0;
    int spriteCursor_ = 0;
    // How many vertices and sprites the buffers' storage holds now. Where
    // buffers are reused from their start after every draw, storage starts
    // small and grows to the largest upload: the driver clears new storage,
    // so a full-size buffer would cost its whole size in memory at once.
    static constexpr int kFirstStorage = 1024;
    int vertexStorage_ = 0, spriteStorage_ = 0;
    void ensureStorage(GLuint buffer, int& storage, int needed, int capacity, GLsizeiptr stride);
    std::vector<GfxPointSprite> sprites_;
    // The sprites of one upload in drawing order: opaque ones front to back,
    // then the translucent ones in their own order.
    std::vector<GfxPointSprite> ordered_;
    HiddenSprites hiddenSprites_;
    std::vector<uint8_t> spriteOpaque_, spriteHidden_;
    std::unique_ptr<GlSurface> backBuffer_;
    // The size of the window's drawing surface (see drawableSize).
    void drawableSize(int& width, int& height) const;
    void* (*eglCurrentDisplay_)() = nullptr;
    void* (*eglCurrentSurface_)(int) = nullptr;
    unsigned (*eglQuerySurface_)(void*, void*, int, int*) = nullptr;
    // Marks the end of the last presented frame (see throttleFrames).
    GLsync frameFence_ = nullptr;
    void throttleFrames();
    GlSurface* target_ = nullptr;
    GlSurface* boundTarget_ = nullptr;
    GlTexture* texture_ = nullptr;
    std::array<uint32_t, size_t(GfxState::Count)> states_{};
    bool statesDirty_ = true;
    std::array<GfxMatrix, 3> transforms_{GfxMatrix::identity(), GfxMatrix::identity(), GfxMatrix::identity()};
    std::mutex texturesMutex_;
    std::set<GlTexture*> textures_;
    // Textures whose pixels arrived from another thread and that the driver
    // has not seen yet, oldest first (guarded by texturesMutex_).
    std::vector<GlTexture*> queuedUploads_;
    std::vector<GLuint> pendingTextures_, pendingFramebuffers_, pendingRenderbuffers_;
};
