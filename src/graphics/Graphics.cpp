// Batched 2D drawing over the graphics device: the state, the transform
// stack, the vertex batch and every primitive in one file, because they share
// the batch and its flush rules (about 700 lines; the hot path stays in one
// translation unit so the compiler can inline the vertex writes).

#include "graphics/Graphics.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "graphics/Image.h"
#include "platform/Display.h"
#include "platform/HeapTrim.h"
#include "platform/Log.h"

namespace {

// Kept beside the device: written when a device is made or goes (under the
// graphics lock), read by loading threads without it.
std::atomic<bool> devicePowerOfTwo{true};

constexpr float kPi = 3.14159265358979323846f;

// Device-wide drawing state: one per process, shared by every Graphics.
struct DeviceState {
    // Made by setupDevice and destroyed with the Graphics that is `global`; other Graphics objects
    // only borrow it.
    std::unique_ptr<GfxDevice> device;
    bool vertexBufferReady = false;
    // Left uninitialised: every vertex is written before it is read, and
    // memory only becomes resident as far as batches really reach.
    std::unique_ptr<GfxVertex[]> batch;
    // Vertices and primitives waiting in `batch`, all of batchType and meant for currentTexture
    // and currentTarget. A change of any of these has to flush first, or waiting shapes would be
    // drawn with the wrong state.
    int batchVertices = 0;
    int batchPrimitives = 0;
    GfxPrimitive batchType = GfxPrimitive::TriangleList;
    // First unused vertex of the device's vertex buffer. flush() appends there and goes back to 0
    // when the buffer runs out.
    int bufferCursor = 0;
    // The texture and target the device really has bound, as opposed to what one Graphics wants. A
    // null target forces the next bindToTarget() to send target, matrices and alpha again.
    GfxTexture* currentTexture = nullptr;
    GfxSurface* currentTarget = nullptr;
    bool currentAdditive = false;
    bool currentMaskMode = false;
    // A small ring of labels for drawText(), so that a text drawn again need not be set again.
    // nextLabel is the slot that is overwritten next.
    std::array<std::unique_ptr<GraphicsTextLabel>, Graphics::kTextLabels> labels;
    int nextLabel = 0;
    int64_t startTextureMemory = 0;
    Graphics* global = nullptr;
    std::function<void()> restoredHook;
    GraphicsTextLabelFactory labelFactory;
    // Goes up when a device is made and when it is destroyed. A texture remembered with an older
    // number belongs to a device that is gone.
    uint64_t generation = 0;
    std::thread::id deviceThread;

    DeviceState() : batch(new GfxVertex[Graphics::kBatchVertices]) {}
};

// Never destroyed: images and labels may be released while the process
// exits, after static objects have begun to go.
DeviceState& state() {
    static DeviceState* s = new DeviceState();
    return *s;
}

// Multiplies the alpha byte and leaves the colour alone, cutting off fractions: 0x80FF0000 at
// alpha 0.5 gives 128 * 0.5 = 64, so 0x40FF0000. `alpha` must not be negative, which setAlpha()
// ensures for alpha_.
uint32_t scaleAlpha(uint32_t argb, float alpha) {
    const uint32_t a = static_cast<uint32_t>(static_cast<float>(argb >> 24) * alpha);
    return (std::min<uint32_t>(a, 255u) << 24) | (argb & 0xFFFFFFu);
}

// Cuts off rather than rounds: 0.5 gives 127.5 and so 127. Only 1.0 and above reach 255.
int alphaToByte(float a) {
    if (!(a > 0.0f)) return 0;  // also NaN
    if (a > 1.0f) return 255;
    return static_cast<int>(a * 255.0f);
}

}  // namespace

GraphicsMutex& graphicsLock() {
    static GraphicsMutex* mutex = new GraphicsMutex();  // outlives every static user
    return *mutex;
}

// Labels made by the previous factory are dropped; drawText() makes new ones as it needs them.
void setTextLabelFactory(GraphicsTextLabelFactory factory) {
    GraphicsLock lock(graphicsLock());
    state().labelFactory = std::move(factory);
    for (auto& label : state().labels) label.reset();
    state().nextLabel = 0;
}

// ---- construction ------------------------------------------------------

Graphics::Graphics() : isBackBuffer_(true) {
    DeviceState& s = state();
    // The first back buffer Graphics becomes the global one, and its destruction takes the device
    // down.
    if (!s.global) s.global = this;
    // A further back buffer Graphics shares the existing device, but resets it, so render targets
    // and device state are rebuilt here too.
    if (!s.device)
        createDevice();
    else
        setupDevice(true);
}

// Draws into an off-screen surface. Nothing is sent to the device here; the first draw binds the
// target through beginDraw().
Graphics::Graphics(GfxSurface* surface) {
    target_ = surface;
    if (surface) {
        const int w = surface->width(), h = surface->height();
        targetHeight_ = h;
        projection_ = GfxMatrix::orthoOffCenter(0, static_cast<float>(w), 0, static_cast<float>(h), 0, 1000);
        // The projection has y growing upwards while callers give y growing downwards. Coordinates
        // are negated and then moved up by the height: with h = 480, y = 10 becomes -10 + 480 =
        // 470 from the bottom, which is 10 below the top.
        world_ = GfxMatrix::translation(0, static_cast<float>(h), 0);
    }
    // Decided once: a surface Graphics made before there is a device stays not ready, and its draw
    // calls do nothing.
    ready_ = state().device != nullptr && surface != nullptr;
}

