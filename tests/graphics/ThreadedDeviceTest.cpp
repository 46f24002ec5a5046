#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Display.h"
#include "platform/gfx/GfxRecordingDevice.h"
#include "platform/gfx/GfxThreadedDevice.h"

namespace {

// A recording device that also notes which thread made each call that the
// render thread should play, and the order of draws and releases.
class ThreadNotingDevice : public GfxRecordingDevice {
public:
    std::vector<std::thread::id> playThreads;
    std::vector<std::string> events;

    GfxResult create(const GfxPresentParams& params) override {
        note("create");
        return GfxRecordingDevice::create(params);
    }
    bool beginScene() override {
        note("begin");
        return GfxRecordingDevice::beginScene();
    }
    void present() override {
        note("present");
        GfxRecordingDevice::present();
    }
    void drawPrimitive(GfxPrimitive type, int first, int count) override {
        note("draw");
        GfxRecordingDevice::drawPrimitive(type, first, count);
    }
    void releaseTexture(GfxTexture* texture) override {
        note("release");
        GfxRecordingDevice::releaseTexture(texture);
    }
    bool readPixels(int x, int y, int w, int h, uint32_t* out) override {
        note("read");
        return GfxRecordingDevice::readPixels(x, y, w, h, out);
    }

private:
    void note(const char* what) {
        playThreads.push_back(std::this_thread::get_id());
        events.emplace_back(what);
    }
};

// Six vertices whose every field tells them apart.
void writeQuad(GfxVertex* v, float base) {
    for (int i = 0; i < 6; ++i) v[i] = {base + float(i), base * 2 + float(i), 1.0f, 0xFF000000u | uint32_t(base), 0, 0};
}

struct ThreadedDeviceTest : ::testing::Test {
    ThreadNotingDevice* inner = new ThreadNotingDevice();
    GfxThreadedDevice device{std::unique_ptr<GfxDevice>(inner)};

    void SetUp() override {
        ASSERT_EQ(device.create(GfxPresentParams{}), GfxResult::Ok);
        ASSERT_TRUE(device.createVertexBuffer(64));
    }
};

}  // namespace

// A frame recorded on the drawing thread reaches the inner device on the
// render thread, call for call: each draw with the vertices written for it
// (two batches written to the same place in the buffer), the texture and
// transform of its moment, clears with their rectangles, and a release only
// after the draw that used the texture.
TEST_F(ThreadedDeviceTest, PlaysTheRecordedFrameInOrderOnTheRenderThread) {
    GfxTexture* texture = device.createTexture(4, 4, GfxFormat::ARGB8, GfxTextureKind::Managed);
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(device.beginScene());
    const GfxRect rects[2] = {{0, 0, 10, 10}, {20, 20, 30, 40}};
    device.clear(rects, 2, GfxClearTarget, 0xFF102030u, 1.0f, 0);
    device.setRenderState(GfxState::DestBlend, GfxBlendOne);
    device.setTexture(texture);
    device.setTransform(GfxTransformKind::World, GfxMatrix::translation(5, 6, 0));
    writeQuad(device.lockVertices(0, 6, GfxLock::Discard), 100);
    device.unlockVertices();
    device.drawPrimitive(GfxPrimitive::TriangleList, 0, 2);
    device.setTexture(nullptr);
    device.setTransform(GfxTransformKind::World, GfxMatrix::identity());
    writeQuad(device.lockVertices(0, 6, GfxLock::NoOverwrite), 200);
    device.unlockVertices();
    device.drawPrimitive(GfxPrimitive::TriangleList, 0, 2);
    device.releaseTexture(texture);
    device.endScene();
    device.present();
    // The shadow state answers at once, before anything is played.
    EXPECT_EQ(device.renderState(GfxState::DestBlend), uint32_t(GfxBlendOne));
    EXPECT_TRUE(device.transform(GfxTransformKind::World) == GfxMatrix::identity());
    device.finish();

    const auto& draws = inner->drawCalls();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].texture, texture);
    EXPECT_EQ(draws[1].texture, nullptr);
    EXPECT_TRUE(draws[0].world == GfxMatrix::translation(5, 6, 0));
    EXPECT_EQ(draws[0].destBlend, uint32_t(GfxBlendOne));
    for (int d = 0; d < 2; ++d) {
        ASSERT_EQ(draws[d].vertices.size(), 6u);
        const float base = d == 0 ? 100.0f : 200.0f;
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(draws[d].vertices[i].x, base + float(i)) << "draw " << d;
            EXPECT_EQ(draws[d].vertices[i].colour, 0xFF000000u | uint32_t(base)) << "draw " << d;
        }
    }
    ASSERT_EQ(inner->vertexLocks().size(), 2u);
    EXPECT_EQ(inner->vertexLocks()[1].mode, GfxLock::NoOverwrite);
    ASSERT_EQ(inner->clears().size(), 1u);
    ASSERT_EQ(inner->clears()[0].rects.size(), 2u);
    EXPECT_EQ(inner->clears()[0].rects[1].y2, 40);
    EXPECT_EQ(inner->clears()[0].colour, 0xFF102030u);
    EXPECT_EQ(inner->presentCount(), 1);
    EXPECT_EQ(inner->liveTextures(), 0);

    const std::vector<std::string> expected = {"create", "begin", "draw", "draw", "release", "present"};
    EXPECT_EQ(inner->events, expected);
    for (std::thread::id id : inner->playThreads) {
        EXPECT_EQ(id, device.renderThreadId());
        EXPECT_NE(id, std::this_thread::get_id());
    }
    // The benchmarks read the render thread's CPU time; a device without
    // one has none.
    EXPECT_GE(gfxRenderThreadCpuSeconds(&device), 0.0);
    EXPECT_LT(gfxRenderThreadCpuSeconds(inner), 0.0);
}

