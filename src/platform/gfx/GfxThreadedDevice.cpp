/*
 * Records device calls into command lists on the caller's side and plays them on one render thread
 * against an inner device. Calls that need no answer are appended to the list being recorded;
 * present(), and calls that need an answer, hand the list over, and the latter wait until it has
 * been played. recordMutex_ guards the recording side and its cached state, queueMutex_ the
 * hand-over, and deviceMutex_ the inner device while a list plays or a texture call goes straight
 * to it. Lists travel from recording to pending to playing to free, and sequence numbers tell
 * waiters how far playback has come.
 */
#include "platform/gfx/GfxThreadedDevice.h"

#include <SDL2/SDL.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <cstring>

#include "platform/Display.h"

// Counts the locks this thread took directly under deviceMutex_; unlockTexture reads it to choose
// the same path back, so a texture must be unlocked on the thread that locked it.
thread_local int GfxThreadedDevice::heldTextureLocks_ = 0;

namespace {

// The device whose render thread runs the work of runOnGraphicsThread (the
// window code moves the context to a new window there).
std::atomic<GfxThreadedDevice*> liveDevice{nullptr};

// With no live device the work runs on the calling thread; otherwise the caller blocks until the
// render thread has done it.
void runOnLiveRenderThread(GraphicsThreadWork work, void* context) {
    if (GfxThreadedDevice* device = liveDevice.load(std::memory_order_acquire))
        device->runAndWait([&] { work(context); });
    else
        work(context);
}

}  // namespace

// Appends room for count vertices and returns its start. The pointer holds only until the next
// reserve, which may move the storage; commands therefore keep offsets.
GfxVertex* GfxThreadedDevice::VertexArena::reserve(size_t count) {
    if (size + count > capacity) {
        // Doubling keeps repeated growth cheap: with capacity 1024, size 1000 and count 3000, 4000
        // are needed, so 2048 is tried and 4096 taken.
        size_t grown = std::max<size_t>(capacity * 2, 1024);
        while (grown < size + count) grown *= 2;
        std::unique_ptr<GfxVertex[]> bigger(new GfxVertex[grown]);
        if (size) std::memcpy(bigger.get(), data.get(), size * sizeof(GfxVertex));
        data = std::move(bigger);
        capacity = grown;
    }
    GfxVertex* slot = data.get() + size;
    size += count;
    return slot;
}

// Empties the list but keeps its storage, so a reused list rarely allocates. Every offset in its
// commands is void afterwards.
void GfxThreadedDevice::CommandList::clear() {
    commands.clear();
    vertices.size = 0;
    rects.clear();
    matrices.clear();
}

// Starts the render thread and returns only once that thread has published its id. The first list
// is the one being recorded, the rest start out free.
GfxThreadedDevice::GfxThreadedDevice(std::unique_ptr<GfxDevice> inner)
    : inner_(std::move(inner)), drawingThread_(std::this_thread::get_id()) {
    // The free list can never hold more than all the lists, so returning one in renderLoop does
    // not allocate.
    freeLists_.reserve(lists_.size());
    for (size_t i = 1; i < lists_.size(); ++i) freeLists_.push_back(&lists_[i]);
    recording_ = &lists_[0];
    auto entry = [](void* self) {
        static_cast<GfxThreadedDevice*>(self)->renderLoop();
        return 0;
    };
    renderThread_ = SDL_CreateThread(entry, "tw-render", this);
    if (!renderThread_) fallbackThread_ = std::thread([this] { renderLoop(); });
    {
        // The thread's id answers onRenderThread() from now on.
        std::unique_lock<std::mutex> lock(queueMutex_);
        played_.wait(lock, [this] { return renderThreadId_ != std::thread::id(); });
    }
    // Published last, so window work cannot reach the device before its thread is running and its
    // lists are set up.
    liveDevice.store(this, std::memory_order_release);
    setGraphicsThreadRunner(runOnLiveRenderThread);
}

GfxThreadedDevice::~GfxThreadedDevice() {
    GfxThreadedDevice* self = this;
    // Only the device still registered removes the runner; if a newer one has taken its place,
    // that registration stays.
    if (liveDevice.compare_exchange_strong(self, nullptr)) setGraphicsThreadRunner(nullptr);
    // The inner device goes on the thread its context is current on.
    runAndWait([this] { inner_.reset(); });
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        // Set under the mutex so the render thread cannot miss it between testing its condition
        // and going to sleep.
        stopping_ = true;
    }
    work_.notify_one();
    if (renderThread_)
        SDL_WaitThread(renderThread_, nullptr);
    else
        fallbackThread_.join();
}