Graphics::~Graphics() {
    DeviceState& s = state();
    if (!s.device) return;
    // Waiting vertices may still be meant for this target, so they are drawn before it is unbound.
    if (s.currentTarget == target_) {
        flush();
        s.currentTarget = nullptr;
        if (!isBackBuffer_) s.device->setRenderTarget(s.device->backBuffer());
    }
    // The device goes with its global Graphics. Labels and vertex buffer are released while the
    // device still exists, and the bound state is cleared so that nothing points into the old
    // device.
    if (s.global == this) {
        flush();
        s.device->releaseVertexBuffer();
        s.vertexBufferReady = false;
        for (auto& label : s.labels) label.reset();
        s.global = nullptr;
        s.currentTarget = nullptr;
        s.currentTexture = nullptr;
        s.batchVertices = s.batchPrimitives = 0;
        s.device.reset();
        devicePowerOfTwo.store(true, std::memory_order_release);
        // From here on releaseTexture() ignores textures of the destroyed device, whose owners may
        // outlive it.
        ++s.generation;
    }
}

uint64_t Graphics::deviceGeneration() { return state().generation; }

bool Graphics::onDeviceThread() { return state().deviceThread == std::this_thread::get_id(); }

// `generation` is the device generation the texture was made under. If it no longer matches, the
// pointer belongs to an earlier device and must not be handed to the present one.
void Graphics::releaseTexture(GfxTexture* texture, uint64_t generation) {
    if (!texture) return;
    GraphicsLock lock(graphicsLock());
    DeviceState& s = state();
    if (!s.device || generation != s.generation) return;
    // The waiting batch may use this texture, so it is drawn before the texture is unbound and
    // released.
    if (s.currentTexture == texture) {
        flush();
        s.currentTexture = nullptr;
        s.device->setTexture(nullptr);
    }
    // The texture may also be the one being drawn into. The device is then pointed at the back
    // buffer first, and the cleared currentTarget makes the next draw bind its own target.
    if (s.currentTarget && s.currentTarget->texture() == texture) {
        flush();
        s.currentTarget = nullptr;
        s.device->setRenderTarget(s.device->backBuffer());
    }
    s.device->releaseTexture(texture);
}

Graphics* Graphics::global() { return state().global; }
GfxDevice* Graphics::device() { return state().device.get(); }

bool Graphics::texturesNeedPowerOfTwo() { return devicePowerOfTwo.load(std::memory_order_acquire); }

void Graphics::setDeviceRestoredHook(std::function<void()> hook) { state().restoredHook = std::move(hook); }

// ---- device ---------------------------------------------------------------

void Graphics::createDevice() { setupDevice(false); }
void Graphics::resetDevice() {
    setupDevice(true);
    // A display change frees the old surfaces and re-renders the text; the
    // screen flashes anyway, so the freed pages go back to the system now
    // (otherwise each switch kept about 2 MB).
    trimHeap();
}

