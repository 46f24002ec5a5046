// A screen of 2000 image components whose pictures are cells of one atlas
// page, updated and painted every frame on the OpenGL device's off-screen
// back buffer. Prints frames per second, the CPU time per frame of the
// engine's update and of its paint and the page faults of the paint (fresh
// memory touched), for a still screen and for one whose components all move
// every frame (every polygon recomputed). Where the OpenGL device draws on a
// render thread, that thread's CPU time per frame (the driver's work inside
// its draw calls) is printed too.
//
// Usage: bench_scene [images = 2000] [frames = 300] [frame.png]
// Run headless with SDL_VIDEODRIVER=offscreen. With a file name, the last
// frame is written there as a PNG.

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "BenchArgs.h"
#include "BenchMain.h"
#include "SceneFrame.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/PngEncoder.h"
#include "platform/gfx/GfxThreadedDevice.h"
#include "vesk/SceneContent.h"
#include "vesk/VeskComponent.h"
#include "vesk/VeskEngine.h"
#include "vesk/VeskScreen.h"

namespace {

constexpr int kPage = 256, kCell = 64, kCellsPerRow = kPage / kCell;

// The atlas page: 16 cells of distinct colours, each with a dark frame.
std::vector<uint8_t> atlasPagePng() {
    std::vector<uint32_t> pixels(size_t(kPage) * kPage);
    for (int y = 0; y < kPage; ++y)
        for (int x = 0; x < kPage; ++x) {
            const int cell = (y / kCell) * kCellsPerRow + x / kCell;
            const int cx = x % kCell, cy = y % kCell;
            const bool frame = cx < 3 || cy < 3 || cx >= kCell - 3 || cy >= kCell - 3;
            const uint32_t colour = 0xFF000000u | (uint32_t(80 + cell * 11) << 16) | (uint32_t(255 - cell * 13) << 8) |
                                    uint32_t((cell * 53) & 0xFF);
            pixels[size_t(y) * kPage + size_t(x)] = frame ? 0xFF202020u : colour;
        }
    return encodePng(pixels.data(), kPage, kPage);
}

using BenchContent = MemorySceneContent;

struct Result {
    double fps, updateMs, paintMs, paintFaults;
    double renderMs;  // the render thread's CPU per frame; negative without one
};

Result run(VeskEngine& engine, Graphics& graphics, const std::vector<VeskComponent*>& images, int frames, bool moving,
           const char* capture) {
    const int warmup = 20;
    double updateSeconds = 0, paintSeconds = 0, renderStart = -1;
    long paintFaults = 0;
    uint64_t start = 0;
    for (int f = 0; f < frames + warmup; ++f) {
        if (f == warmup) {
            start = SDL_GetPerformanceCounter();
            updateSeconds = paintSeconds = 0;
            paintFaults = 0;
            finishGfxDevice(Graphics::device());
            renderStart = gfxRenderThreadCpuSeconds(Graphics::device());
        }
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        double t0 = cpuSeconds();
        if (moving) {
            const float dx = (f & 1) ? 1.0f : -1.0f;
            for (VeskComponent* c : images) c->setPosition(c->x() + dx, c->y());
        }
        engine.update(1.0f / 60.0f);
        double t1 = cpuSeconds();
        updateSeconds += t1 - t0;
        paintSceneFrame(graphics, engine, true, paintSeconds, &paintFaults);
        if (capture && f == frames + warmup - 1) captureBackBuffer(capture);
        graphics.present();
    }
    finishGfxDevice(Graphics::device());
    const double seconds = double(SDL_GetPerformanceCounter() - start) / double(SDL_GetPerformanceFrequency());
    const double renderEnd = gfxRenderThreadCpuSeconds(Graphics::device());
    const double renderMs = renderStart >= 0 && renderEnd >= 0 ? (renderEnd - renderStart) / frames * 1000.0 : -1;
    return {frames / seconds, updateSeconds / frames * 1000.0, paintSeconds / frames * 1000.0,
            double(paintFaults) / frames, renderMs};
}

// The screen of `count` atlas images, placed at random with a fixed seed.
std::string sceneXml(int count) {
    std::string xml = "<VESK><SCREEN id=\"bench\">";
    std::srand(1);
    for (int i = 0; i < count; ++i) {
        char element[200];
        std::snprintf(element, sizeof element,
                      "<IMAGE id=\"i%d\" src=\"cell%d.png\" x=\"%d\" y=\"%d\" scale=\"%.2f\" alpha=\"%.2f\"/>", i,
                      i % 16, std::rand() % 1280, std::rand() % 960, 0.5 + (std::rand() % 50) / 100.0,
                      0.6 + (std::rand() % 40) / 100.0);
        xml += element;
    }
    return xml + "</SCREEN></VESK>";
}

void registerAtlasCells() {
    const auto page = atlasPagePng();
    Image* pageImage = Image::fromBytes("page.png", page.data(), page.size(), true);
    for (int i = 0; i < kCellsPerRow * kCellsPerRow; ++i) {
        AtlasEntry entry;
        entry.atlas = pageImage;
        entry.name = String("cell" + std::to_string(i) + ".png");
        entry.storedWidth = entry.storedHeight = kCell;
        entry.u0 = float((i % kCellsPerRow) * kCell) / kPage;
        entry.v0 = float((i / kCellsPerRow) * kCell) / kPage;
        entry.u1 = entry.u0 + float(kCell) / kPage;
        entry.v1 = entry.v0 + float(kCell) / kPage;
        Image::fromAtlasEntry(entry);
    }
}

// Loads a scene of `count` images and runs it still and moving; with
// perComponent the figures are printed per component (how cost grows).
void benchScene(Graphics& graphics, int count, int frames, const char* capture, bool perComponent) {
    BenchContent content;
    content.files.emplace_back("initStart/veskinit.xml",
                               "<INIT initial=\"bench\"><S id=\"bench\"><LOADPATH dir=\"levels/bench/\"/></S></INIT>");
    content.files.emplace_back("levels/bench/screen.xml", sceneXml(count));
    VeskEngineOptions options;
    options.content = &content;
    options.setWindowTitle = [](const char*) {};
    options.copyToClipboard = [](const char*) {};
    const double loadStart = cpuSeconds();
    VeskEngine engine(options);
    const double loadMs = (cpuSeconds() - loadStart) * 1000.0;
    // No per-frame script: the bench measures the engine itself.
    engine.runScript("function update(dt) end");
    std::vector<VeskComponent*> images;
    for (VeskObject* o : engine.objectsOfType(VeskTypeImage)) images.push_back(static_cast<VeskComponent*>(o));
    if (!perComponent) std::printf("scene: %zu images from one atlas page, load %.1f ms\n", images.size(), loadMs);
    for (bool moving : {false, true}) {
        const Result r = run(engine, graphics, images, frames, moving, moving ? capture : nullptr);
        if (perComponent) {
            const double n = images.empty() ? 1.0 : double(images.size());
            std::printf(
                "%6zu images %s: update %.1f ns, paint %.1f ns CPU per component per frame"
                " (paint %.1f page faults per frame)\n",
                images.size(), moving ? "moving" : "still ", r.updateMs * 1e6 / n, r.paintMs * 1e6 / n, r.paintFaults);
        } else {
            char render[64] = "";
            if (r.renderMs >= 0) std::snprintf(render, sizeof render, ", render thread %.3f ms CPU/frame", r.renderMs);
            std::printf(
                "%s: %.1f frames/s, update %.3f ms CPU/frame, paint %.3f ms CPU/frame%s, %.1f page faults/frame\n",
                moving ? "moving" : "still ", r.fps, r.updateMs, r.paintMs, render, r.paintFaults);
        }
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // --scaling: the cost per component at 200, 2000 and 20000 components.
    const bool scaling = argc > 1 && std::strcmp(argv[1], "--scaling") == 0;
    int count = 2000, frames = 300;
    if (scaling ? argc > 2
                : (argc > 4 || (argc > 1 && !readBenchNumber(argv[1], 1, 1000000, count)) ||
                   (argc > 2 && !readBenchNumber(argv[2], 1, 100000, frames))))
        return benchUsage(argv[0], "[components 1..1000000] [frames 1..100000] [capture.png] | --scaling");
    const char* capture = !scaling && argc > 3 ? argv[3] : nullptr;
    return runInOpenGLWindow([&](Graphics& graphics) {
        registerAtlasCells();
        if (!scaling) {
            benchScene(graphics, count, frames, capture, false);
            return;
        }
        for (int n : {200, 2000, 20000}) benchScene(graphics, n, n >= 20000 ? 30 : 100, nullptr, true);
    });
}