// ---- hand-over ------------------------------------------------------------

uint64_t GfxThreadedDevice::submitLocked() {
    // Requires recordMutex_, since it swaps recording_. Waits for the pending slot to empty,
    // publishes the list under the next sequence number, then waits for a free list to record
    // into. The drawing side is thus held back when the render thread falls behind.
    std::unique_lock<std::mutex> lock(queueMutex_);
    played_.wait(lock, [this] { return pending_ == nullptr; });
    recording_->sequence = ++submitted_;
    pending_ = recording_;
    const uint64_t sequence = submitted_;
    work_.notify_one();
    played_.wait(lock, [this] { return !freeLists_.empty(); });
    recording_ = freeLists_.back();
    freeLists_.pop_back();
    return sequence;
}

void GfxThreadedDevice::waitUntilPlayed(uint64_t sequence) {
    std::unique_lock<std::mutex> lock(queueMutex_);
    played_.wait(lock, [&] { return playedUpTo_ >= sequence; });
}

// Appends the call to the current list, so everything recorded before it plays first. The argument
// may live on the caller's stack, because the caller does not return until the list has been
// played.
void GfxThreadedDevice::callAndWait(void (*call)(void*), void* argument) {
    // The render thread must run the call directly: waiting for a list that only it can play would
    // never end.
    if (onRenderThread()) {
        call(argument);
        return;
    }
    uint64_t sequence = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(recordMutex_);
        record({.op = Op::Call, .object = argument, .call = call});
        sequence = submitLocked();
    }
    waitUntilPlayed(sequence);
}

// The empty call serves as a marker: when it has run, everything recorded before it has been
// played.
void GfxThreadedDevice::finish() {
    runAndWait([] {});
}

void GfxThreadedDevice::renderLoop() {
    std::unique_lock<std::mutex> lock(queueMutex_);
    renderThreadId_ = std::this_thread::get_id();
    clockid_t clock;
    if (pthread_getcpuclockid(pthread_self(), &clock) == 0) {
        renderClock_ = long(clock);
        hasRenderClock_ = true;
    }
    played_.notify_all();
    for (;;) {
        // A pending list is taken even when stopping_ is set, so work already handed over is
        // played before the thread ends.
        work_.wait(lock, [this] { return pending_ != nullptr || stopping_; });
        if (!pending_) return;
        CommandList* list = pending_;
        pending_ = nullptr;
        // The slot is free as soon as the list is taken, so the next list can be queued while this
        // one plays. Several conditions share played_, hence notify_all.
        played_.notify_all();
        lock.unlock();
        {
            // Held for a whole list: texture calls from other threads get in between lists, never
            // in the middle of one.
            std::lock_guard<std::mutex> device(deviceMutex_);
            play(*list);
        }
        // Done without queueMutex_: the list is not in freeLists_ yet, so no other thread can
        // reach it.
        list->clear();
        lock.lock();
        playedUpTo_ = list->sequence;
        freeLists_.push_back(list);
        played_.notify_all();
    }
}

void GfxThreadedDevice::play(CommandList& list) {
    GfxDevice& d = *inner_;
    for (const Command& c : list.commands) {
        switch (c.op) {
        case Op::BeginScene: d.beginScene(); break;
        case Op::EndScene: d.endScene(); break;
        case Op::Present: d.present(); break;
        // The index is formed only when there are rectangles, since rects may be empty and the
        // offset then points past its end.
        case Op::Clear: d.clear(c.a ? &list.rects[c.offset] : nullptr, int(c.a), c.b, c.c, c.depth, c.stencil); break;
        case Op::SetTarget: d.setRenderTarget(static_cast<GfxSurface*>(c.object)); break;
        case Op::SetState: d.setRenderState(GfxState(c.a), c.b); break;
        case Op::SetTransform: d.setTransform(GfxTransformKind(c.a), list.matrices[c.offset]); break;
        case Op::SetTexture: d.setTexture(static_cast<GfxTexture*>(c.object)); break;
        case Op::ReleaseTexture: d.releaseTexture(static_cast<GfxTexture*>(c.object)); break;
        case Op::ReleaseVertexBuffer: d.releaseVertexBuffer(); break;
        case Op::Vertices:
            // If the inner device refuses the lock, the copy is skipped and playback goes on with
            // the next command.
            if (GfxVertex* dest = d.lockVertices(int(c.a), int(c.b), GfxLock(c.c))) {
                std::memcpy(dest, list.vertices.data.get() + c.offset, size_t(c.b) * sizeof(GfxVertex));
                d.unlockVertices();
            }
            break;
        case Op::Draw: d.drawPrimitive(GfxPrimitive(c.a), int(c.b), int(c.c)); break;
        case Op::Call: c.call(c.object); break;
        }
    }
}