// Creates the device or resets the existing one, then rebuilds what depends on it: vertex buffer,
// render states, projection, render targets and labels. The early returns leave ready_ false, so
// beginDraw() refuses to draw until a later call succeeds.
void Graphics::setupDevice(bool reset) {
    GraphicsLock lock(graphicsLock());
    DeviceState& s = state();
    if (!s.device) {
        // The backend the program selected. A device that cannot start (an
        // OpenGL device without window or context) is kept all the same: its
        // create() fails below and is reported, and from then on it answers
        // "failed", makes no textures and draws nothing, so the program goes
        // on without pictures instead of drawing somewhere else.
        s.device = makeGfxDevice();
        devicePowerOfTwo.store(s.device->needsPowerOfTwoTextures(), std::memory_order_release);
        ++s.generation;
        s.deviceThread = std::this_thread::get_id();
    }
    GfxDevice& device = *s.device;

    // Whatever is still batched refers to textures and targets that are
    // about to go away.
    s.batchVertices = s.batchPrimitives = 0;
    // Buffer and render targets are given up before the device is reset and made again afterwards;
    // restoreRenderTargets() below is the counterpart.
    device.releaseVertexBuffer();
    s.vertexBufferReady = false;
    Image::releaseRenderTargets();
    s.currentTarget = nullptr;
    s.currentTexture = nullptr;
    device.setTexture(nullptr);

    const DisplayGeometry& geometry = displayGeometry();
    GfxPresentParams params;
    params.fullscreen = geometry.fullscreen;
    if (geometry.fullscreen) {
        params.backBufferWidth = static_cast<int>(geometry.displayWidth);
        params.backBufferHeight = static_cast<int>(geometry.displayHeight);
        params.immediatePresent = true;
    } else {
        // In a window the back buffer has the design size, so design coordinates map to pixels
        // without scaling. Fullscreen uses the display size and scales further down.
        params.backBufferWidth = static_cast<int>(geometry.designWidth);
        params.backBufferHeight = static_cast<int>(geometry.designHeight);
    }

    GfxResult result = reset ? device.reset(params) : device.create(params);
    // Taken only at the first creation, as the starting value of free texture memory; a reset
    // keeps it.
    if (!reset && result == GfxResult::Ok) s.startTextureMemory = device.availableTextureMemory();
    if (result == GfxResult::DeviceLost) {
        // Not an error: the frame loop resets once the device is back.
        ready_ = false;
        return;
    }
    if (result != GfxResult::Ok) {
        gfxReportError(__FILE__, __LINE__, static_cast<int>(result), "Couldn't Create D3D Device");
        ready_ = false;
        return;
    }

    if (!device.createVertexBuffer(kBatchVertices)) {
        // The Graphics still becomes ready without a vertex buffer; flush() then throws the
        // batches away.
        gfxReportError(__FILE__, __LINE__, -1, "Couldn't Create Vertex Buffer");
    } else {
        s.vertexBufferReady = true;
    }
    // The buffer is new, so nothing in it is in use and filling starts at the front.
    s.bufferCursor = 0;

    device.setRenderState(GfxState::Clipping, 1);
    device.setRenderState(GfxState::CullMode, 0);
    device.setRenderState(GfxState::Lighting, 0);
    device.setRenderState(GfxState::ZEnable, 1);
    // The depth test lets everything pass and nothing writes depth, so later shapes cover earlier
    // ones whatever their z value.
    device.setRenderState(GfxState::ZFunc, GfxCompareAlways);
    device.setRenderState(GfxState::ZWriteEnable, 0);
    device.setRenderState(GfxState::AlphaBlendEnable, 1);
    device.setRenderState(GfxState::SrcBlend, GfxBlendSrcAlpha);
    device.setRenderState(GfxState::DestBlend, GfxBlendInvSrcAlpha);
    // Pixels with alpha 0 are discarded altogether. They then leave the stencil untouched as well,
    // so a picture drawn as a mask marks only its visible parts while the stencil is on.
    device.setRenderState(GfxState::AlphaTestEnable, 1);
    device.setRenderState(GfxState::AlphaRef, 1);
    device.setRenderState(GfxState::AlphaFunc, GfxCompareGreaterEqual);
    // Render states are 32-bit integers, so float settings are passed as their bit patterns: 1.0f
    // goes in as 0x3F800000. memcpy copies the bits without breaking the aliasing rules.
    const float one = 1.0f, zero = 0.0f;
    uint32_t oneBits, zeroBits;
    std::memcpy(&oneBits, &one, 4);
    std::memcpy(&zeroBits, &zero, 4);
    device.setRenderState(GfxState::PointSpriteEnable, 1);
    device.setRenderState(GfxState::PointScaleEnable, 0);
    device.setRenderState(GfxState::PointSize, oneBits);
    device.setRenderState(GfxState::PointScaleA, oneBits);
    device.setRenderState(GfxState::PointScaleB, oneBits);
    device.setRenderState(GfxState::PointScaleC, zeroBits);
    device.setRenderState(GfxState::StencilEnable, 0);
    device.setRenderState(GfxState::StencilMask, 0xFFFFFFFFu);
    device.setRenderState(GfxState::StencilWriteMask, 0xFFFFFFFFu);
    device.setRenderState(GfxState::StencilFail, GfxStencilKeep);
    device.setRenderState(GfxState::StencilZFail, GfxStencilKeep);
    device.setRenderState(GfxState::StencilPass, GfxStencilReplace);
    // Set only at creation. A reset leaves both alone here, and the mask mode is read back from
    // the device below.
    if (!reset) {
        device.setRenderState(GfxState::StencilFunc, GfxCompareAlways);
        device.setRenderState(GfxState::ColourWriteEnable, GfxWriteAll);
    }
    s.currentAdditive = false;
    // Read from the device instead of assumed: a colour write mask of 0 means mask drawing is on.
    // A wrong value here would make beginDraw() skip a needed switch.
    s.currentMaskMode = device.renderState(GfxState::ColourWriteEnable) == 0;

    device.setTransform(GfxTransformKind::View, GfxMatrix::identity());
    ready_ = true;

    // Fetched again because a reset can replace the back buffer and change its size; projection
    // and world depend on both.
    target_ = device.backBuffer();
    const int w = target_ ? target_->width() : 0;
    const int h = target_ ? target_->height() : 0;
    projection_ = GfxMatrix::orthoOffCenter(0, static_cast<float>(w), 0, static_cast<float>(h), 0, 1000);
    targetHeight_ = h;
    world_ = GfxMatrix::translation(0, static_cast<float>(h), 0);

    if (geometry.fullscreen && geometry.designWidth > 0 && geometry.designHeight > 0) {
        scale(static_cast<float>(w - 2 * geometry.offsetX) / static_cast<float>(geometry.designWidth),
              static_cast<float>(h - 2 * geometry.offsetY) / static_cast<float>(geometry.designHeight));
        translate(static_cast<float>(geometry.offsetX), static_cast<float>(geometry.offsetY));
    }
    translate(0, 0);

    // Comes after the device is ready with its states set, since restoring targets and labels may
    // need to use it.
    Image::restoreRenderTargets();
    for (auto& label : s.labels)
        if (label) label->deviceReset();
    // Runs last, when targets and labels are restored, and with the graphics lock still held. The
    // first creation and failed resets do not call it.
    if (reset && s.restoredHook) s.restoredHook();
}

GfxResult Graphics::testCooperativeLevel() {
    GfxDevice* device = state().device.get();
    return device ? device->testCooperativeLevel() : GfxResult::Failed;
}

bool Graphics::beginScene() {
    GfxDevice* device = state().device.get();
    if (!device || !device->beginScene()) return false;
    // Waits for an open scene because the placeholders are drawn with the device.
    Image::paintPendingPlaceholders();
    return true;
}

void Graphics::endScene() {
    if (GfxDevice* device = state().device.get()) {
        // The last batch has to reach the device while the scene is still open. present() does not
        // flush, so endScene() must come before it.
        flush();
        device->endScene();
    }
}

void Graphics::present() {
    if (GfxDevice* device = state().device.get()) device->present();
}