// Questions only the inner device can answer come after what was recorded
// before them: a read-back sees the clear just recorded, a render target is
// asked of the inner device the first time and recorded afterwards, and a
// lock of that target on the drawing thread sees what was drawn into it.
TEST_F(ThreadedDeviceTest, AnswersFollowEverythingRecordedBeforeThem) {
    ASSERT_TRUE(device.beginScene());
    device.clear(nullptr, 0, GfxClearTarget, 0xFF445566u, 1.0f, 0);
    uint32_t pixel = 0;
    ASSERT_TRUE(device.readPixels(3, 3, 1, 1, &pixel));
    EXPECT_EQ(pixel, 0xFF445566u);

    GfxTexture* target = device.createTexture(8, 8, GfxFormat::ARGB8, GfxTextureKind::RenderTarget);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(device.setRenderTarget(target->surface()));
    EXPECT_EQ(device.renderTarget(), target->surface());
    device.clear(nullptr, 0, GfxClearTarget, 0xFF00FF00u, 1.0f, 0);
    ASSERT_TRUE(device.setRenderTarget(device.backBuffer()));
    ASSERT_TRUE(device.setRenderTarget(target->surface()));
    GfxLockedRect rect;
    ASSERT_TRUE(device.lockTexture(target, rect, true));
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(rect.bits)[9], 0xFF00FF00u);
    device.unlockTexture(target);

    // Releasing the current target puts the back buffer back, as the inner
    // device does.
    device.releaseTexture(target);
    EXPECT_EQ(device.renderTarget(), device.backBuffer());
    device.finish();
    EXPECT_EQ(inner->renderTarget(), inner->backBuffer());
    EXPECT_FALSE(device.setRenderTarget(nullptr));
    // Out of the buffer: no pointer, nothing recorded, recording goes on.
    EXPECT_EQ(device.lockVertices(60, 10, GfxLock::Discard), nullptr);
    EXPECT_EQ(device.lockVertices(-1, 2, GfxLock::Discard), nullptr);
    device.setRenderState(GfxState::ZEnable, 1);
    device.finish();
    EXPECT_TRUE(inner->vertexLocks().empty());
}

namespace {

// Its present waits until the test opens the gate.
class GatedDevice : public GfxRecordingDevice {
public:
    void present() override {
        std::unique_lock<std::mutex> lock(mutex);
        ++presentsStarted;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
        GfxRecordingDevice::present();
    }
    void openGate() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
    void waitForPresents(int n) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return presentsStarted >= n; });
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int presentsStarted = 0;
};

}  // namespace

