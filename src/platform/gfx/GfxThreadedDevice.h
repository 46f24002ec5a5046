#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/gfx/GfxDevice.h"

struct SDL_Thread;

// A device that plays another device's calls on a thread of its own, the
// render thread. The drawing code records into a command list: state
// changes, vertex uploads, draws, clears, target changes, texture releases
// and presents. A present hands the list to the render thread, which plays
// it on the inner device while the drawing code builds the next frame. At
// most one frame is in flight: a present waits until the frame before it has
// been played, so the drawing code runs at most one frame ahead.
//
// The drawing thread (the one that calls create) thus pays for the walk of
// the scene and the recording only; the driver's own work in its draw calls
// (on a software rasteriser: vertex stage, triangle set-up and binning) runs
// beside it on the render thread.
//
// Calls that answer something only the inner device knows wait until
// everything recorded before them has been played, then run on the render
// thread: create, reset, readPixels, vertex-buffer creation, texture locks on
// the drawing thread, and the first use of a target as drawing target.
// Texture creation and uploads, and texture locks on other threads, go to the
// inner device at once, under a lock that the render thread holds while it
// plays. Texture releases are recorded, so that every draw recorded before a
// release still finds its texture.
//
// Vertex locks: the pointer that lockVertices returns lies in the command
// list itself (no extra copy); recording stays closed to other threads until
// unlockVertices, and no call that waits (above) may come in between.
class GfxThreadedDevice final : public GfxDevice {
public:
    explicit GfxThreadedDevice(std::unique_ptr<GfxDevice> inner);
    ~GfxThreadedDevice() override;
    GfxThreadedDevice(const GfxThreadedDevice&) = delete;
    GfxThreadedDevice& operator=(const GfxThreadedDevice&) = delete;

    // Waits until everything recorded so far has been played.
    void finish();
    std::thread::id renderThreadId() const { return renderThreadId_; }
    // CPU seconds the render thread has used so far (benchmarks: the
    // driver's share of a frame); -1 where the system cannot tell.
    double renderThreadCpuSeconds() const;
    // Runs work on the render thread after everything recorded so far and
    // waits for it; on the render thread itself it runs at once.
    template <class Work>
    void runAndWait(Work&& work) {
        using W = std::remove_reference_t<Work>;
        callAndWait([](void* p) { (*static_cast<W*>(p))(); }, &work);
    }

    // ---- GfxDevice ----------------------------------------------------------
    GfxResult create(const GfxPresentParams& params) override;
    GfxResult reset(const GfxPresentParams& params) override;
    GfxResult testCooperativeLevel() override { return inner_->testCooperativeLevel(); }
    int64_t availableTextureMemory() override { return inner_->availableTextureMemory(); }
    bool beginScene() override;
    void endScene() override;
    void present() override;
    void clear(const GfxRect* rects, int count, uint32_t flags, uint32_t colour, float depth,
               uint32_t stencil) override;
    GfxSurface* backBuffer() override;
    bool setRenderTarget(GfxSurface* target) override;
    GfxSurface* renderTarget() override;
    void setRenderState(GfxState state, uint32_t value) override;
    uint32_t renderState(GfxState state) const override;
    void setTransform(GfxTransformKind kind, const GfxMatrix& matrix) override;
    GfxMatrix transform(GfxTransformKind kind) const override;
    GfxTexture* createTexture(int width, int height, GfxFormat format, GfxTextureKind kind) override;
    void releaseTexture(GfxTexture* texture) override;
    bool supportsFormat(GfxFormat format) const override { return inner_->supportsFormat(format); }
    bool needsPowerOfTwoTextures() const override { return inner_->needsPowerOfTwoTextures(); }
    bool uploadTexture(GfxTexture* texture, const void* data, size_t size) override;
    bool adoptTexturePixels(GfxTexture* texture, std::vector<uint32_t>&& pixels) override;
    bool lockTexture(GfxTexture* texture, GfxLockedRect& out, bool readOnly) override;
    void unlockTexture(GfxTexture* texture) override;
    void setTexture(GfxTexture* texture) override;
    bool createVertexBuffer(int vertexCount) override;
    void releaseVertexBuffer() override;
    GfxVertex* lockVertices(int first, int count, GfxLock mode) override;
    void unlockVertices() override;
    void drawPrimitive(GfxPrimitive type, int firstVertex, int primitiveCount) override;
    bool verticesReadByDrawCall() const override { return verticesRead_.load(std::memory_order_acquire); }
    bool readPixels(int x, int y, int width, int height, uint32_t* out) override;

private:
    enum class Op : uint8_t {
        BeginScene,
        EndScene,
        Present,
        Clear,
        SetTarget,
        SetState,
        SetTransform,
        SetTexture,
        ReleaseTexture,
        ReleaseVertexBuffer,
        Vertices,
        Draw,
        Call,
    };
    // Recorded with designated initializers; what an op does not use stays 0.
    struct Command {
        Op op = Op::Call;
        uint32_t a = 0, b = 0, c = 0;  // per op: state/value, first/count/mode, count/flags/colour
        uint32_t stencil = 0;
        float depth = 0;
        size_t offset = 0;       // into the list's vertices, rects or matrices
        void* object = nullptr;  // texture, surface or the argument of a call
        void (*call)(void*) = nullptr;
    };
    // Vertex storage that grows by doubling. Its memory is not zeroed when it
    // grows or is reused: the recorder writes every vertex it reserves.
    struct VertexArena {
        std::unique_ptr<GfxVertex[]> data;
        size_t size = 0, capacity = 0;
        GfxVertex* reserve(size_t count);
    };
    struct CommandList {
        std::vector<Command> commands;
        VertexArena vertices;
        std::vector<GfxRect> rects;
        std::vector<GfxMatrix> matrices;
        uint64_t sequence = 0;
        void clear();
    };