void Graphics::clear(const GfxRect* rects, int count, uint32_t flags, uint32_t colour, float depth) {
    DeviceState& s = state();
    if (!s.device || !target_) return;
    // Shapes drawn before the clear go to the device first; left in the batch they would appear on
    // top of the cleared area.
    flush();
    bindToTarget(target_);
    if (s.currentTarget != target_) return;  // never clear someone else's target
    s.device->clear(rects, count, flags, colour, depth, 0);
}

bool Graphics::readPixels(int x, int y, int w, int h, uint32_t* out) {
    DeviceState& s = state();
    if (!s.device || !target_ || !ready_) return false;
    // Without this the pixels read would lack the shapes still waiting in the batch.
    flush();
    bindToTarget(target_);
    return s.currentTarget == target_ && s.device->readPixels(x, y, w, h, out);
}

// Makes `surface` the device's target and sends this object's own matrices, alpha and edge setting
// along with it, as several Graphics share one device. The waiting batch is drawn first because it
// belongs to the old target.
void Graphics::bindToTarget(GfxSurface* surface) {
    DeviceState& s = state();
    if (s.currentTarget == surface) return;
    flush();
    // On refusal currentTarget keeps its old value. Callers compare it with their target
    // afterwards to learn whether the switch worked.
    if (!s.device->setRenderTarget(surface)) return;
    s.device->setTransform(GfxTransformKind::Projection, projection_);
    s.device->setTransform(GfxTransformKind::World, world_);
    // The alpha is repeated in all four bytes, so 127 becomes 0x7F7F7F7F.
    const uint32_t a = static_cast<uint32_t>(alphaByte_);
    s.device->setRenderState(GfxState::TextureFactor, a << 24 | a << 16 | a << 8 | a);
    s.device->setRenderState(GfxState::EdgeAntialias, static_cast<uint32_t>(edgeAntialias_));
    s.currentTarget = surface;
}

// Sends the waiting batch to the device as one draw call and empties it. Call it before changing
// any device state the waiting shapes depend on.
void Graphics::flush() {
    DeviceState& s = state();
    if (s.batchPrimitives == 0 || !s.device) {
        s.batchVertices = s.batchPrimitives = 0;
        return;
    }
    GfxDevice& device = *s.device;
    const int count = s.batchVertices;
    if (!s.vertexBufferReady) {
        s.batchVertices = s.batchPrimitives = 0;
        return;
    }
    // Batched vertices already went through world_ in transformInto(). Leaving a world matrix on
    // the device would move them a second time, so it is identity for this draw and put back
    // afterwards.
    const GfxMatrix savedWorld = device.transform(GfxTransformKind::World);
    device.setTransform(GfxTransformKind::World, GfxMatrix::identity());
    int first = s.bufferCursor;
    GfxLock mode = GfxLock::NoOverwrite;
    // The buffer is used as a ring. NoOverwrite promises not to touch vertices the device may
    // still be reading, so new ones go behind the cursor. When they do not fit, Discard asks for
    // fresh storage and filling restarts at 0. A device that has read the vertices by the time the
    // draw call returns can start at 0 each time.
    if (device.verticesReadByDrawCall()) {
        first = 0;
    } else if (s.bufferCursor + count >= kBatchVertices) {
        first = 0;
        mode = GfxLock::Discard;
    }
    // If the lock fails, this batch is lost, but the counts and the world matrix below are still
    // put right.
    if (GfxVertex* dest = device.lockVertices(first, count, mode)) {
        std::memcpy(dest, s.batch.get(), static_cast<size_t>(count) * sizeof(GfxVertex));
        device.unlockVertices();
        device.drawPrimitive(s.batchType, first, s.batchPrimitives);
        s.bufferCursor = first + count;
    }
    s.batchVertices = s.batchPrimitives = 0;
    device.setTransform(GfxTransformKind::World, savedWorld);
}

// ---- state ------------------------------------------------------------------

void Graphics::setColour(uint32_t rgb) { colour_ = static_cast<uint32_t>(alphaByte_) << 24 | (rgb & 0xFFFFFFu); }

// Each part keeps only its low 8 bits and is not clamped: 256 becomes 0 and -1 becomes 255.
void Graphics::setColour(int r, int g, int b) {
    setColour(static_cast<uint32_t>(r & 255) << 16 | static_cast<uint32_t>(g & 255) << 8 |
              static_cast<uint32_t>(b & 255));
}

void Graphics::setAlpha(float a) {
    if (!(a > 0.0f)) a = 0.0f;  // negative values and NaN
    if (a > 1.0f) a = 1.0f;
    if (a == alpha_) return;
    alpha_ = a;
    alphaByte_ = alphaToByte(a);
    // colour_ carries the alpha in its top byte, so it has to follow each change of alpha; the RGB
    // part stays.
    colour_ = static_cast<uint32_t>(alphaByte_) << 24 | (colour_ & 0xFFFFFFu);
}

// These two only note the wish. beginDraw() compares it with the device's state at the next shape
// and switches there, so setting and unsetting without drawing costs no flush.
void Graphics::setAdditive(bool additive) { additive_ = additive; }
void Graphics::setMaskMode(bool mask) { maskMode_ = mask; }

// The new step is multiplied on the left and so acts on a point before the earlier ones:
// translate, then rotate turns around the translated origin. y and the angle are negated because
// the world's y grows upwards.
void Graphics::translate(float x, float y) { world_ = GfxMatrix::translation(x, -y, 0) * world_; }
void Graphics::rotate(float angle) { world_ = GfxMatrix::rotationZ(-angle) * world_; }
void Graphics::scale(float sx, float sy) { world_ = GfxMatrix::scaling(sx, sy, 1) * world_; }