// ---- device ---------------------------------------------------------------

void GfxThreadedDevice::takeInnerState() {
    // On the render thread while the recorder waits: nothing records now.
    verticesRead_.store(inner_->verticesReadByDrawCall(), std::memory_order_release);
    // A device that answers "lost" still counts as ready; only Failed makes beginScene() refuse.
    ready_ = inner_->testCooperativeLevel() != GfxResult::Failed;
    backBuffer_ = inner_->backBuffer();
    target_ = inner_->renderTarget();
    // Surfaces accepted earlier are not assumed to be usable after a create or reset; apart from
    // the back buffer, each is asked about again on its next use.
    readyTargets_.clear();
    if (backBuffer_) readyTargets_.push_back(backBuffer_);
}

GfxResult GfxThreadedDevice::create(const GfxPresentParams& params) {
    // Held across the wait so no other thread records while the cached state is replaced. The
    // mutex is recursive because the hand-over takes it again on this thread.
    std::lock_guard<std::recursive_mutex> lock(recordMutex_);
    // The thread that calls create() becomes the drawing thread, whichever one constructed the
    // object.
    drawingThread_ = std::this_thread::get_id();
    GfxResult result = GfxResult::Failed;
    runAndWait([&] {
        result = inner_->create(params);
        takeInnerState();
    });
    return result;
}

GfxResult GfxThreadedDevice::reset(const GfxPresentParams& params) {
    std::lock_guard<std::recursive_mutex> lock(recordMutex_);
    GfxResult result = GfxResult::Failed;
    runAndWait([&] {
        result = inner_->reset(params);
        takeInnerState();
    });
    return result;
}

bool GfxThreadedDevice::beginScene() {
    std::lock_guard<std::recursive_mutex> lock(recordMutex_);
    // Answers from the cached state without a round trip, so the inner device's own result is not
    // reported.
    if (!ready_) return false;
    record({.op = Op::BeginScene});
    return true;
}

void GfxThreadedDevice::endScene() {
    std::lock_guard<std::recursive_mutex> lock(recordMutex_);
    record({.op = Op::EndScene});
}

void GfxThreadedDevice::present() {
    uint64_t previous = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(recordMutex_);
        record({.op = Op::Present});
        // If the last present went out in list 5 and this one goes out in list 7, the call waits
        // for 5 while 7 may still be playing.
        previous = lastPresent_;
        lastPresent_ = submitLocked();
    }
    // One frame in flight: the frame before this one must be on screen.
    waitUntilPlayed(previous);
}

void GfxThreadedDevice::clear(const GfxRect* rects, int count, uint32_t flags, uint32_t colour, float depth,
                              uint32_t stencil) {
    std::lock_guard<std::recursive_mutex> lock(recordMutex_);
    if (!rects || count < 0) count = 0;
    CommandList& list = *recording_;
    // The offset is taken before the rectangles are appended: with 3 already stored, two new ones
    // get offset 3 and occupy entries 3 and 4.
    record({.op = Op::Clear,
            .a = uint32_t(count),
            .b = flags,
            .c = colour,
            .stencil = stencil,
            .depth = depth,
            .offset = list.rects.size()});
    list.rects.insert(list.rects.end(), rects, rects + count);
}

GfxSurface* GfxThreadedDevice::backBuffer() {
    std::lock_guard<std::recursive_mutex> lock(recordMutex_);
    return backBuffer_;
}

bool GfxThreadedDevice::targetKnownReady(GfxSurface* surface) const {
    return std::find(readyTargets_.begin(), readyTargets_.end(), surface) != readyTargets_.end();
}

void GfxThreadedDevice::forgetTarget(GfxSurface* surface) {
    readyTargets_.erase(std::remove(readyTargets_.begin(), readyTargets_.end(), surface), readyTargets_.end());
}

