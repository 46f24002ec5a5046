// Sprite throughput: N moving S x S sprites per frame through
// Graphics::drawImage, batched to the OpenGL device's off-screen 1280 x 960
// back buffer and presented. Prints "sprites SxS: N sprites/s" and the
// share of sprites drawn front to back and left out as hidden.
//
// Usage: bench_sprites [--triangles] [--in-order] [--draw-hidden]
//                      [sprites per frame = 20000] [frames = 100] [size]
// Both sizes, 4 and 32, unless one is given. --triangles draws every
// picture as two triangles (square pictures normally go out as point
// sprites) to compare the two paths; --in-order draws opaque sprites in
// their own order instead of front to back under a depth test;
// --draw-hidden draws the sprites that later opaque ones cover completely
// instead of leaving them out.
// Run headless with SDL_VIDEODRIVER=offscreen. Sprites are sampled with
// linear filtering (the engine's texture state) at fractional positions.
// The clock stops only when the last frame is finished, not when it has
// been handed to the driver.

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "BenchArgs.h"
#include "BenchMemory.h"
#include "BenchMain.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/PngEncoder.h"
#include "platform/gfx/GfxOpenGLDevice.h"

namespace {

std::vector<uint8_t> makeSpritePng(int size) {
    std::vector<uint32_t> pixels(size_t(size) * size_t(size));
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | ((uint32_t(i) * 2654435761u) >> 8);
    return encodePng(pixels.data(), size, size);
}

constexpr int kWarmupFrames = 30;

struct Sprite {
    float x, y, dx, dy;
};

double run(Graphics& graphics, int count, int size, int frames) {
    const auto png = makeSpritePng(size);
    std::unique_ptr<Image> image(Image::fromBytes(png.data(), png.size()));
    if (!image->texture()) return 0;
    std::vector<Sprite> sprites(static_cast<size_t>(count));
    std::srand(1);
    const float maxX = float(1280 - size), maxY = float(960 - size);
    for (Sprite& s : sprites) {
        s.x = float(std::rand() % int(maxX));
        s.y = float(std::rand() % int(maxY));
        s.dx = float(std::rand() % 400) / 100.0f - 2.0f;
        s.dy = float(std::rand() % 400) / 100.0f - 2.0f;
    }
    const int warmup = kWarmupFrames;
    uint64_t start = 0;
    for (int f = 0; f < frames + warmup; ++f) {
        if (f == warmup) start = SDL_GetPerformanceCounter();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        for (Sprite& s : sprites) {
            s.x += s.dx;
            s.y += s.dy;
            if (s.x < 0 || s.x > maxX) s.dx = -s.dx;
            if (s.y < 0 || s.y > maxY) s.dy = -s.dy;
        }
        GraphicsLock lock(graphicsLock());
        graphics.beginScene();
        graphics.clear(nullptr, 0, GfxClearTarget | GfxClearDepth, 0xFF000000u, 1.0f);
        for (const Sprite& s : sprites) graphics.drawImage(image.get(), s.x, s.y);
        graphics.endScene();
        graphics.present();
    }
    {
        // The rasteriser may still be working on queued frames: reading a
        // pixel back waits for all of them, so the time counts every frame
        // actually drawn.
        GraphicsLock lock(graphicsLock());
        uint32_t pixel = 0;
        graphics.readPixels(0, 0, 1, 1, &pixel);
    }
    const double seconds = double(SDL_GetPerformanceCounter() - start) / double(SDL_GetPerformanceFrequency());
    return double(count) * frames / seconds;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<const char*> args;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--triangles") == 0)
            setOpenGLQuadSprites(false);
        else if (std::strcmp(argv[i], "--in-order") == 0)
            setOpenGLFrontToBack(false);
        else if (std::strcmp(argv[i], "--draw-hidden") == 0)
            setOpenGLHideCoveredSprites(false);
        else
            args.push_back(argv[i]);
    }
    int count = 20000, frames = 100, onlySize = 0;
    const char* usage = "[--triangles] [--in-order] [--draw-hidden] [count 1..1000000] [frames 1..100000] [size 4|32]";
    if (args.size() > 3 || (args.size() > 0 && !readBenchNumber(args[0], 1, 1000000, count)) ||
        (args.size() > 1 && !readBenchNumber(args[1], 1, 100000, frames)) ||
        (args.size() > 2 && (!readBenchNumber(args[2], 4, 32, onlySize) || (onlySize != 4 && onlySize != 32))))
        return benchUsage(argv[0], usage);
    return runInOpenGLWindow([&](Graphics& graphics) {
        for (int size : {4, 32}) {
            if (onlySize > 0 && size != onlySize) continue;
            const uint64_t ordered = openGLSpritesDrawnFrontToBack(), hidden = openGLCoveredSpritesHidden();
            const double rate = run(graphics, count, size, frames);
            const double all = double(count) * (frames + kWarmupFrames);
            std::printf("sprites %dx%d: %.0f sprites/s (%.0f%% front to back, %.0f%% hidden), peak resident %.1f MB\n",
                        size, size, rate, double(openGLSpritesDrawnFrontToBack() - ordered) / all * 100.0,
                        double(openGLCoveredSpritesHidden() - hidden) / all * 100.0,
                        double(peakResidentKilobytes()) / 1024.0);
            std::fflush(stdout);
        }
    });
}