// Also updates the device when this object's target is bound; otherwise bindToTarget() sends the
// matrix later.
void Graphics::restoreTransform(const GfxMatrix& saved) {
    world_ = saved;
    DeviceState& s = state();
    if (s.device && ready_ && s.currentTarget == target_) s.device->setTransform(GfxTransformKind::World, world_);
}

// ---- batching ---------------------------------------------------------------

bool Graphics::beginDraw() {
    DeviceState& s = state();
    // Each primitive calls this before batching. False means draw nothing; true means the device
    // exists, this target is bound, and mask and blend modes match this object.
    if (!ready_ || !s.device) return false;
    GfxDevice& device = *s.device;
    // Mask shapes write no colour and, where the stencil test is on, mark their pixels with 1.
    // Ordinary shapes write colour and pass only where the stencil is not 1. Waiting shapes are
    // drawn first, under the old mode.
    if (maskMode_ != s.currentMaskMode) {
        flush();
        if (maskMode_) {
            device.setRenderState(GfxState::StencilFunc, GfxCompareAlways);
            device.setRenderState(GfxState::StencilRef, 1);
            device.setRenderState(GfxState::ColourWriteEnable, 0);
        } else {
            device.setRenderState(GfxState::StencilFunc, GfxCompareNotEqual);
            device.setRenderState(GfxState::StencilRef, 1);
            device.setRenderState(GfxState::ColourWriteEnable, GfxWriteAll);
        }
        s.currentMaskMode = maskMode_;
    }
    if (!target_) return false;
    if (target_ != s.currentTarget) {
        bindToTarget(target_);
        // The device may have refused the target; drawing on would put the shape into another
        // surface.
        if (s.currentTarget != target_) return false;
    }
    // Additive drawing differs only in the destination factor: the background is kept in full and
    // the source is added to it.
    if (additive_ != s.currentAdditive) {
        flush();
        device.setRenderState(GfxState::DestBlend, additive_ ? GfxBlendOne : GfxBlendInvSrcAlpha);
        s.currentAdditive = additive_;
    }
    return true;
}

// Requires a successful beginDraw(), since the device is used unchecked. Consecutive shapes with
// the same texture share a batch; each change of texture ends it, so drawing order affects the
// number of draw calls.
void Graphics::bindTexture(GfxTexture* texture) {
    DeviceState& s = state();
    if (texture == s.currentTexture) return;
    flush();
    s.device->setTexture(texture);
    s.currentTexture = texture;
}

// Applies world_ on the processor, so shapes with different transforms can share one batch. Only
// v.z is read from the vertex; x and y come as arguments and overwrite its position.
void Graphics::transformInto(GfxVertex& v, float x, float y) const {
    const float* m = world_.m;
    const float ny = -y;
    const float z = v.z;
    // The point moves half a pixel left and up, to fit a device whose pixel centres lie on whole
    // coordinates, as in Direct3D 9. On an otherwise untransformed 480-high target, (10, 20)
    // becomes x = 9.5 and y = -20 + 480 + 0.5 = 460.5. clearRect() undoes this shift.
    v.x = x * m[0] + ny * m[4] + z * m[8] + m[12] - 0.5f;
    v.y = x * m[1] + ny * m[5] + z * m[9] + m[13] + 0.5f;
    v.z = x * m[2] + ny * m[6] + z * m[10] + m[14];
}

// Makes room for `count` vertices of `type` in the batch; null when the
// primitive can never fit.
static GfxVertex* reserveBatch(GfxPrimitive type, int count, int primitives) {
    DeviceState& s = state();
    if (count > Graphics::kBatchVertices) return nullptr;
    // A batch holds one primitive type and is never split across a shape: if the new vertices do
    // not all fit, the waiting ones are drawn first.
    if (s.batchPrimitives > 0 && (s.batchType != type || s.batchVertices + count > Graphics::kBatchVertices))
        Graphics::flush();
    s.batchType = type;
    GfxVertex* out = s.batch.get() + s.batchVertices;
    // The vertices count as present from here on, so the caller must fill them before anything can
    // flush.
    s.batchVertices += count;
    s.batchPrimitives += primitives;
    return out;
}

// Copies the vertices into the batch and transforms them there, leaving the caller's array
// unchanged. Six vertices count as 3 lines or 2 triangles; other types count one primitive per
// vertex.
void Graphics::emit(GfxPrimitive type, const GfxVertex* vertices, int count) {
    const int primitives = type == GfxPrimitive::LineList       ? count / 2
                           : type == GfxPrimitive::TriangleList ? count / 3
                                                                : count;
    GfxVertex* out = reserveBatch(type, count, primitives);
    if (!out) return;
    for (int i = 0; i < count; ++i) {
        out[i] = vertices[i];
        transformInto(out[i], vertices[i].x, vertices[i].y);
    }
}