bool GfxThreadedDevice::setRenderTarget(GfxSurface* surface) {
    std::lock_guard<std::recursive_mutex> lock(recordMutex_);
    if (!surface) return false;
    // A surface accepted once is recorded without waiting; only its first use costs a round trip.
    if (targetKnownReady(surface)) {
        record({.op = Op::SetTarget, .object = surface});
        target_ = surface;
        return true;
    }
    // The inner device may fail to make the surface's framebuffer: ask it.
    bool accepted = false;
    runAndWait([&] {
        accepted = inner_->setRenderTarget(surface);
        // Read back from the inner device, so after a refusal target_ still names the target
        // really in use.
        target_ = inner_->renderTarget();
    });
    if (accepted) readyTargets_.push_back(surface);
    return accepted;
}

GfxSurface* GfxThreadedDevice::renderTarget() {
    std::lock_guard<std::recursive_mutex> lock(recordMutex_);
    return target_;
}

void GfxThreadedDevice::setRenderState(GfxState state, uint32_t value) {
    std::lock_guard<std::recursive_mutex> lock(recordMutex_);
    if (size_t(state) >= states_.size()) return;
    // Kept here so renderState() can answer at once, with the latest recorded value even if it has
    // not been played yet.
    states_[size_t(state)] = value;
    record({.op = Op::SetState, .a = uint32_t(state), .b = value});
}

uint32_t GfxThreadedDevice::renderState(GfxState state) const {
    std::lock_guard<std::recursive_mutex> lock(recordMutex_);
    return size_t(state) < states_.size() ? states_[size_t(state)] : 0;
}

void GfxThreadedDevice::setTransform(GfxTransformKind kind, const GfxMatrix& matrix) {
    std::lock_guard<std::recursive_mutex> lock(recordMutex_);
    if (size_t(kind) >= transforms_.size()) return;
    transforms_[size_t(kind)] = matrix;
    CommandList& list = *recording_;
    record({.op = Op::SetTransform, .a = uint32_t(kind), .offset = list.matrices.size()});
    list.matrices.push_back(matrix);
}

GfxMatrix GfxThreadedDevice::transform(GfxTransformKind kind) const {
    std::lock_guard<std::recursive_mutex> lock(recordMutex_);
    return size_t(kind) < transforms_.size() ? transforms_[size_t(kind)] : GfxMatrix::identity();
}

// ---- textures ---------------------------------------------------------------

GfxTexture* GfxThreadedDevice::createTexture(int width, int height, GfxFormat format, GfxTextureKind kind) {
    // Goes to the inner device at once, on the calling thread, and may wait for the list being
    // played to end.
    std::lock_guard<std::mutex> device(deviceMutex_);
    return inner_->createTexture(width, height, format, kind);
}

void GfxThreadedDevice::releaseTexture(GfxTexture* texture) {
    if (!texture) return;
    std::lock_guard<std::recursive_mutex> lock(recordMutex_);
    if (GfxSurface* surface = texture->surface()) {
        // A later surface could get the same address and would wrongly pass as ready.
        forgetTarget(surface);
        if (target_ == surface) target_ = backBuffer_;
    }
    // Recorded rather than done now, because draws earlier in the list may still use the texture.
    record({.op = Op::ReleaseTexture, .object = texture});
}

bool GfxThreadedDevice::uploadTexture(GfxTexture* texture, const void* data, size_t size) {
    // Not part of the recorded order: the upload can reach the inner device before draws that are
    // recorded but not yet played.
    std::lock_guard<std::mutex> device(deviceMutex_);
    return inner_->uploadTexture(texture, data, size);
}

bool GfxThreadedDevice::adoptTexturePixels(GfxTexture* texture, std::vector<uint32_t>&& pixels) {
    std::lock_guard<std::mutex> device(deviceMutex_);
    return inner_->adoptTexturePixels(texture, std::move(pixels));
}

bool GfxThreadedDevice::lockTexture(GfxTexture* texture, GfxLockedRect& out, bool readOnly) {
    if (onDrawingThread()) {
        // After the draws recorded so far (a target's pixels are read back
        // from the driver on the render thread).
        bool locked = false;
        runAndWait([&] { locked = inner_->lockTexture(texture, out, readOnly); });
        return locked;
    }
    // Stays locked until unlockTexture(), so no list plays while the caller holds the pixels. A
    // refused lock gives the mutex back at once.
    deviceMutex_.lock();
    if (!inner_->lockTexture(texture, out, readOnly)) {
        deviceMutex_.unlock();
        return false;
    }
    ++heldTextureLocks_;
    return true;
}

