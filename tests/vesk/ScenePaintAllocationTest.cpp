// The paint path allocates nothing per frame once a scene is steady: a
// counting operator new (this binary's own) watches whole frames of a scene
// of atlas pictures, scaled, rotated and translucent, with shapes between
// them, painted through the OpenGL device on an offscreen window, still and
// with every component moving. Allocations of the C libraries under us (the
// GL driver, SDL) are theirs and not counted.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "OpenGLTestWindow.h"
#include "SceneFixture.h"
#include "graphics/Image.h"
#include "graphics/PngEncoder.h"
#include "vesk/VeskComponent.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* countedAllocation(std::size_t size, std::size_t alignment = 0) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0) size = 1;
    void* p = nullptr;
    if (alignment > alignof(std::max_align_t)) {
        const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
        p = std::aligned_alloc(alignment, rounded);
    } else {
        p = std::malloc(size);
    }
    return p;
}

// Out of line, so that the compiler does not pair a delete it inlines with
// the new it sees and warn that free() does not match it.
__attribute__((noinline)) void release(void* p) noexcept { std::free(p); }

}  // namespace

void* operator new(std::size_t size) {
    if (void* p = countedAllocation(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = countedAllocation(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t a) {
    if (void* p = countedAllocation(size, static_cast<std::size_t>(a))) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t a) {
    if (void* p = countedAllocation(size, static_cast<std::size_t>(a))) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedAllocation(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }

namespace {

constexpr int kPage = 128, kCell = 32, kCellsPerRow = kPage / kCell;

// One atlas page of 16 opaque cells, each a picture of its own name.
void registerAtlasCells() {
    std::vector<uint32_t> pixels(size_t(kPage) * kPage);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    const auto png = encodePng(pixels.data(), kPage, kPage);
    Image* page = Image::fromBytes("page.png", png.data(), png.size(), true);
    ASSERT_NE(page, nullptr);
    for (int i = 0; i < kCellsPerRow * kCellsPerRow; ++i) {
        AtlasEntry entry;
        entry.atlas = page;
        entry.name = String("cell" + std::to_string(i) + ".png");
        entry.storedWidth = entry.storedHeight = kCell;
        entry.u0 = float((i % kCellsPerRow) * kCell) / kPage;
        entry.v0 = float((i / kCellsPerRow) * kCell) / kPage;
        entry.u1 = entry.u0 + float(kCell) / kPage;
        entry.v1 = entry.v0 + float(kCell) / kPage;
        Image::fromAtlasEntry(entry);
    }
}

// 600 pictures (whole size, scaled, rotated, translucent) with rectangles
// and ellipses between them.
std::string sceneBody() {
    std::string body;
    for (int i = 0; i < 600; ++i) {
        char element[240];
        const int x = (i * 211) % 1280, y = (i * 97) % 960;
        if (i % 50 == 7) {
            std::snprintf(element, sizeof element,
                          "<RECT id=\"r%d\" handle=\"TL\" x=\"%d\" y=\"%d\" width=\"40\" height=\"30\" "
                          "colour0=\"0xFF0000\" colour1=\"0x0000FF\"/>",
                          i, x, y);
        } else if (i % 50 == 9) {
            std::snprintf(element, sizeof element,
                          "<ELLIPSE id=\"e%d\" handle=\"TL\" x=\"%d\" y=\"%d\" width=\"50\" height=\"30\" "
                          "colour0=\"0xFFFFFF\" colour1=\"0x00FF00\"/>",
                          i, x, y);
        } else {
            std::snprintf(element, sizeof element,
                          "<IMAGE id=\"i%d\" src=\"cell%d.png\" x=\"%d\" y=\"%d\" scale=\"%s\" alpha=\"%s\" "
                          "rotation=\"%d\"/>",
                          i, i % 16, x, y, i % 3 == 0 ? "1" : "0.75", i % 4 == 0 ? "0.5" : "1", i % 5 == 0 ? 30 : 0);
        }
        body += element;
    }
    return body;
}

class ScenePaintAllocations : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.open());
        registerAtlasCells();
        content.addMainScreen(sceneBody());
        engine = makeTestEngine(content);
    }
    void TearDown() override {
        engine.reset();
        gl.close();
    }

    // One whole frame as the game draws it; `move` shifts every component
    // first, so every polygon is recomputed in the paint.
    void frame(bool move, int index) {
        if (move) {
            const float dx = (index & 1) ? 1.0f : -1.0f;
            for (VeskComponent* c : components) c->setPosition(c->x() + dx, c->y());
        }
        Graphics& g = *gl.graphics;
        ASSERT_TRUE(g.beginScene());
        g.clear(nullptr, 0, GfxClearTarget | GfxClearDepth, 0xFF000000u, 1.0f);
        engine->paint(g, true);
        g.endScene();
        g.present();
    }

    OpenGLTestWindow gl;
    MemoryContent content;
    std::unique_ptr<VeskEngine> engine;
    std::vector<VeskComponent*> components;
};

}  // namespace

TEST_F(ScenePaintAllocations, SteadyFramesAllocateNothing) {
    for (VeskType type : {VeskTypeImage, VeskTypeRegion})
        for (VeskObject* o : engine->objectsOfType(type)) components.push_back(static_cast<VeskComponent*>(o));
    ASSERT_GT(components.size(), 500u);
    for (bool move : {false, true}) {
        // The first frames size the batch, the sprite buffers and the
        // driver's shaders.
        for (int i = 0; i < 5; ++i) frame(move, i);
        allocations = 0;
        counting = true;
        for (int i = 0; i < 20; ++i) frame(move, i);
        counting = false;
        EXPECT_EQ(allocations.load(), 0) << (move ? "moving" : "still") << " scene, over 20 frames";
    }
    // The counter itself works: an allocation while counting is seen.
    allocations = 0;
    counting = true;
    std::string* text = new std::string(100, 'x');
    counting = false;
    delete text;
    EXPECT_GE(allocations.load(), 1);
}