void Graphics::emitQuad(float x, float y, float w, float h, const uint32_t colours[4], float u0, float v0, float u1,
                        float v1, float z) {
    GfxVertex* out = reserveBatch(GfxPrimitive::TriangleList, 6, 2);
    // Corners: top-left, top-right, bottom-right, bottom-left.
    GfxVertex corner[4] = {
        {0, 0, z, colours[0], u0, v0},
        {0, 0, z, colours[1], u1, v0},
        {0, 0, z, colours[2], u1, v1},
        {0, 0, z, colours[3], u0, v1},
    };
    transformInto(corner[0], x, y);
    transformInto(corner[1], x + w, y);
    transformInto(corner[2], x + w, y + h);
    transformInto(corner[3], x, y + h);
    // Two triangles share the diagonal from top-left to bottom-right, so those two corners are
    // written twice. With four different colours the blend follows this diagonal.
    out[0] = corner[0];
    out[1] = corner[1];
    out[2] = corner[2];
    out[3] = corner[0];
    out[4] = corner[2];
    out[5] = corner[3];
}

// ---- drawing ----------------------------------------------------------------

void Graphics::applyAnchor(int anchor, int w, int h, float& x, float& y) {
    // Half sizes are whole numbers, so a whole position stays whole: a width of 5 shifts by 2, not
    // 2.5. Without a flag, x and y mean the left and top edge; if both flags of one direction are
    // set, the centre wins.
    if (anchor & AnchorHCentre)
        x -= static_cast<float>(w / 2);
    else if (anchor & AnchorRight)
        x -= static_cast<float>(w);
    if (anchor & AnchorVCentre)
        y -= static_cast<float>(h / 2);
    else if (anchor & AnchorBottom)
        y -= static_cast<float>(h);
}

void Graphics::drawLine(float x1, float y1, float x2, float y2) {
    if (!beginDraw()) return;
    bindTexture(nullptr);
    const GfxVertex v[2] = {{x1, y1, 0.9995f, colour_, 0, 0}, {x2, y2, 0.9995f, colour_, 0, 0}};
    emit(GfxPrimitive::LineList, v, 2);
}

// The far edges lie at x + w and y + h: with x = 10 and w = 5 the right line is at 15.
void Graphics::drawRect(float x, float y, int w, int h) {
    const float r = x + static_cast<float>(w), b = y + static_cast<float>(h);
    drawLine(x, y, r, y);
    drawLine(r, y, r, b);
    drawLine(r, b, x, b);
    drawLine(x, b, x, y);
}

void Graphics::fillRect(float x, float y, int w, int h, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4) {
    if (!beginDraw()) return;
    bindTexture(nullptr);
    uint32_t colours[4];
    // Four zeros stand for "use the current colour". As soon as one colour is given, a zero among
    // the others is a fully transparent corner. Given colours have their own alpha multiplied by
    // the current one: 0xFF at 0.5 becomes 0x7F.
    if ((c1 | c2 | c3 | c4) == 0) {
        colours[0] = colours[1] = colours[2] = colours[3] = colour_;
    } else {
        colours[0] = scaleAlpha(c1, alpha_);
        colours[1] = scaleAlpha(c2, alpha_);
        colours[2] = scaleAlpha(c3, alpha_);
        colours[3] = scaleAlpha(c4, alpha_);
    }
    emitQuad(x, y, static_cast<float>(w), static_cast<float>(h), colours, 0, 0, 1, 1, 1.0f);
}

void Graphics::fillQuad(const float pt1[2], const float pt2[2], const float pt3[2], const float pt4[2], uint32_t c1,
                        uint32_t c2, uint32_t c3, uint32_t c4, Image* image, bool flipH, bool flipV, float alpha) {
    const float savedAlpha = alpha_;
    // The given alpha replaces the current one until the end of the method, also for colours
    // scaled below.
    setAlpha(alpha);
    if (beginDraw()) {
        bindTexture(image ? image->texture() : nullptr);
        float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
        if (image) {
            // The picture may be only a part of its texture, so its own texture rectangle is used.
            // Flipping swaps the ends of that rectangle and leaves the corner points alone.
            u0 = image->u0();
            u1 = image->u1();
            v0 = image->v0();
            v1 = image->v1();
        }
        if (flipH) std::swap(u0, u1);
        if (flipV) std::swap(v0, v1);
        uint32_t c[4];
        // With an image the colours are taken as they are, so four zeros make it transparent
        // instead of choosing the current colour.
        if (image || (c1 | c2 | c3 | c4) != 0) {
            c[0] = scaleAlpha(c1, alpha_);
            c[1] = scaleAlpha(c2, alpha_);
            c[2] = scaleAlpha(c3, alpha_);
            c[3] = scaleAlpha(c4, alpha_);
        } else {
            c[0] = c[1] = c[2] = c[3] = colour_;
        }
        // The first two points take the picture's lower edge (v1) and the last two its upper edge
        // (v0): bottom-left, bottom-right, top-right, top-left.
        const GfxVertex p1{pt1[0], pt1[1], 1.0f, c[0], u0, v1};
        const GfxVertex p2{pt2[0], pt2[1], 1.0f, c[1], u1, v1};
        const GfxVertex p3{pt3[0], pt3[1], 1.0f, c[2], u1, v0};
        const GfxVertex p4{pt4[0], pt4[1], 1.0f, c[3], u0, v0};
        // The two triangles run in opposite directions, so both show only while the device culls
        // neither side.
        const GfxVertex v[6] = {p1, p2, p4, p2, p4, p3};
        emit(GfxPrimitive::TriangleList, v, 6);
    }
    setAlpha(savedAlpha);
}