    void record(const Command& command) { recording_->commands.push_back(command); }
    // Hands the list being recorded to the render thread and starts a new
    // one; returns the handed list's sequence number. The caller holds the
    // recording lock.
    uint64_t submitLocked();
    void waitUntilPlayed(uint64_t sequence);
    void callAndWait(void (*call)(void*), void* argument);
    void renderLoop();
    void play(CommandList& list);
    bool onRenderThread() const { return std::this_thread::get_id() == renderThreadId_; }
    bool onDrawingThread() const { return std::this_thread::get_id() == drawingThread_; }
    // After create or reset, on the render thread: what the recorder keeps
    // of the inner device's state.
    void takeInnerState();
    bool targetKnownReady(GfxSurface* surface) const;
    void forgetTarget(GfxSurface* surface);

    std::unique_ptr<GfxDevice> inner_;

    // Recording side, guarded by recordMutex_ (recursive: a vertex lock keeps
    // it until its unlock, and the drawing code may record meanwhile).
    mutable std::recursive_mutex recordMutex_;
    CommandList* recording_ = nullptr;
    std::thread::id drawingThread_;
    bool ready_ = false;
    int vertexCapacity_ = 0;
    bool vertexLockOpen_ = false;
    size_t vertexLockOffset_ = 0;
    int vertexLockFirst_ = 0, vertexLockCount_ = 0;
    GfxLock vertexLockMode_ = GfxLock::Discard;
    std::array<uint32_t, size_t(GfxState::Count)> states_{};
    std::array<GfxMatrix, 3> transforms_{GfxMatrix::identity(), GfxMatrix::identity(), GfxMatrix::identity()};
    GfxSurface* backBuffer_ = nullptr;
    GfxSurface* target_ = nullptr;
    // Surfaces the inner device has accepted as targets since its last
    // reset: setting them again cannot fail, so it is recorded.
    std::vector<GfxSurface*> readyTargets_;
    uint64_t lastPresent_ = 0;
    std::atomic<bool> verticesRead_{false};

    // Hand-over between recorder and render thread, guarded by queueMutex_.
    std::mutex queueMutex_;
    std::condition_variable work_, played_;
    std::array<CommandList, 3> lists_;
    std::vector<CommandList*> freeLists_;
    CommandList* pending_ = nullptr;
    uint64_t submitted_ = 0, playedUpTo_ = 0;
    bool stopping_ = false;

    // Held by the render thread while it plays, and by direct calls from
    // other threads (a texture lock off the drawing thread holds it until
    // its unlock).
    std::mutex deviceMutex_;
    static thread_local int heldTextureLocks_;

    // An SDL thread, so that SDL's per-thread data (its error text, which
    // the context's calls set) goes when the thread ends.
    SDL_Thread* renderThread_ = nullptr;
    std::thread fallbackThread_;  // when SDL cannot start one
    std::thread::id renderThreadId_;
    // The thread's CPU clock (a clockid_t), when it has one.
    long renderClock_ = 0;
    bool hasRenderClock_ = false;
};

// Waits until a device behind a render thread has played everything it was
// given (tests that look at the inner device's effects); other devices do
// everything at once and return.
void finishGfxDevice(GfxDevice* device);
// The CPU seconds of a device's render thread so far; -1 for a device
// without one.
double gfxRenderThreadCpuSeconds(GfxDevice* device);
