// Sprite throughput: N moving S x S sprites per frame through
// Graphics::drawImage, batched to the OpenGL device's off-screen 1280 x 960
// back buffer and presented. Prints "sprites SxS: N sprites/s".
//
// Usage: bench_sprites [sprites per frame = 20000] [frames = 100]
// Run headless with SDL_VIDEODRIVER=offscreen. Sprites are sampled with
// linear filtering (the engine's texture state) at fractional positions.

#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "platform/Display.h"
#include "platform/gfx/GfxOpenGLDevice.h"

#include <SDL2/SDL.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

std::vector<uint8_t> encodePng(int size) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(size), png_uint_32(size), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(size) * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const uint32_t c = (uint32_t(y * size + x) * 2654435761u) >> 8;
            row[size_t(x) * 4 + 0] = uint8_t(c >> 16);
            row[size_t(x) * 4 + 1] = uint8_t(c >> 8);
            row[size_t(x) * 4 + 2] = uint8_t(c);
            row[size_t(x) * 4 + 3] = 255;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

struct Sprite {
    float x, y, dx, dy;
};

double run(Graphics& graphics, int count, int size, int frames) {
    const auto png = encodePng(size);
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
    const int warmup = 30;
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
    const double seconds = double(SDL_GetPerformanceCounter() - start) / double(SDL_GetPerformanceFrequency());
    return double(count) * frames / seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int frames = argc > 2 ? std::atoi(argv[2]) : 100;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    prepareGLWindowAttributes();
    SDL_Window* window = SDL_CreateWindow("Tarrowind", 0, 0, 1280, 960, SDL_WINDOW_OPENGL);
    if (!window) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    setPlatformNativeWindow(window);
    setGfxDeviceFactory([] { return createOpenGLDevice(); });
    int status = 0;
    {
        Graphics graphics;
        if (!graphics.isReady()) {
            std::fprintf(stderr, "no OpenGL device\n");
            status = 1;
        } else {
            for (int size : {4, 32}) {
                const double rate = run(graphics, count, size, frames);
                std::printf("sprites %dx%d: %.0f sprites/s\n", size, size, rate);
                std::fflush(stdout);
            }
        }
    }
    setPlatformNativeWindow(nullptr);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
}