void Graphics::drawImage(Image* image, float x, float y, int anchor, uint32_t colour, float alpha) {
    if (!image) return;
    // The given alpha replaces the current one for this picture.
    const float savedAlpha = alpha_;
    setAlpha(alpha);
    if (alphaByte_ > 0) {
        if (image->isTiled()) {
            // The anchor applies once, to the whole picture. The tiles are then placed from its
            // top-left corner with anchor 0: 0 and 1 on top, 2 and 3 below them.
            applyAnchor(anchor, image->width(), image->height(), x, y);
            Image* t0 = image->tile(0);
            Image* t1 = image->tile(1);
            const float w0 = t0 ? static_cast<float>(t0->width()) : 0.0f;
            const float h0 = t0 ? static_cast<float>(t0->height()) : 0.0f;
            // Bottom tiles sit below the tile above them.
            const float h1 = t1 ? static_cast<float>(t1->height()) : h0;
            // drawImage() replaces the alpha instead of multiplying it, so passing alpha_ on keeps
            // the tiles at the strength of the whole.
            if (t0) drawImage(t0, x, y, 0, colour, alpha_);
            if (t1) drawImage(t1, x + w0, y, 0, colour, alpha_);
            if (Image* t2 = image->tile(2)) drawImage(t2, x, y + h0, 0, colour, alpha_);
            if (Image* t3 = image->tile(3)) drawImage(t3, x + w0, y + h1, 0, colour, alpha_);
        } else if (image->width() > image->trimLeft() + image->trimRight() &&
                   image->height() > image->trimTop() + image->trimBottom()) {
            // Reached only if something is left inside the trimmed borders; a width of 8 with 5
            // and 3 trimmed is skipped.
            drawImageRegion(image, x, y, anchor, colour);
        }
    }
    setAlpha(savedAlpha);
}

// Here the given alpha is multiplied by the current one, so 0.5 at a current 0.5 draws at 0.25;
// drawImage() and drawImageRotated() replace it. The anchor offset is scaled too, so the picture
// grows around the point (x, y).
void Graphics::drawImageScaled(Image* image, float x, float y, int anchor, uint32_t colour, float sx, float sy,
                               float alpha) {
    if (!image) return;
    const GfxMatrix saved = world_;
    translate(x, y);
    scale(sx, sy);
    drawImage(image, 0, 0, anchor, colour, alpha * alpha_);
    // Restoring world_ alone is enough for the batch: its vertices are already transformed, and
    // flush() draws with an identity world.
    world_ = saved;
}

void Graphics::drawImageRotated(Image* image, float x, float y, int anchor, uint32_t colour, float scaleBy, float alpha,
                                float angle) {
    if (!image) return;
    const GfxMatrix saved = world_;
    // Acts on the picture in reverse order: it is scaled, then turned around its anchor point,
    // then moved to (x, y).
    translate(x, y);
    rotate(angle);
    scale(scaleBy, scaleBy);
    drawImage(image, 0, 0, anchor, colour, alpha);
    world_ = saved;
}

void Graphics::drawImageRegion(Image* image, float x, float y, int anchor, uint32_t colour) {
    if (!image || alphaByte_ == 0) return;
    if (!beginDraw()) return;
    bindTexture(image->texture());
    // Only the RGB part of `colour` counts; its alpha byte is replaced by the current alpha.
    const uint32_t c = static_cast<uint32_t>(alphaByte_) << 24 | (colour & 0xFFFFFFu);
    const uint32_t colours[4] = {c, c, c, c};
    // The anchor uses the untrimmed size, so trimming does not move the picture. At width 100 with
    // 10 trimmed left and 20 right, centring shifts by 50 and the quad starts at x - 40, 70 wide.
    applyAnchor(anchor, image->width(), image->height(), x, y);
    const int w = image->width() - image->trimLeft() - image->trimRight();
    const int h = image->height() - image->trimTop() - image->trimBottom();
    emitQuad(x + static_cast<float>(image->trimLeft()), y + static_cast<float>(image->trimTop()), static_cast<float>(w),
             static_cast<float>(h), colours, image->u0(), image->v0(), image->u1(), image->v1(), 1.0f);
}

void Graphics::drawText(const String& text, float x, float y, int anchor) {
    DeviceState& s = state();
    if (!s.labelFactory) return;
    GraphicsTextLabel* label = nullptr;
    // A label that already holds this exact text is drawn as it is, which avoids setting the text
    // again.
    for (auto& candidate : s.labels)
        if (candidate && candidate->text() == text) {
            label = candidate.get();
            break;
        }
    if (!label) {
        auto& slot = s.labels[static_cast<size_t>(s.nextLabel)];
        // Slots are replaced in turn, however recently they were drawn. An existing label is kept
        // and only given the new text.
        s.nextLabel = (s.nextLabel + 1) % kTextLabels;
        if (!slot) slot = s.labelFactory();
        if (!slot) return;
        slot->setText(text);
        label = slot.get();
    }
    // The measured size is cut to whole units before anchoring.
    applyAnchor(anchor, static_cast<int>(label->measuredWidth()), static_cast<int>(label->measuredHeight()), x, y);
    label->draw(*this, x, y);
}

void Graphics::drawText(int value, float x, float y, int anchor) {
    char text[32];
    std::snprintf(text, sizeof text, "%i", value);
    drawText(String(text), x, y, anchor);
}

void Graphics::drawText(float value, float x, float y, int anchor) {
    char text[64];
    // Prints six decimals, so 1.5 shows as 1.500000. The largest float needs 39 digits before the
    // point, which still fits the buffer.
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    drawText(String(text), x, y, anchor);
}

