#pragma once

// What the scene benchmarks do each frame: the CPU clock of this thread, one
// scene frame painted into the back buffer with its paint time measured, and
// the back buffer written to a PNG for looking at.

#include <sys/resource.h>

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

// Page faults of the calling thread so far: each is a page it touched for
// the first time (fresh memory from the kernel), a cost hidden in its CPU
// time.
inline long threadPageFaults() {
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) != 0) return 0;
    return usage.ru_minflt + usage.ru_majflt;
}

// Paints one frame of the engine (the batch flushed inside the clock) and
// adds the CPU time of the paint to paintSeconds, and its page faults to
// *paintFaults when given.
inline void paintSceneFrame(Graphics& graphics, VeskEngine& engine, bool withTransitions, double& paintSeconds,
                            long* paintFaults = nullptr) {
    GraphicsLock lock(graphicsLock());
    graphics.beginScene();
    graphics.clear(nullptr, 0, GfxClearTarget | GfxClearDepth, 0xFF000000u, 1.0f);
    const long faults = threadPageFaults();
    const double t0 = cpuSeconds();
    engine.paint(graphics, withTransitions);
    Graphics::flush();
    paintSeconds += cpuSeconds() - t0;
    if (paintFaults) *paintFaults += threadPageFaults() - faults;
    graphics.endScene();
}

// Writes the 1280 x 960 back buffer to path as an opaque picture.
inline void captureBackBuffer(const char* path) {
    std::vector<uint32_t> pixels(size_t(1280) * 960);
    if (!Graphics::device()->readPixels(0, 0, 1280, 960, pixels.data())) return;
    for (uint32_t& c : pixels) c |= 0xFF000000u;
    writePngFile(path, pixels.data(), 1280, 960);
}
