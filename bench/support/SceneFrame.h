#pragma once

// What the scene benchmarks do each frame: the CPU clock of this thread, one
// scene frame painted into the back buffer with its paint time measured, and
// the back buffer written to a PNG for looking at.

#include <ctime>
#include <vector>

#include "graphics/Graphics.h"
#include "graphics/PngEncoder.h"
#include "vesk/VeskEngine.h"

// CPU seconds of the calling thread (the drawing runs behind it on the
// software rasteriser; this counts only our own work).
inline double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Paints one frame of the engine (the batch flushed inside the clock) and
// adds the CPU time of the paint to paintSeconds.
inline void paintSceneFrame(Graphics& graphics, VeskEngine& engine, bool withTransitions, double& paintSeconds) {
    GraphicsLock lock(graphicsLock());
    graphics.beginScene();
    graphics.clear(nullptr, 0, GfxClearTarget | GfxClearDepth, 0xFF000000u, 1.0f);
    const double t0 = cpuSeconds();
    engine.paint(graphics, withTransitions);
    Graphics::flush();
    paintSeconds += cpuSeconds() - t0;
    graphics.endScene();
}

// Writes the 1280 x 960 back buffer to path as an opaque picture.
inline void captureBackBuffer(const char* path) {
    std::vector<uint32_t> pixels(size_t(1280) * 960);
    if (!Graphics::device()->readPixels(0, 0, 1280, 960, pixels.data())) return;
    for (uint32_t& c : pixels) c |= 0xFF000000u;
    writePngFile(path, pixels.data(), 1280, 960);
}