// The drawing code runs at most one frame ahead: while the render thread is
// still presenting frame 1, frame 2's present does not return.
TEST(ThreadedDevice, APresentWaitsForTheFrameBeforeIt) {
    auto* inner = new GatedDevice();
    GfxThreadedDevice device{std::unique_ptr<GfxDevice>(inner)};
    std::atomic<int> presentsReturned{0};
    std::thread drawing([&] {
        ASSERT_EQ(device.create(GfxPresentParams{}), GfxResult::Ok);
        for (int frame = 0; frame < 2; ++frame) {
            ASSERT_TRUE(device.beginScene());
            device.endScene();
            device.present();
            ++presentsReturned;
        }
    });
    inner->waitForPresents(1);
    // Frame 1 hangs in the inner present: the first present returned, the
    // second one must not.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(presentsReturned.load(), 1);
    inner->openGate();
    drawing.join();
    EXPECT_EQ(presentsReturned.load(), 2);
    device.finish();
    EXPECT_EQ(inner->presentCount(), 2);
}

// Loading threads create, fill and drop textures while the drawing thread
// records and presents frames that draw with its own texture. (Under the
// race detector this checks the locking between the three threads.)
TEST_F(ThreadedDeviceTest, TexturesFromOtherThreadsWhileFramesPlay) {
    GfxTexture* own = device.createTexture(2, 2, GfxFormat::ARGB8, GfxTextureKind::Dynamic);
    ASSERT_NE(own, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> made{0};
    std::vector<std::thread> loaders;
    for (int l = 0; l < 2; ++l)
        loaders.emplace_back([&] {
            std::vector<GfxTexture*> kept;
            while (!stop.load()) {
                GfxTexture* t = device.createTexture(4, 4, GfxFormat::ARGB8, GfxTextureKind::Managed);
                if (!t) continue;
                device.adoptTexturePixels(t, std::vector<uint32_t>(16, 0xFF808080u));
                GfxLockedRect rect;
                if (device.lockTexture(t, rect, false)) {
                    reinterpret_cast<uint32_t*>(rect.bits)[0] = 0xFFFFFFFFu;
                    device.unlockTexture(t);
                }
                if (kept.size() < 4)
                    kept.push_back(t);
                else
                    device.releaseTexture(t);
                ++made;
            }
            for (GfxTexture* t : kept) device.releaseTexture(t);
        });
    for (int frame = 0; frame < 200 || made.load() < 50; ++frame) {
        ASSERT_TRUE(device.beginScene());
        GfxLockedRect rect;
        ASSERT_TRUE(device.lockTexture(own, rect, false));
        reinterpret_cast<uint32_t*>(rect.bits)[0] = 0xFF000000u | uint32_t(frame);
        device.unlockTexture(own);
        device.setTexture(own);
        writeQuad(device.lockVertices(0, 6, GfxLock::Discard), float(frame));
        device.unlockVertices();
        device.drawPrimitive(GfxPrimitive::TriangleList, 0, 2);
        device.endScene();
        device.present();
    }
    stop = true;
    for (std::thread& t : loaders) t.join();
    device.releaseTexture(own);
    device.finish();
    EXPECT_GE(made.load(), 50);
    EXPECT_EQ(inner->liveTextures(), 0);
    EXPECT_GE(inner->drawCalls().size(), 200u);
    EXPECT_EQ(inner->drawCalls().back().texture, own);
}

// Work for the context's thread (moving it to a new window) runs on the
// render thread while such a device lives, and on the caller's own thread
// otherwise.
TEST(ThreadedDevice, GraphicsThreadWorkRunsWhereTheContextIs) {
    std::thread::id ranOn;
    auto noteThread = [](void* p) { *static_cast<std::thread::id*>(p) = std::this_thread::get_id(); };
    {
        GfxThreadedDevice device{std::make_unique<GfxRecordingDevice>()};
        runOnGraphicsThread(noteThread, &ranOn);
        EXPECT_EQ(ranOn, device.renderThreadId());
    }
    runOnGraphicsThread(noteThread, &ranOn);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}