// Brings an angle into 0 to 360, both ends included: -90 becomes 270 and 450 becomes 90. Infinite
// and NaN angles become 0, which keeps the loop in arcPoints() finite.
static float normaliseDegrees(float a) {
    if (!std::isfinite(a)) return 0.0f;
    if (a < 0.0f) a = std::fmod(a, 360.0f) + 360.0f;  // -360 becomes 360
    if (a > 360.0f) a = std::fmod(a, 360.0f);
    return a;
}

// Approximates an elliptical arc inside the given box by straight pieces, as an outline or as a
// filled slice.
void Graphics::arcPoints(float x, float y, int w, int h, float startDegrees, float endDegrees, bool filled,
                         uint32_t colour, float alpha) {
    const float savedAlpha = alpha_;
    setAlpha(alpha);
    if (beginDraw()) {
        bindTexture(nullptr);
        const uint32_t c = static_cast<uint32_t>(alphaByte_) << 24 | (colour & 0xFFFFFFu);
        float start = normaliseDegrees(startDegrees);
        // The end is moved past the start where needed, so 270 to 90 runs to 450 and passes
        // through 0.
        float end = normaliseDegrees(endDegrees);
        while (end <= start) end += 360.0f;  // equal angles: a full turn
        const float fw = static_cast<float>(w), fh = static_cast<float>(h);
        // Larger arcs get more pieces, between 20 and 60 a turn: a 100 x 100 box gives 10 and is
        // raised to 20, 400 x 400 gives 40, and 1000 x 1000 gives 100 and is cut to 60.
        const int perTurn = std::clamp(static_cast<int>(std::sqrt((fw * fw + fh * fh) / 2.0f) / 10.0f), 20, 60);
        const float step = 2.0f * kPi / static_cast<float>(perTurn);
        const float a0 = start * kPi / 180.0f, a1 = end * kPi / 180.0f;
        // The small subtraction keeps rounding errors from adding a tiny extra piece: a quarter
        // turn at 20 a turn is 5 pieces, even if the division gives slightly more than 5.
        const int segments = std::max(1, static_cast<int>(std::ceil((a1 - a0) / step - 1e-4f)));
        const float cx = x + fw / 2.0f, cy = y + fh / 2.0f, rx = fw / 2.0f, ry = fh / 2.0f;
        // The sine is subtracted because y grows downwards here: 0 degrees is on the right and 90
        // at the top, so angles run anticlockwise.
        float px = cx + rx * std::cos(a0), py = cy - ry * std::sin(a0);
        for (int i = 1; i <= segments; ++i) {
            // The last point uses the end angle itself, so the arc ends exactly there even when
            // the last piece is shorter.
            const float a = i == segments ? a1 : a0 + step * static_cast<float>(i);
            const float nx = cx + rx * std::cos(a), ny = cy - ry * std::sin(a);
            if (filled) {
                // Each piece is a triangle from the centre, so a partial arc fills a pie slice.
                // The outline draws only the curve, without lines to the centre.
                const GfxVertex v[3] = {{cx, cy, 1.0f, c, 0, 0}, {px, py, 1.0f, c, 0, 0}, {nx, ny, 1.0f, c, 0, 0}};
                emit(GfxPrimitive::TriangleList, v, 3);
            } else {
                const GfxVertex v[2] = {{px, py, 0.9995f, c, 0, 0}, {nx, ny, 0.9995f, c, 0, 0}};
                emit(GfxPrimitive::LineList, v, 2);
            }
            px = nx;
            py = ny;
        }
    }
    setAlpha(savedAlpha);
}

void Graphics::drawArc(float x, float y, int w, int h, float startDegrees, float endDegrees, uint32_t colour,
                       float alpha) {
    arcPoints(x, y, w, h, startDegrees, endDegrees, false, colour, alpha);
}

void Graphics::fillArc(float x, float y, int w, int h, float startDegrees, float endDegrees, uint32_t colour,
                       float alpha) {
    arcPoints(x, y, w, h, startDegrees, endDegrees, true, colour, alpha);
}

void Graphics::clearRect(float x, float y, int w, int h) {
    if (!beginDraw()) return;
    // Earlier shapes must be drawn before the clear, or they would reappear over it. beginDraw()
    // has already bound this target, which the device's clear acts on.
    flush();
    // The rectangle's corners in target pixels (y down).
    GfxVertex a{0, 0, 0, 0, 0, 0}, b{0, 0, 0, 0, 0, 0};
    transformInto(a, x, y);
    transformInto(b, x + static_cast<float>(w), y + static_cast<float>(h));
    const float H = static_cast<float>(targetHeight_);
    // Takes back the half-pixel shift of transformInto() and turns y downwards again: at height
    // 480, a.y = 460.5 gives 480 - 460 = 20.
    const float ax = a.x + 0.5f, ay = H - (a.y - 0.5f), bx = b.x + 0.5f, by = H - (b.y - 0.5f);
    // A mirroring transform can swap the corners, so they are sorted. Only two opposite corners
    // are used, which describes the area as long as the transform moves, scales or mirrors.
    GfxRect r{static_cast<int>(std::lround(std::min(ax, bx))), static_cast<int>(std::lround(std::min(ay, by))),
              static_cast<int>(std::lround(std::max(ax, bx))), static_cast<int>(std::lround(std::max(ay, by)))};
    // An area that rounds to no pixels is left out before it reaches the device.
    if (r.x2 <= r.x1 || r.y2 <= r.y1) return;
    // Writes transparent black directly, without blending, so the current colour and alpha play no
    // part; the stencil is not cleared.
    state().device->clear(&r, 1, GfxClearTarget | GfxClearDepth, 0x00000000u, 1.0f, 0);
}