void GfxThreadedDevice::unlockTexture(GfxTexture* texture) {
    if (heldTextureLocks_ > 0) {
        inner_->unlockTexture(texture);
        --heldTextureLocks_;
        deviceMutex_.unlock();
        return;
    }
    runAndWait([&] { inner_->unlockTexture(texture); });
}

void GfxThreadedDevice::setTexture(GfxTexture* texture) {
    std::lock_guard<std::recursive_mutex> lock(recordMutex_);
    record({.op = Op::SetTexture, .object = texture});
}

// ---- vertices and draws -------------------------------------------------------

bool GfxThreadedDevice::createVertexBuffer(int vertexCount) {
    std::lock_guard<std::recursive_mutex> lock(recordMutex_);
    bool created = false;
    runAndWait([&] { created = inner_->createVertexBuffer(vertexCount); });
    // Kept to check ranges in lockVertices() without asking the render thread; 0 after a failure
    // makes every lock fail.
    vertexCapacity_ = created ? vertexCount : 0;
    return created;
}

void GfxThreadedDevice::releaseVertexBuffer() {
    std::lock_guard<std::recursive_mutex> lock(recordMutex_);
    vertexCapacity_ = 0;
    record({.op = Op::ReleaseVertexBuffer});
}

GfxVertex* GfxThreadedDevice::lockVertices(int first, int count, GfxLock mode) {
    recordMutex_.lock();
    // One lock at a time, so the storage cannot move under the pointer handed out. With a capacity
    // of 100, first 90 and count 10 pass, while count 11 is refused.
    if (vertexLockOpen_ || first < 0 || count <= 0 || first + count > vertexCapacity_) {
        recordMutex_.unlock();
        return nullptr;
    }
    // Kept locked until unlockVertices: the vertices are written straight
    // into the list being recorded, which must not be handed over meanwhile.
    vertexLockOpen_ = true;
    vertexLockOffset_ = recording_->vertices.size;
    vertexLockFirst_ = first;
    vertexLockCount_ = count;
    vertexLockMode_ = mode;
    return recording_->vertices.reserve(size_t(count));
}

void GfxThreadedDevice::unlockVertices() {
    std::lock_guard<std::recursive_mutex> lock(recordMutex_);
    // Without an open lock there is no extra hold on the mutex to release, so the call does
    // nothing.
    if (!vertexLockOpen_) return;
    vertexLockOpen_ = false;
    // Recorded at unlock, when the vertices are complete, and so ahead of the draws that follow
    // and use them.
    record({.op = Op::Vertices,
            .a = uint32_t(vertexLockFirst_),
            .b = uint32_t(vertexLockCount_),
            .c = uint32_t(vertexLockMode_),
            .offset = vertexLockOffset_});
    recordMutex_.unlock();  // the lock taken by lockVertices
}

void GfxThreadedDevice::drawPrimitive(GfxPrimitive type, int firstVertex, int primitiveCount) {
    std::lock_guard<std::recursive_mutex> lock(recordMutex_);
    record({.op = Op::Draw, .a = uint32_t(type), .b = uint32_t(firstVertex), .c = uint32_t(primitiveCount)});
}

bool GfxThreadedDevice::readPixels(int x, int y, int width, int height, uint32_t* out) {
    bool read = false;
    // Runs after all recorded draws; the render thread fills the caller's buffer while the caller
    // waits.
    runAndWait([&] { read = inner_->readPixels(x, y, width, height, out); });
    return read;
}

// CPU time the render thread has used, readable from another thread; 2 s and 500000000 ns give
// 2.5. Returns -1 when the clock is not available.
double GfxThreadedDevice::renderThreadCpuSeconds() const {
    timespec t{};
    if (!hasRenderClock_ || clock_gettime(clockid_t(renderClock_), &t) != 0) return -1;
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Also -1 for a null device or one without a render thread.
double gfxRenderThreadCpuSeconds(GfxDevice* device) {
    auto* threaded = dynamic_cast<GfxThreadedDevice*>(device);
    return threaded ? threaded->renderThreadCpuSeconds() : -1;
}

void finishGfxDevice(GfxDevice* device) {
    if (auto* threaded = dynamic_cast<GfxThreadedDevice*>(device)) threaded->finish();
}
