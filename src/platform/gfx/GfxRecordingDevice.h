/*
 * Calls made through the GfxDevice interface update a small model of a device, held in the private
 * members, and append to the record lists where a test may want the history. Getters such as
 * renderState and transform answer from that model, so code that reads a state back sees what it
 * set. The test controls change what later calls answer, and the accessors beside them expose the
 * lists and counters.
 */
#pragma once

#include <array>
#include <set>
#include <vector>

#include "platform/gfx/GfxDevice.h"

// A device that draws nothing: it records state changes, vertex-buffer
// locks, draw calls with their vertices, and clears, so tests can check what
// the drawing code sends. Textures keep their pixels in memory; clears of a
// render-target texture fill them. Tests can force the cooperative level to
// "lost" or "not reset" to drive the reset path.
class GfxRecordingDevice : public GfxDevice {
public:
    // One entry per setRenderState call, in order, even when the value was already set; this lets
    // a test find redundant changes.
    struct StateChange {
        GfxState state;
        uint32_t value;
    };
    // Only locks that succeeded are listed.
    struct VertexLock {
        int first, count;
        GfxLock mode;
    };
    // The state at the moment of one draw. The texture and target pointers are not owned, and a
    // record does not keep a released texture alive.
    struct DrawCall {
        GfxPrimitive type;
        int firstVertex, primitiveCount;
        GfxTexture* texture;
        GfxSurface* target;
        uint32_t destBlend, stencilFunc, colourWrites;
        // The first entry of transforms_ when the draw was made.
        GfxMatrix world;
        // Empty when the requested range did not fit in the vertex buffer.
        std::vector<GfxVertex> vertices;
    };
    // An empty rects list stands for a clear of the whole target.
    struct ClearCall {
        GfxSurface* target;
        std::vector<GfxRect> rects;
        uint32_t flags, colour;
        float depth;
    };

    GfxRecordingDevice();
    ~GfxRecordingDevice() override;

    // ---- test controls and records ----------------------------------------
    void forceCooperativeLevel(GfxResult result) { forcedLevel_ = result; }
    // While set, createTexture returns null for every request; existing textures are unaffected.
    void failTextureCreation(bool fail) { failTextures_ = fail; }
    void clearRecords();
    // These accessors return the live lists, so later device calls and clearRecords change what a
    // held reference shows.
    const std::vector<StateChange>& stateChanges() const { return stateChanges_; }
    const std::vector<VertexLock>& vertexLocks() const { return vertexLocks_; }
    const std::vector<DrawCall>& drawCalls() const { return drawCalls_; }
    const std::vector<ClearCall>& clears() const { return clears_; }
    int createCount() const { return createCount_; }
    int resetCount() const { return resetCount_; }
    int presentCount() const { return presentCount_; }
    // Goes up in createTexture and down in releaseTexture, so a value above zero at the end of a
    // test reveals textures not released.
    int liveTextures() const { return liveTextures_; }
    const GfxPresentParams& params() const { return params_; }

    // ---- GfxDevice ----------------------------------------------------------
    GfxResult create(const GfxPresentParams& params) override;
    GfxResult reset(const GfxPresentParams& params) override;
    GfxResult testCooperativeLevel() override { return forcedLevel_; }
    // A fixed 268435456, whatever textures exist.
    int64_t availableTextureMemory() override { return int64_t(256) << 20; }
    bool beginScene() override;
    void endScene() override;
    // Only counts: the back buffer keeps its pixels, so they can still be read after a present.
    void present() override { ++presentCount_; }
    void clear(const GfxRect* rects, int count, uint32_t flags, uint32_t colour, float depth,
               uint32_t stencil) override;
    GfxSurface* backBuffer() override;
    bool setRenderTarget(GfxSurface* target) override;
    GfxSurface* renderTarget() override { return target_; }
    void setRenderState(GfxState state, uint32_t value) override;
    uint32_t renderState(GfxState state) const override { return states_[static_cast<size_t>(state)]; }
    void setTransform(GfxTransformKind kind, const GfxMatrix& matrix) override;
    GfxMatrix transform(GfxTransformKind kind) const override { return transforms_[static_cast<size_t>(kind)]; }
    GfxTexture* createTexture(int width, int height, GfxFormat format, GfxTextureKind kind) override;
    void releaseTexture(GfxTexture* texture) override;
    // True for each format, though createTexture takes formats other than ARGB8 for managed
    // textures only.
    bool supportsFormat(GfxFormat) const override { return true; }
    bool uploadTexture(GfxTexture* texture, const void* data, size_t size) override;
    bool adoptTexturePixels(GfxTexture* texture, std::vector<uint32_t>&& pixels) override;
    bool lockTexture(GfxTexture* texture, GfxLockedRect& out, bool readOnly) override;
    void unlockTexture(GfxTexture* texture) override;
    void setTexture(GfxTexture* texture) override { texture_ = texture; }
    bool createVertexBuffer(int vertexCount) override;
    // With the buffer empty, a lock of one or more vertices returns null until createVertexBuffer
    // is called again.
    void releaseVertexBuffer() override { vertexBuffer_.clear(); }
    GfxVertex* lockVertices(int first, int count, GfxLock mode) override;
    // Nothing to do, because lockVertices hands out a pointer straight into vertexBuffer_.
    void unlockVertices() override {}
    void drawPrimitive(GfxPrimitive type, int firstVertex, int primitiveCount) override;
    bool readPixels(int x, int y, int width, int height, uint32_t* out) override;

private:
    class Surface;
    class Texture;
    // The pixels of a target: the back buffer's own, or its texture's.
    static std::vector<uint32_t>& pixelsOf(GfxSurface* target);
    std::unique_ptr<Surface> backBuffer_;
    // Owns the textures, and tells releaseTexture whether a pointer is one of them.
    std::set<Texture*> textures_;
    // Not owned: points at the back buffer or a texture's surface, and is null until create.
    GfxSurface* target_ = nullptr;
    GfxTexture* texture_ = nullptr;
    GfxResult forcedLevel_ = GfxResult::Ok;
    bool failTextures_ = false;
    bool created_ = false;
    GfxPresentParams params_;
    // Starts zeroed, so a state reads 0 until it is set.
    std::array<uint32_t, static_cast<size_t>(GfxState::Count)> states_{};
    std::array<GfxMatrix, 3> transforms_;
    std::vector<GfxVertex> vertexBuffer_;
    std::vector<StateChange> stateChanges_;
    std::vector<VertexLock> vertexLocks_;
    std::vector<DrawCall> drawCalls_;
    std::vector<ClearCall> clears_;
    int createCount_ = 0, resetCount_ = 0, presentCount_ = 0, liveTextures_ = 0;
};
