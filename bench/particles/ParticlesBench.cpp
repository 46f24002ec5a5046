// The whole global particle pool alive: four emitters keep about 100
// particles moving, turning, scaling, fading and tinted, updated and painted
// every frame on the OpenGL device's off-screen back buffer. Prints frames
// per second, the CPU time per frame of the engine's update and paint, and
// particles updated and drawn per second of that CPU time.
//
// Usage: bench_particles [frames = 600] [frame.png]
// Run headless with SDL_VIDEODRIVER=offscreen. With a file name, the last
// frame is written there as a PNG.

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "BenchArgs.h"
#include "BenchMain.h"
#include "SceneFrame.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/PngEncoder.h"
#include "vesk/ObjectPool.h"
#include "vesk/SceneContent.h"
#include "vesk/VeskEngine.h"

namespace {

using BenchContent = MemorySceneContent;

// A soft round spark, 32 x 32.
std::vector<uint8_t> sparkPng() {
    std::vector<uint32_t> pixels(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const float dx = (x - 15.5f) / 16, dy = (y - 15.5f) / 16;
            const float d = 1 - (dx * dx + dy * dy);
            const uint32_t a = d > 0 ? uint32_t(d * 255) : 0;
            pixels[size_t(y) * 32 + size_t(x)] = (a << 24) | 0xFFFFFFu;
        }
    return encodePng(pixels.data(), 32, 32);
}

const char* kLevel = R"(<VESK>
  <BEHAVIOUR id="spark" lifetime="1" image="spark.png">
    <MOTION type="polar" direction.min="0" direction.max="360" speed.min="60" speed.max="240" accelY="120"/>
    <ROTATION type="constant" speed.min="-3" speed.max="3"/>
    <SCALE type="targeted" initial="1.2" target="0.2"/>
    <ALPHA type="targeted" initial="1" target="0" startTime="0.4"/>
    <COLOUR type="interpolated" colour0="0xFF6020" colour1="0xFFE080"/>
  </BEHAVIOUR>
  <SCREEN id="bench">
    <EMITTER id="a" behaviour="spark" x="320" y="240" rate="25"/>
    <EMITTER id="b" behaviour="spark" type="line" x="700" y="240" x1="1000" y1="240" rate="25"/>
    <EMITTER id="c" behaviour="spark" type="ellipse" outlineOnly="true" x="320" y="700" x1="520" y1="800" rate="25"/>
    <EMITTER id="d" behaviour="spark" type="rect" x="800" y="600" x1="1000" y1="800" rate="25"/>
  </SCREEN>
</VESK>)";

}  // namespace

int main(int argc, char** argv) {
    int frames = 600;
    if (argc > 3 || (argc > 1 && !readBenchNumber(argv[1], 1, 1000000, frames)))
        return benchUsage(argv[0], "[frames 1..1000000] [capture.png]");
    const char* capture = argc > 2 ? argv[2] : nullptr;
    return runInOpenGLWindow([&](Graphics& graphics) {
        const auto spark = sparkPng();
        Image::fromBytes("spark.png", spark.data(), spark.size(), true);
        BenchContent content;
        content.files.emplace_back(
            "initStart/veskinit.xml",
            "<INIT initial=\"bench\"><S id=\"bench\"><LOADPATH dir=\"levels/bench/\"/></S></INIT>");
        content.files.emplace_back("levels/bench/screen.xml", kLevel);
        VeskEngineOptions options;
        options.content = &content;
        options.setWindowTitle = [](const char*) {};
        VeskEngine engine(options);
        engine.runScript("startEmitter('a') startEmitter('b') startEmitter('c') startEmitter('d')");
        ObjectPool* pool = engine.pool(PoolKind::Particle);

        const int warmup = 120;  // two seconds: the pool fills up
        double updateSeconds = 0, paintSeconds = 0;
        long long particleFrames = 0;
        uint64_t start = 0;
        for (int f = 0; f < frames + warmup; ++f) {
            if (f == warmup) {
                start = SDL_GetPerformanceCounter();
                updateSeconds = paintSeconds = 0;
                particleFrames = 0;
            }
            SDL_Event event;
            while (SDL_PollEvent(&event)) {
            }
            double t0 = cpuSeconds();
            engine.update(1.0f / 60.0f);
            double t1 = cpuSeconds();
            updateSeconds += t1 - t0;
            particleFrames += pool ? pool->activeCount() : 0;
            paintSceneFrame(graphics, engine, false, paintSeconds);
            if (capture && f == frames + warmup - 1) captureBackBuffer(capture);
            graphics.present();
        }
        const double seconds = double(SDL_GetPerformanceCounter() - start) / double(SDL_GetPerformanceFrequency());
        std::printf("frames %d, live particles %.1f on average\n", frames, double(particleFrames) / frames);
        std::printf("fps %.1f\n", frames / seconds);
        std::printf("update %.4f ms/frame, %.0f particles updated per CPU second\n", updateSeconds / frames * 1000,
                    double(particleFrames) / updateSeconds);
        std::printf("paint  %.4f ms/frame, %.0f particles drawn per CPU second\n", paintSeconds / frames * 1000,
                    double(particleFrames) / paintSeconds);
    });
}
